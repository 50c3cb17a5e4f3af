// Building one key: start point, existing entries, batches and the merge.
#include "vdb/records/build.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/debug_assert.h"
#include "values/messages.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
#include "vdb/storage/memory_page_store.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb::build {
namespace {

// A build writes back (storing its progress first) once its dirty pages could hold 64 MiB:
// often enough that an interrupted build of a large file loses little and memory stays
// bounded, rarely enough that the four flushes of a write-back are not paid for every few
// dozen entries (every 40 dirty pages made a rebuild sync the disk thousands of times and
// write the file many times over).
constexpr size_t kWriteBackBudget = size_t{64} << 20;
size_t write_back_budget = kWriteBackBudget;

// The bytes of entries and headers a batch holds (BuildBatchSize).
constexpr size_t kBatchBytes = 1000000;

size_t WriteBackDirtyPages() { return std::max<size_t>(1, write_back_budget / kMaxPageSize); }

std::string CounterHeader(uint32_t table_id, uint8_t index_byte) {
  std::string h = KindPrefix(table_id, kKindCounter);
  h.push_back(static_cast<char>(index_byte));
  return h;
}

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Writes the key's counter record with `count` and `build_point`. A counter that is
// missing (a damaged file) is written anew rather than failing the repair.
Status StoreCounter(VdbTable& table, uint8_t key_number, uint32_t count, uint32_t build_point) {
  BTree& tree = TreeOf(table);
  std::string header = CounterHeader(table.table_id, key_number);
  Result<bool> gone = tree.Delete(header);
  if (!gone.ok()) return gone.status();
  std::string data;
  PutLe32(data, count);
  PutLe32(data, build_point);
  return tree.Insert(Record(header, data));
}

// The build point to store: the lower of the next record to process and the first
// duplicate, 0 standing for none on either side.
uint32_t BuildPoint(uint32_t next_record, uint32_t first_duplicate) {
  if (next_record == 0) return first_duplicate;
  if (first_duplicate == 0) return next_record;
  return std::min(next_record, first_duplicate);
}

Record MakeEntry(const VdbTable& table, const VdbKey& key, const uint8_t* image,
                 uint32_t record_number) {
  std::string value = KeyValueOfImage(table, key, image);
  std::string data;
  if (!key.Duplicates()) AppendId(data, record_number);
  return Record(KeyEntryHeader(table, key, value, record_number), data);
}

// Inserts `entry` into `tree` by the insertion rule; true when it was inserted. `look`
// says whether the header is looked for first (keys without duplicates always; keys with
// duplicates not declared as index during the merge).
Result<bool> InsertByRule(BTree& tree, const VdbKey& key, const Record& entry, bool look,
                          uint32_t* first_duplicate) {
  if (look || !key.Duplicates()) {
    Record present;
    Result<bool> found = tree.Find(entry.Header(), &present);
    if (!found.ok()) return found.status();
    if (*found) {
      if (!key.Duplicates()) {
        uint32_t mine = EntryRecordNumber(key, entry);
        if (EntryRecordNumber(key, present) != mine &&
            (*first_duplicate == 0 || mine < *first_duplicate))
          *first_duplicate = mine;
      }
      return false;
    }
  }
  if (Status s = tree.Insert(entry); !s.ok()) return s;
  return true;
}

// Deletes the entries of `key` whose record number is `start` or above and answers how
// many remain.
Result<uint32_t> ClearEntriesFrom(VdbTable& table, const VdbKey& key, uint32_t start) {
  BTree& tree = TreeOf(table);
  std::string at = KindPrefix(table.table_id, key.number);
  uint32_t remaining = 0;
  for (;;) {
    Record entry;
    Result<bool> found = tree.NextAfter(at, &entry);
    if (!found.ok()) return found.status();
    if (!*found || !HasPrefix(entry.Header(), table.table_id, key.number)) break;
    at = std::string(entry.Header());
    if (EntryRecordNumber(key, entry) < start) {
      ++remaining;
      continue;
    }
    Result<bool> gone = tree.Delete(at);
    if (!gone.ok()) return gone.status();
  }
  return remaining;
}

// The stored image of a data record as the record buffer holds it.
void ImageOf(const VdbTable& table, const Record& data, std::string* image) {
  image->assign(data.Data());
  image->resize(table.record_length, '\0');
  if (table.Oem()) ImageTextsFromOem(table, reinterpret_cast<uint8_t*>(image->data()));
}

class KeyBuild {
 public:
  KeyBuild(VdbTable& table, VdbKey& key, const values::Expression* filter)
      : table_(table), key_(key), filter_(filter) {}

  Status Run();

 private:
  // Fills `batch` with the entries of up to one batch of records; false at the end.
  Result<bool> GatherBatch(BTree& batch, uint32_t* batch_first);
  // Merges the batch into the key's tree, writing back on the memory budget.
  Status Merge(BTree& batch, uint32_t batch_first);
  Status StoreProgress(uint32_t next_record);

