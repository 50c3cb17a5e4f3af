// The record operations' view of the storage: VDB files shared by the tables that use
// them, the access brackets, ids, table names and counters.
#include "vdb/records/file_ops_storage.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "values/messages.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

// The VDB files this process has open. Two names denote the same file when device and
// inode agree, so a file reached through a link or another spelling is shared.
struct OpenVdbFile {
  platform::FileId id;
  std::string path;
  std::unique_ptr<VdbFile> file;
  unsigned mode = 0;
  int users = 0;
};

std::vector<OpenVdbFile>& OpenVdbFiles() {
  static std::vector<OpenVdbFile> files;
  return files;
}

OpenVdbFile* EntryOf(const VdbFile* file) {
  for (OpenVdbFile& f : OpenVdbFiles())
    if (f.file.get() == file) return &f;
  return nullptr;
}

// The operating-system mode for a driver access mode: the access bits; other openers may
// read and write when the sharing is 0x00 or 0x40, none may with 0x10, 0x20 or 0x30; the
// create flag opens for reading and writing without sharing and creates the file.
unsigned SystemMode(unsigned mode) {
  if (mode & platform::kOpenCreate)
    return platform::kOpenCreate | platform::kAccessReadWrite | platform::kShareDenyAll;
  unsigned access = mode & platform::kAccessMask;
  unsigned share = mode & platform::kShareMask;
  bool shared = share == platform::kShareCompat || share == platform::kShareDenyNone;
  return access | (shared ? platform::kShareDenyNone : platform::kShareDenyAll);
}

Status SystemError() {
  int error = platform::LastError();
  if (error == platform::kErrSharingViolation) return Status::Error(values::kMsgAccessDenied);
  return Status::System(error ? error : platform::kErrAccessDenied);
}

std::string CounterHeader(uint32_t table_id, uint8_t index_byte) {
  std::string h = KindPrefix(table_id, kKindCounter);
  h.push_back(static_cast<char>(index_byte));
  return h;
}

uint32_t ReadLe32(std::string_view bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

void WriteLe32(std::string& bytes, size_t at, uint32_t v) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

Hint& CounterHint(VdbTable& table, uint8_t index_byte) {
  for (auto& [index, hint] : table.counter_hints)
    if (index == index_byte) return hint;
  table.counter_hints.push_back({index_byte, Hint{}});
  return table.counter_hints.back().second;
}

// The counter record of `index_byte` through its hint; false when it is missing.
Result<bool> FindCounter(VdbTable& table, uint8_t index_byte, Hint** hint_out, Record* out) {
  std::string header = CounterHeader(table.table_id, index_byte);
  Hint& hint = CounterHint(table, index_byte);
  if (hint.header != header) BTree::SetHint(&hint, header);
  Result<bool> found = TreeOf(table).RefreshHint(&hint, out);
  if (!found.ok() || !*found) return found;
  *hint_out = &hint;
  return out->Header() == header;
}

// Rewrites a counter record: `update` changes its 8 data bytes; false when it is missing.
// The record is replaced in place through its hint (deleted, and appended after the
// record before it), which needs no search while its page stays cached.
template <typename Update>
Result<bool> UpdateCounter(VdbTable& table, uint8_t index_byte, Update update) {
  Hint* hint = nullptr;
  Record counter;
  Result<bool> found = FindCounter(table, index_byte, &hint, &counter);
  if (!found.ok() || !*found) return found;
  std::string data(counter.Data());
  data.resize(8, '\0');
  update(data);
  BTree& tree = TreeOf(table);
  if (Status s = tree.DeleteAtHint(hint); !s.ok()) return s;
  if (Status s = tree.AppendAtHint(hint, Record(counter.Header(), data)); !s.ok()) return s;
  return true;
}

}  // namespace

Status AttachFile(VdbTable& table, const std::string& path, unsigned mode) {
  platform::FileId id;
  bool exists = platform::GetFileId(path, &id);
  if (exists) {
    for (OpenVdbFile& f : OpenVdbFiles()) {
      if (f.id == id) {
        // The operating-system file is shared with the tables already open on it; one
        // opened for reading only cannot serve a table that wants to write.
        if ((mode & 0x103) && !f.file->Writable()) return Status::Error(values::kMsgAccessDenied);
        ++f.users;
        table.file = f.file.get();
        if (mode & 0x103) f.file->SetWriteMode(true);
        return Status::Ok();
      }
    }
  }
  Result<std::unique_ptr<VdbFile>> opened =
      VdbFile::Open(path, SystemMode(mode), table.owner_text.value_or(""));
  if (!opened.ok()) {
    const Status& s = opened.status();
    if (s.kind() == Status::Kind::kSystem && s.code() == platform::kErrSharingViolation)
      return Status::Error(values::kMsgAccessDenied);
    return s;
  }
  if (!platform::GetFileId(path, &id)) return SystemError();
  OpenVdbFile entry;
  entry.id = id;
  entry.path = path;
  entry.mode = mode;
  entry.users = 1;
  entry.file = std::move(*opened);
  entry.file->SetDenyWrite((mode & 0x170) == platform::kShareDenyWrite);
  table.file = entry.file.get();
  OpenVdbFiles().push_back(std::move(entry));
  return Status::Ok();
}

