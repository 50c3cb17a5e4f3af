// Building keys from the table's records: BuildKey, BuildKeys and PackFile.
//
// A build resumes at the key's build point (the lowest record number whose entry may be
// missing), or starts at the first record when full build is on. Records are processed
// in record-number order; whenever 40 or more pages are dirty the count and build point
// reached are stored and the file is written back, so that an interrupted build resumes
// where it stopped. Run-time indexes (components given as text) are not built here.
#include <cstring>

#include "vdb/file_ops.h"
#include "vdb/file_ops_storage.h"
#include "vdb/format.h"
#include "vdb/table_headers.h"

namespace cantaro::vdb {
namespace {

constexpr size_t kWriteBackPages = 40;

Status StoreProgress(VdbTable& table, const VdbKey& key, uint32_t count, uint32_t build_point) {
  Result<uint32_t> old = CounterValueOf(table, key.number);
  if (!old.ok()) return old.status();
  Result<bool> adjusted =
      AdjustCounter(table, key.number, static_cast<int32_t>(count - *old));
  if (!adjusted.ok()) return adjusted.status();
  if (!*adjusted) return Status::Error(5);  // the key's counter record is missing
  return StoreBuildPoint(table, key.number, build_point);
}

// Deletes the entries of an index key that belong to records numbered `start` or above.
Result<uint32_t> DropEntriesFrom(VdbTable& table, const VdbKey& key, uint32_t start) {
  BTree& tree = TreeOf(table);
  uint32_t kept = 0;
  std::string at = KindPrefix(table.table_id, key.number);
  for (;;) {
    Record entry;
    Result<bool> found = tree.NextAfter(at, &entry);
    if (!found.ok()) return found.status();
    if (!*found || !HasPrefix(entry.Header(), table.table_id, key.number)) break;
    if (EntryRecordNumber(key, entry) >= start) {
      Result<bool> gone = tree.Delete(entry.Header());
      if (!gone.ok()) return gone.status();
      continue;  // `at` stays: the next entry follows it
    }
    at = std::string(entry.Header());
    ++kept;
  }
  return kept;
}

}  // namespace

Status BuildKey(VdbTable& table, const VdbKey& key) {
  if (key.runtime_index) return Status::Error(80);
  if (Status s = EnterWriteMode(table); !s.ok()) return s;
  Result<uint32_t> point = BuildPointOf(table, key.number);
  if (!point.ok()) return point.status();
  uint32_t start = table.full_build ? 1 : *point;
  if (start == 0) return Status::Ok();  // complete
  uint32_t count = 0;
  if (key.Index()) {
    Result<uint32_t> kept = DropEntriesFrom(table, key, start);
    if (!kept.ok()) return kept.status();
    count = *kept;
  } else {
    Result<uint32_t> counted = CounterValueOf(table, key.number);
    if (!counted.ok()) return counted.status();
    count = *counted;
  }
  BTree& tree = TreeOf(table);
  uint32_t first_duplicate = 0;
  std::string at = DataHeader(table.table_id, start);
  bool inclusive = true;  // the first search includes the start record itself
  for (;;) {
    Record data;
    Result<bool> found = inclusive ? tree.Find(at, &data) : Result<bool>(false);
    if (!found.ok()) return found.status();
    if (!*found) {
      found = tree.NextAfter(at, &data);
      if (!found.ok()) return found.status();
      if (!*found || !HasPrefix(data.Header(), table.table_id, kKindData)) break;
    }
    inclusive = false;
    at = std::string(data.Header());
    uint32_t number = DataRecordNumber(at);
    // The stored image goes through the record buffer, as the key sees the fields there.
    size_t n = std::min<size_t>(data.Data().size(), table.record_length);
    std::memcpy(table.record, data.Data().data(), n);
    std::memset(table.record + n, 0, table.record_length - n);
    if (table.Oem()) ImageTextsFromOem(table, table.record);
    if (KeyBlankInImage(table, key, table.record)) continue;
    std::string value = KeyValueOfImage(table, key, table.record);
    std::string header = KeyEntryHeader(table, key, value, number);
    std::string entry_data;
    if (!key.Duplicates()) AppendId(entry_data, number);
    bool look = !key.Duplicates() || !key.Index();
    Record present;
    Result<bool> exists = look ? tree.Find(header, &present) : Result<bool>(false);
    if (!exists.ok()) return exists.status();
    if (*exists) {
      if (!key.Duplicates() && EntryRecordNumber(key, present) != number &&
          (first_duplicate == 0 || number < first_duplicate))
        first_duplicate = number;
    } else {
      if (Status s = tree.Insert(Record(header, entry_data)); !s.ok()) return s;
      ++count;
    }
    if (DirtyPageCount(table) >= kWriteBackPages) {
      uint32_t resume = number + 1;
      uint32_t mark = first_duplicate && first_duplicate < resume ? first_duplicate : resume;
      if (Status s = StoreProgress(table, key, count, mark); !s.ok()) return s;
      if (Status s = EndAccess(table); !s.ok()) return s;
      if (Status s = EnterWriteMode(table); !s.ok()) return s;
    }
  }
  if (Status s = StoreProgress(table, key, count, first_duplicate); !s.ok()) return s;
  return first_duplicate ? Status::Error(40) : Status::Ok();
}

Status BuildKeys(VdbTable& table) {
  Status first = Status::Ok();
  for (const VdbKey& key : table.keys) {
    if (key.Index() || key.runtime_index) continue;
    Status s = BuildKey(table, key);
    if (!s.ok() && first.ok()) first = s;
  }
  return first;
}

}  // namespace cantaro::vdb
