// Copying and renaming tables and files.
#include <algorithm>

#include "platform/error.h"
#include "platform/file.h"
#include "values/messages.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/driver/file_ops.h"
#include "vdb/driver/maintain.h"
#include "vdb/driver/maintain_records.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

bool HasTablePart(const std::string& name) { return name.find("\\!") != std::string::npos; }

// The name record starts with its kind byte where other records have their table id. CopyRecords
// therefore does not carry it over, and TableLevel writes it itself.
std::string NameHeader(const std::string& table_name) {
  std::string h(1, static_cast<char>(kKindTableName));
  return h + table_name;
}

// High byte first, so that headers sort in the order of their numbers: 258 becomes 00 00 01 02.
void PutId(std::string& bytes, size_t at, uint32_t id) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(id >> (8 * (3 - i)));
}

uint32_t GetLe32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Low byte first, as counter data is stored: 258 becomes 02 01 00 00.
void PutLe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// One record of the source table as it goes into the target: the new table id, and every
// record number (data records, memo segments, key entries, build points) plus `base`.
// `highest` collects the highest record number written.
Record Renumbered(const VdbTable& source, const Record& record, uint32_t new_id, uint32_t base,
                  uint32_t* highest) {
  std::string header(record.Header());
  std::string data(record.Data());
  // With a base of 100, record 7 becomes 107. The same base is used throughout, so key entries and
  // memos still point to their record.
  auto shift = [&](std::string& bytes, size_t at) {
    uint32_t number = ReadId(std::string_view(bytes).substr(at)) + base;
    PutId(bytes, at, number);
    *highest = std::max(*highest, number);
  };
  PutId(header, 0, new_id);
  uint8_t kind = header.size() > kIdSize ? static_cast<uint8_t>(header[kIdSize]) : 0;
  if (kind == kKindData || kind == kKindMemo) {
    // Table id (4 bytes), kind (1) and record number (4) make 9 bytes. A shorter header only gets
    // the new table id.
    if (header.size() >= 9) shift(header, 5);
  } else if (kind == kKindCounter) {
    // The second four bytes hold the build point. 0 means none and must stay 0, while 5 with a
    // base of 100 becomes 105.
    if (data.size() >= 8 && GetLe32(data, 4) != 0) {
      uint32_t point = GetLe32(data, 4) + base;
      PutLe32(data, 4, point);
    }
  } else if (kind < kKindData && kind < source.keys.size()) {
    // This follows the layout of MakeEntry: with duplicates the record number ends the header,
    // without them it begins the data.
    if (source.keys[kind].Duplicates()) {
      if (header.size() >= 9) shift(header, header.size() - 4);
    } else if (data.size() >= 4) {
      shift(data, 0);
    }
  }
  return Record(header, data);
}

// Raises the target's id counter to `highest` (ids are only ever issued one at a time).
Status RaiseIdCounter(VdbTable& target, uint32_t highest) {
  // With a base of 500 and 20 as the source's highest record number, `highest` is 520, so ids are
  // issued until the counter reaches it and later records cannot reuse a copied number.
  while (target.file->header().id_counter < highest) {
    Result<uint32_t> id = NextId(target);
    if (!id.ok()) return id.status();
  }
  return Status::Ok();
}

// Copies every record of `source` (open) into `target` under `new_id`.
Status CopyRecords(VdbTable& source, VdbTable& target, uint32_t new_id) {
  // Read after the caller has drawn `new_id`, so the copied numbers lie above it and above the ids
  // issued before it.
  uint32_t base = target.file->header().id_counter;
  uint32_t highest = base;
  std::string at;
  AppendId(at, source.table_id);
  BTree& from = TreeOf(source);
  BTree& to = TreeOf(target);
  for (;;) {
    Record record;
    // The position is kept as a header, not as a place in the tree, so it stays valid while copies
    // are inserted, even into the same file.
    Result<bool> found = from.NextAfter(at, &record);
    if (!found.ok()) return found.status();
    if (!*found || record.Header().size() < kIdSize || ReadId(record.Header()) != source.table_id)
      break;
    at = std::string(record.Header());
    Record copy = Renumbered(source, record, new_id, base, &highest);
    // Tested before the insert. The copies already made are dropped by the caller's failure path.
    if (highest > 0xFDFFFFFFu) return Status::Internal(kCheckIdCounter);
    if (Status s = to.Insert(std::move(copy)); !s.ok()) return s;
  }
  return RaiseIdCounter(target, highest);
}

