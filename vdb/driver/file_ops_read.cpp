// The fetch every read shares, direct reads, counts and duplicate tests.
#include <cstring>

#include "platform/debug_assert.h"
#include "platform/thread.h"
#include "values/messages.h"
#include "vdb/driver/file_ops.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/memo_store.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"

namespace cantaro::vdb {

void ClearCurrent(VdbTable& table) {
  if (table.held && table.current_record) UnlockId(table, table.current_record);
  table.held = false;
  table.read_under_watch = false;
  table.current_record = 0;
}

Result<bool> ReadStoredImage(VdbTable& table, uint32_t record_number, std::string* image) {
  Record data;
  Result<bool> found = TreeOf(table).Find(DataHeader(table.table_id, record_number), &data);
  if (!found.ok() || !*found) return found;
  image->assign(data.Data());
  image->resize(table.record_length, '\0');  // a damaged short record reads padded
  if (table.Oem()) ImageTextsFromOem(table, reinterpret_cast<uint8_t*>(image->data()));
  return true;
}

Status FetchRecord(VdbTable& table, uint32_t record_number, const Record* data) {
  CANTARO_ASSERT(table.IsOpen());
  ClearCurrent(table);
  // The data record is read where the tree holds it: nothing below touches the tree
  // before its image has been copied into the record buffer, except the wait for a held
  // record, which searches it again. A plain read (no hold) of a record with memos finds
  // the record and the first memo's first segment together, each search running while
  // the other waits for memory; what that does not find (a blank memo has no segment) is
  // looked up on its own.
  const Record* first_segment = nullptr;
  if (data == nullptr && !table.hold_request && !table.no_memo_request && !table.memos.empty()) {
    Result<bool> both =
        TreeOf(table).FindBothInPlace(DataHeader(table.table_id, record_number),
                                      MemoSegmentHeader(table.table_id, record_number, 0, 0), &data,
                                      &first_segment, &table.sequence.ahead);
    if (!both.ok()) return both.status();
    // A segment found without its record would not outlive the record's own search.
    if (data == nullptr) first_segment = nullptr;
  }
  if (data == nullptr) {
    Result<const Record*> found =
        TreeOf(table).FindInPlace(DataHeader(table.table_id, record_number));
    if (!found.ok()) return found.status();
    if (*found == nullptr) return Status::Error(values::kMsgRecordNotFound);
    data = *found;
  }
  if (table.hold_request) {
    // A record held by another station: end this station's access and try again, every
    // millisecond, without limit for HoldNext, for HoldNextFor until its seconds have
    // passed; then 43, with the requests cleared. The access ends in stream mode too
    // (its pages are written early): keeping the writer lock while waiting would
    // deadlock with the holder, whose next change of that record needs it.
    const uint32_t start = platform::TickCount();
    while (!LockId(table, record_number)) {
      if (table.hold_seconds >= 0 &&
          platform::TickCount() - start > static_cast<uint32_t>(table.hold_seconds) * 1000u) {
        table.hold_request = table.watch_request = table.no_memo_request = false;
        return Status::Error(values::kMsgRecordHeld);
      }
      if (!InTransaction(table)) {
        if (Status s = EndAccess(table); !s.ok()) return s;
      }
      platform::SleepMs(1);
      if (Status s = BeginAccess(table); !s.ok()) return s;
      Result<const Record*> still =
          TreeOf(table).FindInPlace(DataHeader(table.table_id, record_number));
      if (!still.ok()) return still.status();
      if (*still == nullptr) return Status::Error(values::kMsgRecordNotFound);
      data = *still;
    }
    table.held = true;
  }
  std::string_view image = data->Data();
  size_t n = std::min<size_t>(image.size(), table.record_length);
  std::memcpy(table.record, image.data(), n);
  std::memset(table.record + n, 0, table.record_length - n);
  if (table.Oem()) ImageTextsFromOem(table, table.record);
  std::memcpy(table.saved_image.data(), table.record, table.record_length);
  table.current_record = record_number;
  table.read_under_watch = table.watch_request;
  Status status = Status::Ok();
  if (table.no_memo_request) {
    table.memos_read = false;
  } else {
    table.memos_read = true;
    status = LoadRecordMemos(table, record_number, first_segment);
  }
  table.hold_request = table.watch_request = table.no_memo_request = false;
  return status;
}

std::string SearchKey(VdbTable& table, const VdbKey& key) {
  std::string h = KindPrefix(table.table_id, key.number);
  h += KeyValueOfImage(table, key, table.record);
  return h;
}

Status GetByKey(VdbTable& table, const VdbKey& key) {
  CANTARO_ASSERT(table.IsOpen());
  ClearCurrent(table);
  const std::string search = SearchKey(table, key);
  const bool hold = table.hold_request;
  const int hold_seconds = table.hold_seconds;
  BTree& tree = KeyTree(table, key);
  // The entry is read where the tree holds it: only its record number is needed, taken
  // before the fetch searches the tree again.
  static thread_local std::string first;
  for (;;) {
    const Record* entry = nullptr;
    if (key.Duplicates()) {
      first = search;
      AppendId(first, 0);
      Result<const Record*> found = tree.NextAfterInPlace(first);
      if (!found.ok()) return found.status();
      entry = *found;
      if (entry == nullptr) return Status::Error(values::kMsgRecordNotFound);
      std::string_view header = entry->Header();
      if (header.size() != search.size() + 4 || header.substr(0, search.size()) != search)
        return Status::Error(values::kMsgRecordNotFound);
    } else {
      Result<const Record*> found = tree.FindInPlace(search);
      if (!found.ok()) return found.status();
      entry = *found;
      if (entry == nullptr) return Status::Error(values::kMsgRecordNotFound);
    }
    Status fetched = FetchRecord(table, EntryRecordNumber(key, *entry));
    // A hold may have waited for another station, which can have changed the record's
    // key meanwhile: the record found then no longer answers the search, which is made
    // again (with the same hold request).
    if (!fetched.ok() || !hold || SearchKey(table, key) == search) return fetched;
    ReleaseHeld(table);
    ClearCurrent(table);
    table.hold_request = true;
    table.hold_seconds = hold_seconds;
  }
}

Status GetByPointer(VdbTable& table, int32_t record_number) {
  CANTARO_ASSERT(table.IsOpen());
  ClearCurrent(table);
  if (record_number <= 0) return Status::Error(values::kMsgRecordNotFound);
  return FetchRecord(table, static_cast<uint32_t>(record_number));
}

Result<uint32_t> CountRecords(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  return CounterValueOf(table, kKindData);
}

Result<uint32_t> CountKeyEntries(VdbTable& table, const VdbKey& key) {
  CANTARO_ASSERT(table.IsOpen());
  return KeyEntryCount(table, key);
}

Result<uint32_t> GetRecordBytes(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  if (table.current_record) return table.record_length;
  Result<uint32_t> count = CounterValueOf(table, kKindData);
  if (!count.ok()) return count;
  return *count * table.record_length;
}

Result<bool> TestDuplicate(VdbTable& table, const VdbKey* only) {
  CANTARO_ASSERT(table.IsOpen());
  for (const VdbKey& key : table.keys) {
    if (only && &key != only) continue;
    if (key.Duplicates() || key.runtime_index) continue;
    if (KeyBlankInImage(table, key, table.record)) continue;
    Record entry;
    Result<bool> found = TreeOf(table).Find(SearchKey(table, key), &entry);
    if (!found.ok()) return found;
    if (*found &&
        (table.current_record == 0 || EntryRecordNumber(key, entry) != table.current_record))
      return true;
  }
  return false;
}

}  // namespace cantaro::vdb
