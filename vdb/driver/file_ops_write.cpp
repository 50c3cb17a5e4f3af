// Adding, appending, changing and deleting records, with the maintenance of their keys.
#include <cstring>
#include <vector>

#include "platform/debug_assert.h"
#include "values/messages.h"
#include "vdb/driver/file_ops.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"

namespace cantaro::vdb {
namespace {

// One change made to the key entries by one call, so that a duplicate can undo them all.
struct KeyChange {
  // Within one key the insertion is recorded before the deletion, an order Undo relies on when it
  // goes backwards.
  enum Kind { kInserted, kDeleted } kind;
  // For a deletion this is the record as it was found in the tree, so that it can be inserted
  // again unchanged.
  Record entry;
  uint8_t key_number;
};

// A key without duplicates keeps the record number in the data, so two records with the same value
// get the same header and the second one is found as a duplicate. With duplicates allowed the data
// stays empty.
Record MakeEntry(const VdbTable& table, const VdbKey& key, const uint8_t* image,
                 uint32_t record_number) {
  std::string value = KeyValueOfImage(table, key, image);
  std::string header = KeyEntryHeader(table, key, value, record_number);
  std::string data;
  if (!key.Duplicates()) AppendId(data, record_number);
  return Record(header, data);
}

// Undoes `changes` in reverse order (entries and counters).
Status Undo(VdbTable& table, std::vector<KeyChange>& changes) {
  BTree& tree = TreeOf(table);
  // A changed key gets its old entry back (+1) before its new one goes (-1), so its counter ends
  // where it began. That matches MaintainKeys, which leaves the counter alone for such a change.
  for (size_t i = changes.size(); i-- > 0;) {
    KeyChange& c = changes[i];
    if (c.kind == KeyChange::kInserted) {
      Result<bool> gone = tree.Delete(c.entry.Header());
      if (!gone.ok()) return gone.status();
      Result<bool> counted = AdjustCounter(table, c.key_number, -1);
      if (!counted.ok()) return counted.status();
    } else {
      if (Status s = tree.Insert(c.entry); !s.ok()) return s;
      Result<bool> counted = AdjustCounter(table, c.key_number, +1);
      if (!counted.ok()) return counted.status();
    }
  }
  changes.clear();
  return Status::Ok();
}

// The build point only moves down here, and 0 means that none is set. With a point of 40, record
// 25 lowers it to 25 and record 60 leaves it; with 0, either number becomes the point.
Status LowerBuildPoint(VdbTable& table, const VdbKey& key, uint32_t record_number) {
  Result<uint32_t> point = BuildPointOf(table, key.number);
  if (!point.ok()) return point.status();
  if (*point == 0 || record_number < *point)
    return StoreBuildPoint(table, key.number, record_number);
  return Status::Ok();
}

// Maintains every key (run-time indexes excepted) for a record going from `old_image` to
// `new_image` (either may be null). A duplicate in a key without duplicates undoes this
// call's changes and gives 40.
Status MaintainKeys(VdbTable& table, const uint8_t* new_image, const uint8_t* old_image,
                    uint32_t record_number, bool append) {
  BTree& tree = TreeOf(table);
  std::vector<KeyChange> changes;
  for (const VdbKey& key : table.keys) {
    if (key.runtime_index) continue;
    // A blank key has no entry, so going from blank to filled only inserts, and going from filled
    // to blank only deletes.
    bool has_new = new_image && !KeyBlankInImage(table, key, new_image);
    bool has_old = old_image && !KeyBlankInImage(table, key, old_image);
    Record new_entry, old_entry;
    if (has_new) new_entry = MakeEntry(table, key, new_image, record_number);
    if (has_old) old_entry = MakeEntry(table, key, old_image, record_number);
    if (has_new && has_old && new_entry.Header() == old_entry.Header()) continue;
    if (!has_new && !has_old) continue;
    // Indexes, and on an append all the keys handled here, get no entries now. The lowered build
    // point is the only trace that they are behind from this record on.
    if (key.Index() || append) {
      if (Status s = LowerBuildPoint(table, key, record_number); !s.ok()) return s;
      continue;
    }
    int delta = 0;
    if (has_new) {
      // Checked before anything of this key changes, so when Undo runs `changes` holds only keys
      // that are finished, with their counters already adjusted.
      if (!key.Duplicates()) {
        Record present;
        Result<bool> found = tree.Find(new_entry.Header(), &present);
        if (!found.ok()) return found.status();
        if (*found) {
          if (Status s = Undo(table, changes); !s.ok()) return s;
          return Status::Error(values::kMsgDuplicateKey);
        }
      }
      if (Status s = tree.Insert(new_entry); !s.ok()) return s;
      changes.push_back({KeyChange::kInserted, new_entry, key.number});
      ++delta;
    }
    if (has_old) {
      Record present;
      // The entry may be missing, or in a key without duplicates it may belong to another record
      // with the same value. Neither case deletes or counts anything.
      Result<bool> found = tree.Find(old_entry.Header(), &present);
      if (!found.ok()) return found.status();
      if (*found && EntryRecordNumber(key, present) == record_number) {
        Result<bool> gone = tree.Delete(old_entry.Header());
        if (!gone.ok()) return gone.status();
        changes.push_back({KeyChange::kDeleted, present, key.number});
        --delta;
      }
    }
    // A changed value gives +1 and -1, so its counter is not written. An added record gives +1 and
    // a deleted one -1; a change whose old entry was missing also gives +1.
    if (delta != 0) {
      Result<bool> counted = AdjustCounter(table, key.number, delta);
      if (!counted.ok()) return counted.status();
    }
  }
  return Status::Ok();
}

// The conversion works on the copy in `data`, so the caller's image keeps its texts as they are.
Record MakeDataRecord(const VdbTable& table, uint32_t record_number, const uint8_t* image) {
  std::string data(reinterpret_cast<const char*>(image), table.record_length);
  if (table.Oem()) ImageTextsToOem(table, reinterpret_cast<uint8_t*>(data.data()));
  return Record(DataHeader(table.table_id, record_number), data);
}

// Makes the record lock of the current record for a write: true when it is held by this
// table already or could be locked now.
bool LockForWrite(VdbTable& table, bool* locked_here) {
  *locked_here = false;
  // `locked_here` stays false here, so that the caller can tell a lock from an earlier operation
  // from one taken for this write.
  if (table.held) return true;
  if (!LockId(table, table.current_record)) return false;
  *locked_here = true;
  return true;
}

}  // namespace

Status AddRecord(VdbTable& table, bool append) {
  CANTARO_ASSERT(table.IsOpen());
  if (Status s = EnterWriteMode(table); !s.ok()) return s;
  // The data counter is checked before anything changes, so that a table without one
  // is refused (5) without leaving a record behind.
  Result<bool> has_counter = HasCounterRecord(table, kKindData);
  if (!has_counter.ok()) return has_counter.status();
  if (!*has_counter) return Status::Error(values::kMsgAccessDenied);
  Result<uint32_t> number = NextId(table);
  if (!number.ok()) return number.status();
  // The keys come before the data record, so a duplicate returns here with no data record written
  // and the current record still as it was.
  if (Status s = MaintainKeys(table, table.record, nullptr, *number, append); !s.ok()) return s;
  ClearCurrent(table);
  std::memcpy(table.saved_image.data(), table.record, table.record_length);
  if (Status s = TreeOf(table).Insert(MakeDataRecord(table, *number, table.record)); !s.ok())
    return s;
  table.current_record = *number;
  Result<bool> counted = AdjustCounter(table, kKindData, +1);
  if (!counted.ok()) return counted.status();
  // PutRecord skips the memos while this is false, so it is set for a later change of the record
  // just added.
  table.memos_read = true;
  return StoreRecordMemos(table, *number);
}

Status PutRecordAt(VdbTable& table, int32_t record_number) {
  CANTARO_ASSERT(table.IsOpen());
  ClearCurrent(table);
  // Zero and negative numbers become 0, which PutRecord refuses as not available.
  table.current_record = record_number > 0 ? static_cast<uint32_t>(record_number) : 0;
  return PutRecord(table);
}

Status PutRecord(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  if (Status s = EnterWriteMode(table); !s.ok()) return s;
  if (table.current_record == 0) return Status::Error(values::kMsgRecordNotAvailable);
  bool locked_here = false;
  if (!LockForWrite(table, &locked_here)) return Status::Error(values::kMsgAccessDenied);
  // Every exit after locking goes through here. A lock held from before is released as well as one
  // taken here, on failure too, and the watch ends, so a second PutRecord is not compared with the
  // earlier image.
  auto finish = [&](Status status) {
    if (locked_here || table.held) UnlockId(table, table.current_record);
    table.held = false;
    table.read_under_watch = false;
    return status;
  };
  std::string stored;
  Result<bool> found = ReadStoredImage(table, table.current_record, &stored);
  if (!found.ok()) return finish(found.status());
  if (!*found) return finish(Status::Error(values::kMsgRecordNotAvailable));
  std::memcpy(table.stored_image.data(), stored.data(), table.record_length);
  // Under a watch the stored record must still equal the saved image. A difference means it was
  // changed in between, and the write is refused before keys or data are touched.
  if (table.read_under_watch &&
      std::memcmp(table.stored_image.data(), table.saved_image.data(), table.record_length) != 0)
    return finish(Status::Error(values::kMsgRecordChanged));
  if (std::memcmp(table.record, table.stored_image.data(), table.record_length) != 0) {
    // The old keys come from the image just read, not from saved_image: without a watch the two
    // may differ, and the entries to remove are those of the stored record.
    if (Status s = MaintainKeys(table, table.record, table.stored_image.data(),
                                table.current_record, false);
        !s.ok())
      return finish(s);
    std::memcpy(table.saved_image.data(), table.record, table.record_length);
    BTree& tree = TreeOf(table);
    // The new record has the same header, so the old one has to go first.
    Result<bool> gone = tree.Delete(DataHeader(table.table_id, table.current_record));
    if (!gone.ok()) return finish(gone.status());
    if (Status s = tree.Insert(MakeDataRecord(table, table.current_record, table.record)); !s.ok())
      return finish(s);
  }
  // This stands outside the comparison above because memos can change while the record's own bytes
  // stay equal. Memos that were not read are left as stored.
  if (table.memos_read) {
    if (Status s = StoreRecordMemos(table, table.current_record); !s.ok()) return finish(s);
  }
  return finish(Status::Ok());
}

Status DeleteRecord(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  if (Status s = EnterWriteMode(table); !s.ok()) return s;
  if (table.current_record == 0) return Status::Error(values::kMsgRecordNotAvailable);
  bool locked_here = false;
  if (!LockForWrite(table, &locked_here)) return Status::Error(values::kMsgRecordNotAvailable);
  uint32_t number = table.current_record;
  std::string stored;
  Result<bool> found = ReadStoredImage(table, number, &stored);
  Status status = Status::Ok();
  if (!found.ok()) {
    status = found.status();
  } else if (!*found) {
    status = Status::Error(values::kMsgRecordNotAvailable);
  } else {
    // The keys to remove are taken from the stored record, not from the caller's buffer, so
    // unsaved changes in `table.record` cannot leave old entries behind.
    std::memcpy(table.saved_image.data(), stored.data(), table.record_length);
    Result<bool> gone = TreeOf(table).Delete(DataHeader(table.table_id, number));
    if (!gone.ok()) status = gone.status();
    if (status.ok()) status = MaintainKeys(table, nullptr, table.saved_image.data(), number, false);
    if (status.ok()) {
      Result<bool> counted = AdjustCounter(table, kKindData, -1);
      if (!counted.ok()) status = counted.status();
    }
    if (status.ok()) status = EraseRecordMemos(table, number);
  }
  if (locked_here) UnlockId(table, number);
  ClearCurrent(table);
  return status;
}

}  // namespace cantaro::vdb