Status DetachFile(VdbTable& table, bool write_back) {
  OpenVdbFile* entry = EntryOf(table.file);
  if (entry == nullptr) return Status::Ok();
  Status status = Status::Ok();
  if (write_back) {
    status = entry->file->WriteBack();
    if (status.ok() && entry->users == 1 && entry->file->Writable())
      status = entry->file->Truncate();
  }
  if (--entry->users == 0) {
    auto& files = OpenVdbFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (it->file.get() == table.file) {
        files.erase(it);
        break;
      }
    }
  }
  table.file = nullptr;
  return status;
}

BTree& TreeOf(VdbTable& table) { return table.file->tree(); }

// The brackets of every operation (VdbFile takes the locks between stations: a reader
// slot or the writer lock for a shared file, none for one opened without sharing).
Status BeginAccess(VdbTable& table) {
  if (table.file == nullptr) return Status::Ok();
  // Takes the access lock and re-reads the header, so that another station's changes are
  // seen, and so that a header dropped by a rollback is loaded again.
  return table.file->BeginAccess();
}

Status EnterWriteMode(VdbTable& table) {
  if (table.file == nullptr || !table.file->Writable())
    return Status::Error(values::kMsgAccessDenied);
  table.file->SetWriteMode(true);
  // Releases the reader slot; the next page access takes the writer lock.
  return table.file->EnterWriteMode();
}

Status EndAccess(VdbTable& table) {
  if (table.file == nullptr) return Status::Ok();
  return table.file->EndAccess();  // write-back, release of the access lock, read mode
}

void DiscardChanges(VdbTable& table) {
  if (table.file) table.file->DiscardChanges();
}

size_t DirtyPageCount(VdbTable& table) { return table.file ? table.file->DirtyPageCount() : 0; }

bool LockId(VdbTable& table, uint32_t id) { return table.file && table.file->LockId(id); }
void UnlockId(VdbTable& table, uint32_t id) {
  if (table.file) table.file->UnlockId(id);
}

Result<uint32_t> NextId(VdbTable& table) { return table.file->NextId(); }

Result<uint32_t> LookUpTableId(VdbTable& table, std::string_view name) {
  std::string header(1, static_cast<char>(kKindTableName));
  header.append(name);
  Record record;
  Result<bool> found = TreeOf(table).Find(header, &record);
  if (!found.ok()) return found.status();
  if (!*found) return 0u;
  return ReadId(record.Data());
}

Result<std::string> TableNameAfter(VdbTable& table, std::string_view after) {
  std::string header(1, static_cast<char>(kKindTableName));
  header.append(after);
  Record record;
  Result<bool> found = TreeOf(table).NextAfter(header, &record);
  if (!found.ok()) return found.status();
  std::string_view h = record.Header();
  if (!*found || h.empty() || static_cast<uint8_t>(h[0]) != kKindTableName) return std::string();
  return std::string(h.substr(1));
}

Result<bool> AdjustCounter(VdbTable& table, uint8_t index_byte, int32_t delta) {
  return UpdateCounter(table, index_byte, [delta](std::string& data) {
    WriteLe32(data, 0, ReadLe32(data, 0) + static_cast<uint32_t>(delta));
  });
}

Result<bool> HasCounterRecord(VdbTable& table, uint8_t index_byte) {
  Hint* hint = nullptr;
  Record counter;
  return FindCounter(table, index_byte, &hint, &counter);
}

Result<uint32_t> CounterValueOf(VdbTable& table, uint8_t index_byte) {
  Hint* hint = nullptr;
  Record counter;
  Result<bool> found = FindCounter(table, index_byte, &hint, &counter);
  if (!found.ok()) return found.status();
  return *found ? ReadLe32(counter.Data(), 0) : 0u;
}

Result<uint32_t> BuildPointOf(VdbTable& table, uint8_t key_number) {
  Hint* hint = nullptr;
  Record counter;
  Result<bool> found = FindCounter(table, key_number, &hint, &counter);
  if (!found.ok()) return found.status();
  return *found ? ReadLe32(counter.Data(), 4) : 0u;
}

Status StoreBuildPoint(VdbTable& table, uint8_t key_number, uint32_t build_point) {
  Result<bool> done = UpdateCounter(
      table, key_number, [build_point](std::string& data) { WriteLe32(data, 4, build_point); });
  return done.status();
}

Status WriteFreshCounters(VdbTable& table) {
  BTree& tree = TreeOf(table);
  std::string zero(8, '\0');
  if (Status s = tree.Insert(Record(CounterHeader(table.table_id, kKindData), zero)); !s.ok())
    return s;
  for (const VdbKey& key : table.keys)
    if (Status s = tree.Insert(Record(CounterHeader(table.table_id, key.number), zero)); !s.ok())
      return s;
  return Status::Ok();
}

Status EraseTableRecords(VdbTable& table, uint32_t table_id, std::string_view name) {
  BTree& tree = TreeOf(table);
  if (!name.empty()) {
    std::string name_header(1, static_cast<char>(kKindTableName));
    name_header.append(name);
    Result<bool> gone = tree.Delete(name_header);
    if (!gone.ok()) return gone.status();
  }
  // Every record of the table, from its last backwards.
  std::string bound;
  AppendId(bound, table_id + 1);
  for (;;) {
    Record record;
    Result<bool> found = tree.PreviousBefore(bound, &record);
    if (!found.ok()) return found.status();
    if (!*found || ReadId(record.Header()) != table_id || record.Header().size() < 4) break;
    bound = std::string(record.Header());
    Result<bool> deleted = tree.Delete(bound);
    if (!deleted.ok()) return deleted.status();
  }
  return Status::Ok();
}

}  // namespace cantaro::vdb