  VdbTable& table_;
  VdbKey& key_;
  const values::Expression* filter_;
  BTree* target_ = nullptr;
  RuntimeIndex* runtime_ = nullptr;
  std::string cursor_;  // the last data record header examined
  TreeCursor scan_;     // where the scan of the data records stands in the tree
  uint32_t count_ = 0;
  uint32_t first_duplicate_ = 0;
};

Status KeyBuild::Run() {
  if (Status s = EnterWriteMode(table_); !s.ok()) return s;
  uint32_t start = 1;
  if (key_.runtime_index) {
    runtime_ = &FreshRuntimeIndex(table_, key_);
    target_ = &runtime_->tree;
  } else {
    target_ = &TreeOf(table_);
    if (!table_.full_build) {
      Result<uint32_t> point = BuildPointOf(table_, key_.number);
      if (!point.ok()) return point.status();
      if (*point == 0) return Status::Ok();
      start = *point;
    }
    // A key declared as index loses its entries from the start on. So does any key on a
    // full build: a full build is how damaged keys are repaired, and a stale entry kept
    // there could block the rebuild of a unique key forever with a false duplicate.
    if (key_.Index() || table_.full_build) {
      Result<uint32_t> remaining = ClearEntriesFrom(table_, key_, start);
      if (!remaining.ok()) return remaining.status();
      count_ = *remaining;
    } else {
      Result<uint32_t> counted = CounterValueOf(table_, key_.number);
      if (!counted.ok()) return counted.status();
      count_ = *counted;
    }
  }
  cursor_ = DataHeader(table_.table_id, start - 1);
  // Several batches are gathered before each merge, as many as an eighth of the memory
  // budget of the write-back holds in entries: a merge touches every leaf its entries
  // fall into, which for a key in random order is nearly every leaf of the key, so each
  // merge fewer is a pass over the key fewer. The build point stored during a merge is
  // the first record of its first batch.
  const size_t batches_per_merge = std::max<size_t>(1, write_back_budget / 8 / kBatchBytes);
  for (bool more = true; more;) {
    MemoryPageStore batch_store;
    BTree batch(&batch_store);
    uint32_t batch_first = 0;
    for (size_t n = 0; n < batches_per_merge && more; ++n) {
      uint32_t first = 0;
      Result<bool> gathered = GatherBatch(batch, &first);
      if (!gathered.ok()) return gathered.status();
      if (batch_first == 0) batch_first = first;
      more = *gathered;
    }
    if (batch_first != 0) {
      Status merged = Merge(batch, batch_first);
      if (!merged.ok()) return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : merged;
    }
  }
  if (runtime_) {
    runtime_->count = count_;
  } else {
    if (Status s = StoreProgress(0); !s.ok())
      return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : s;
  }
  return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : Status::Ok();
}

Result<bool> KeyBuild::GatherBatch(BTree& batch, uint32_t* batch_first) {
  BTree& tree = TreeOf(table_);
  const uint32_t size = BuildBatchSize(key_.key_length);
  std::string image;
  for (uint32_t n = 0; n < size; ++n) {
    // Read where the tree holds it: the record is copied into the image before anything
    // else touches the tree.
    Result<const Record*> found = tree.NextAfterInPlace(cursor_, &scan_);
    if (!found.ok()) return found.status();
    const Record* data = *found;
    if (!data || !HasPrefix(data->Header(), table_.table_id, kKindData)) return false;
    cursor_.assign(data->Header());
    uint32_t number = DataRecordNumber(cursor_);
    if (n == 0) *batch_first = number;
    ImageOf(table_, *data, &image);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
    if (KeyBlankInImage(table_, key_, bytes)) continue;
    std::memcpy(table_.record, bytes, table_.record_length);
    if (filter_ && !values::EvaluateBoolean(*filter_)) continue;
    Result<bool> inserted =
        InsertByRule(batch, key_, MakeEntry(table_, key_, bytes, number), false, &first_duplicate_);
    if (!inserted.ok()) return inserted.status();
  }
  return true;
}

Status KeyBuild::Merge(BTree& batch, uint32_t batch_first) {
  const bool look = !key_.Index();
  std::string at;
  for (;;) {
    Record entry;
    Result<bool> found = batch.NextAfter(at, &entry);
    if (!found.ok()) return found.status();
    if (!*found) return Status::Ok();
    at = std::string(entry.Header());
    Result<bool> inserted = InsertByRule(*target_, key_, entry, look, &first_duplicate_);
    if (!inserted.ok()) return inserted.status();
    if (*inserted) ++count_;
    if (runtime_ == nullptr && DirtyPageCount(table_) >= WriteBackDirtyPages()) {
      if (Status s = StoreProgress(batch_first); !s.ok()) return s;
    }
  }
}

Status KeyBuild::StoreProgress(uint32_t next_record) {
  uint32_t point = BuildPoint(next_record, first_duplicate_);
  if (Status s = StoreCounter(table_, key_.number, count_, point); !s.ok()) return s;
  return table_.file->WriteBack();
}

}  // namespace

void SetWriteBackBudgetForTesting(size_t bytes) {
  write_back_budget = bytes ? bytes : kWriteBackBudget;
}

uint32_t BuildBatchSize(uint32_t key_length) {
  return std::max<uint32_t>(1, 1000000u / (key_length + 38u));
}

Status BuildOneKey(VdbTable& table, VdbKey& key, const values::Expression* filter) {
  KeyBuild build(table, key, filter);
  return build.Run();
}

Status BuildKey(VdbTable& table, VdbKey& key) {
  CANTARO_ASSERT(table.IsOpen());
  Status status = BuildOneKey(table, key);
  table.full_build = false;
  return status;
}

Status BuildKeys(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  Status first = Status::Ok();
  for (VdbKey& key : table.keys) {
    if (key.Index()) continue;
    Status s = BuildOneKey(table, key);
    if (first.ok() && !s.ok()) first = s;
    if (s.IsInternal()) break;  // a damaged file: nothing more can be trusted
  }
  table.full_build = false;
  return first;
}

Status PackFile(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  Status first = Status::Ok();
  for (VdbKey& key : table.keys) {
    if (key.Index()) continue;
    Status s = BuildOneKey(table, key);
    if (first.ok() && !s.ok()) first = s;
    if (s.IsInternal()) return s;
  }
  // The file is cut only once everything is on disk.
  if (Status s = table.file->WriteBack(); !s.ok()) return first.ok() ? s : first;
  Status cut = table.file->Truncate();
  return first.ok() ? cut : first;
}

}  // namespace cantaro::vdb::build