Status WholeFile(const SplitName& from, const SplitName& to, bool rename) {
  bool done = rename ? platform::RenameFile(from.path, to.path)
                     : platform::CopyFile(from.path, to.path, false);
  if (done) return Status::Ok();
  int error = platform::LastError();
  // A rename onto an existing file ends here and is posted as access denied.
  if (error == platform::kErrFileExists) return Status::Error(values::kMsgAccessDenied);
  if (error == platform::kErrFileNotFound) return Status::Error(values::kMsgFileNotFound);
  return Status::System(error);
}

Status TableLevel(VdbTable& table, const SplitName& from, const SplitName& to, bool rename) {
  VdbTable target;  // only its file and table id are used
  platform::FileId from_id, to_id;
  bool target_exists = platform::GetFileId(to.path, &to_id);
  // File ids are compared instead of paths, so two spellings of one file count as the same file.
  bool same_file = target_exists && platform::GetFileId(from.path, &from_id) && from_id == to_id;
  if (Status s = AttachFile(target, to.path, target_exists ? 0x42 : 0x142); !s.ok()) return s;
  // Serves failures before and after the source is opened, hence the test of `table.file`. A
  // target file that did not exist before is deleted again.
  auto fail = [&](Status s) {
    DiscardChanges(target);
    (void)DetachFile(target, false);
    if (!target_exists) (void)platform::DeleteFile(to.path);  // the file made for the copy
    if (table.file) {
      DiscardChanges(table);
      ReleaseTable(table);
    }
    return s;
  };
  if (Status s = BeginAccess(target); !s.ok()) return fail(s);
  if (Status s = EnterWriteMode(target); !s.ok()) return fail(s);
  Result<uint32_t> existing = LookUpTableId(target, to.table);
  if (!existing.ok()) return fail(existing.status());
  if (*existing != 0) {
    // A rename refuses any existing target table. A copy refuses only the source itself, which
    // would otherwise be erased before it is read.
    if (rename || (same_file && to.table == from.table))
      return fail(Status::Error(values::kMsgAccessDenied));
  }
  if (Status s = OpenTable(table, 0x42); !s.ok()) return fail(s);
  if (Status s = EnterWriteMode(table); !s.ok()) return fail(s);
  if (*existing != 0) {
    // The old table goes only after the source could be opened, and in the same write-back that
    // brings the copy.
    if (Status s = EraseTableRecords(target, *existing, to.table); !s.ok()) return fail(s);
  }
  if (rename && same_file) {
    // Inside one file only the name changes, in one write-back.
    Result<bool> gone = TreeOf(table).Delete(NameHeader(from.table));
    if (!gone.ok()) return fail(gone.status());
    std::string id;
    AppendId(id, table.table_id);
    if (Status s = TreeOf(target).Insert(Record(NameHeader(to.table), id)); !s.ok()) return fail(s);
  } else {
    Result<uint32_t> new_id = NextId(target);
    if (!new_id.ok()) return fail(new_id.status());
    if (Status s = CopyRecords(table, target, *new_id); !s.ok()) return fail(s);
    std::string id;
    AppendId(id, *new_id);
    if (Status s = TreeOf(target).Insert(Record(NameHeader(to.table), id)); !s.ok()) return fail(s);
  }
  // Writes the target in one go. For a rename between files this must come before the source is
  // erased, or an interruption could lose both.
  if (Status s = target.file->WriteBack(); !s.ok()) return fail(s);
  if (rename && !same_file) {
    // The copy is on disk under its new name; only now does the source go.
    if (Status s = EraseTableRecords(table, table.table_id, from.table); !s.ok()) return fail(s);
  }
  Status closed = CloseTable(table);
  // The target is detached even when closing the source failed; the error of the close is then the
  // one returned.
  Status detached = DetachFile(target, true);
  return closed.ok() ? detached : closed;
}

Status CopyOrRename(VdbTable& table, const std::string& new_name, bool rename) {
  SplitName from, to;
  if (!table.name_text || !SplitFileName(*table.name_text, &from))
    return Status::Error(values::kMsgInvalidFilename);
  if (!SplitFileName(new_name, &to)) return Status::Error(values::kMsgInvalidFilename);
  // One table part on either side is enough to work at table level.
  if (!HasTablePart(*table.name_text) && !HasTablePart(new_name))
    return WholeFile(from, to, rename);
  return TableLevel(table, from, to, rename);
}

}  // namespace

Status CopyFile(VdbTable& table, const std::string& new_name) {
  return CopyOrRename(table, new_name, false);
}

Status RenameFile(VdbTable& table, const std::string& new_name) {
  return CopyOrRename(table, new_name, true);
}

}  // namespace cantaro::vdb
