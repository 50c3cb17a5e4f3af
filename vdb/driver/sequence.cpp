#include "vdb/driver/sequence.h"

#include "values/messages.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/file_ops.h"
#include "vdb/driver/record_scan.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/memo_store.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

enum class StepKind { kFetch, kTest, kSkip };

// What one step found: the record (a data record or a key entry) and the record number.
struct Found {
  bool any = false;
  Record record;
  uint32_t record_number = 0;
};

// Moves the position (each step of a sequence).
void MoveTo(VdbTable& table, int mode, int key, std::string_view position) {
  table.sequence.mode = mode;
  table.sequence.key = key;
  // As bytes, so that the copy is one move rather than a conversion per character.
  const auto* bytes = reinterpret_cast<const uint8_t*>(position.data());
  table.sequence.position.assign(bytes, bytes + position.size());
}

// Starts a sequence there: its first step searches from the root and looks ahead at once.
void SetPosition(VdbTable& table, int mode, int key, std::string_view position) {
  MoveTo(table, mode, key, position);
  table.sequence.cursor.Reset();
  table.sequence.ahead.Reset();
  table.sequence.ahead_left = 0;
}

const VdbKey* SequenceKey(const VdbTable& table) {
  int k = table.sequence.key;
  return k >= 0 && k < static_cast<int>(table.keys.size()) ? &table.keys[k] : nullptr;
}

// The tree that holds the records of one kind: a run-time index's entries live in its own
// in-memory tree, everything else in the file's.
BTree& TreeOfKind(VdbTable& table, uint8_t index_byte) {
  for (const VdbKey& key : table.keys)
    if (key.number == index_byte) return KeyTree(table, key);
  return TreeOf(table);
}

// The neighbour of `header` within (table id, index byte), forwards or backwards.
Result<bool> Neighbour(VdbTable& table, uint8_t index_byte, std::string_view header, bool forwards,
                       Record* out) {
  BTree& tree = TreeOfKind(table, index_byte);
  TreeCursor* cursor = &table.sequence.cursor;
  Result<bool> found =
      forwards ? tree.NextAfter(header, out, cursor) : tree.PreviousBefore(header, out, cursor);
  if (!found.ok() || !*found) return found;
  return HasPrefix(out->Header(), table.table_id, index_byte);
}

// The first (forwards) or last record of one kind of the table.
Result<bool> Edge(VdbTable& table, uint8_t index_byte, bool forwards, Record* out) {
  if (forwards)
    return Neighbour(table, index_byte, KindPrefix(table.table_id, index_byte), true, out);
  std::string after = KindPrefix(table.table_id, static_cast<uint8_t>(index_byte + 1));
  return Neighbour(table, index_byte, after, false, out);
}

// The key entry for a key value (modes 4 and 7): exact for a key without duplicates,
// otherwise (or when there is none) the next entry after (value, 0) or the previous one
// before (value, 0xFFFFFFFF).
Result<bool> EntryAtValue(VdbTable& table, const VdbKey& key, std::string_view search,
                          bool forwards, Record* out) {
  if (!key.Duplicates()) {
    Result<bool> exact = KeyTree(table, key).Find(search, out, &table.sequence.cursor);
    if (!exact.ok() || *exact) return exact;
  }
  std::string bound(search);
  AppendId(bound, forwards ? 0 : 0xFFFFFFFF);
  return Neighbour(table, key.number, bound, forwards, out);
}

// Finds the next record for the current mode and direction (no change to the state) into
// `f`, whose record's storage is reused.
Status FindNext(VdbTable& table, bool forwards, Found& f) {
  f.any = false;
  f.record_number = 0;
  const SequenceState& seq = table.sequence;
  const std::string_view position(reinterpret_cast<const char*>(seq.position.data()),
                                  seq.position.size());
  const VdbKey* key = SequenceKey(table);
  Result<bool> r = false;
  bool key_entry = false;
  switch (seq.mode) {
    case kSeqFileStart: r = Edge(table, kKindData, forwards, &f.record); break;
    case kSeqFileAtPointer: {
      r = TreeOf(table).Find(position, &f.record, &table.sequence.cursor);
      if (r.ok() && !*r) r = Neighbour(table, kKindData, position, forwards, &f.record);
      if (r.ok() && !*r) r = Edge(table, kKindData, false, &f.record);
      break;
    }
    case kSeqByNumber: r = Neighbour(table, kKindData, position, forwards, &f.record); break;
    case kSeqFileAtKey:
    case kSeqKeyAtValue:
      if (!key) return Status::Error(values::kMsgRecordNotAvailable);
      r = EntryAtValue(table, *key, position, forwards, &f.record);
      key_entry = true;
      break;
    case kSeqKeyStart:
      if (!key) return Status::Error(values::kMsgRecordNotAvailable);
      r = Edge(table, key->number, forwards, &f.record);
      key_entry = true;
      break;
    case kSeqKeyAtValuePointer:
      if (!key) return Status::Error(values::kMsgRecordNotAvailable);
      r = KeyTree(table, *key).Find(position, &f.record, &table.sequence.cursor);
      if (r.ok() && !*r) r = Neighbour(table, key->number, position, forwards, &f.record);
      key_entry = true;
      break;
    case kSeqKeyAtPointer:
      if (!key) return Status::Error(values::kMsgRecordNotAvailable);
      r = TreeOf(table).Find(position, &f.record);
      if (r.ok() && !*r) {
        r = Edge(table, key->number, false, &f.record);
        key_entry = true;
      }
      break;
    case kSeqByKey:
      if (!key) return Status::Error(values::kMsgRecordNotAvailable);
      r = Neighbour(table, key->number, position, forwards, &f.record);
      key_entry = true;
      break;
    default: return Status::Error(values::kMsgRecordNotAvailable);
  }
  if (!r.ok()) return r.status();
  f.any = *r;
  if (f.any)
    f.record_number =
        key_entry ? EntryRecordNumber(*key, f.record) : DataRecordNumber(f.record.Header());
  return Status::Ok();
}

// Moves the position to what a step found and sets the follow-on mode.
Status Advance(VdbTable& table, const Found& f) {
  SequenceState& seq = table.sequence;
  const VdbKey* key = SequenceKey(table);
  switch (seq.mode) {
    case kSeqFileAtKey:
      MoveTo(table, kSeqByNumber, -1, DataHeader(table.table_id, f.record_number));
      return Status::Ok();
    case kSeqKeyAtPointer: {
      if (f.record.Header().size() > 5 && HasPrefix(f.record.Header(), table.table_id, kKindData)) {
        std::string image;
        Result<bool> got = ReadStoredImage(table, f.record_number, &image);
        if (!got.ok()) return got.status();
        std::string value =
            KeyValueOfImage(table, *key, reinterpret_cast<const uint8_t*>(image.data()));
        std::string entry = KeyEntryHeader(table, *key, value, f.record_number);
        MoveTo(table, kSeqByKey, seq.key, entry);
      } else {
        MoveTo(table, kSeqByKey, seq.key, f.record.Header());
      }
      return Status::Ok();
    }
    default: {
      const bool by_number =
          seq.mode == kSeqFileStart || seq.mode == kSeqFileAtPointer || seq.mode == kSeqByNumber;
      MoveTo(table, by_number ? kSeqByNumber : kSeqByKey, seq.key, f.record.Header());
      return Status::Ok();
    }
  }
}

// A scan in key order meets its records in an order of their own, so each record's
// lookups would wait for memory at every read on the way (the page, its table, the node,
// the bytes; the same for its memo). So every few steps the records of the next key
// entries of the key's leaf are looked up ahead, all of them together (see
// PrefetchFinds), while the caller works on the record just read.
void LookAhead(VdbTable& table, const VdbKey& key, const Record& entry) {
  SequenceState& seq = table.sequence;
  if (seq.ahead_left > 0) {
    --seq.ahead_left;
    return;
  }
  constexpr size_t kAhead = 8;
  const Record* next[kAhead];
  const size_t n = KeyTree(table, key).Following(seq.cursor, entry.Header(), next, kAhead);
  // The next look-ahead is due at the last of these entries (at once when none came).
  seq.ahead_left = n > 0 ? static_cast<uint32_t>(n - 1) : 0;
  if (n == 0) return;
  const bool paired = !table.memos.empty() && !table.no_memo_request;
  std::string headers[2 * kAhead];
  std::string_view views[2 * kAhead];
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t number = EntryRecordNumber(key, *next[i]);
    headers[count] = DataHeader(table.table_id, number);
    views[count] = headers[count];
    ++count;
    if (paired) {
      headers[count] = MemoSegmentHeader(table.table_id, number, 0, 0);
      views[count] = headers[count];
      ++count;
    }
  }
  TreeOf(table).PrefetchFinds(views, count, paired, &seq.ahead);
}

// The set of records the reads fetch, while it holds for the file as it is now (its
// change counter the same, nothing of this station's unwritten); null otherwise.
const RecordSet* FetchOnly(const VdbTable& table) {
  const RecordSet* set = table.fetch_only.get();
  if (set == nullptr || table.file == nullptr || table.file->HasChanges() ||
      table.file->header().change_counter != set->stamp)
    return nullptr;
  return set;
}

// Key entries of records outside the fetch set that one read steps over before it
// fetches the record it stands at all the same (the caller then sees the reading go on).
constexpr int kMostStepsOver = 256;

// One step of a read, test or skip. `nothing` reports that the step found no record.
Status Step(VdbTable& table, bool forwards, StepKind kind, bool* nothing) {
  *nothing = false;
  // One step at a time runs in a thread (nothing below calls back into a step), so the
  // record found keeps its storage from one step to the next instead of allocating.
  static thread_local Found scratch;
  Found* found = &scratch;
  const RecordSet* only = nullptr;
  bool only_checked = false;
  int stepped_over = 0;
  for (;;) {
    if (Status s = FindNext(table, forwards, *found); !s.ok()) return s;
    if (!only_checked && kind == StepKind::kFetch) {
      // After the first search of the step, which has brought the header up to date.
      only_checked = true;
      only = FetchOnly(table);
    }
    if (!found->any) {
      *nothing = true;
      if (kind == StepKind::kTest) return Status::Ok();
      table.hold_request = table.watch_request = table.no_memo_request = false;
      return Status::Error(values::kMsgRecordNotAvailable);
    }
    if (kind == StepKind::kTest) return Status::Ok();
    if (kind == StepKind::kFetch) {
      const bool is_data = HasPrefix(found->record.Header(), table.table_id, kKindData);
      if (only != nullptr && !is_data && stepped_over < kMostStepsOver &&
          !only->Contains(found->record_number)) {
        ++stepped_over;
        if (Status s = Advance(table, *found); !s.ok()) return s;
        continue;
      }
      // The look-ahead fetches the records of the next entries: not those the set leaves.
      if (const VdbKey* key = SequenceKey(table); key && forwards && !is_data && only == nullptr)
        LookAhead(table, *key, found->record);
      Status fetched = FetchRecord(table, found->record_number, is_data ? &found->record : nullptr);
      if (!fetched.ok() && fetched.code() == values::kMsgRecordHeld && !fetched.IsInternal())
        return fetched;
      if (!fetched.ok() && fetched.code() == values::kMsgRecordNotFound && !fetched.IsInternal()) {
        // A key entry whose data record is missing: pass over it.
        if (Status s = Advance(table, *found); !s.ok()) return s;
        continue;
      }
      if (!fetched.ok()) {
        table.hold_request = table.watch_request = table.no_memo_request = false;
        return fetched;
      }
    }
    return Advance(table, *found);
  }
}

Status Read(VdbTable& table, bool forwards) {
  bool nothing = false;
  // Holds of records held by another station are retried by the locking layer; a single
  // station never finds its own records held.
  return Step(table, forwards, StepKind::kFetch, &nothing);
}

}  // namespace

void SetFileStart(VdbTable& table) { SetPosition(table, kSeqFileStart, -1, ""); }

void SetFileAtPointer(VdbTable& table, int32_t record_number) {
  if (record_number <= 0) return SetFileStart(table);
  SetPosition(table, kSeqFileAtPointer, -1,
              DataHeader(table.table_id, static_cast<uint32_t>(record_number)));
}

void SetFileAtKey(VdbTable& table, const VdbKey& key) {
  SetPosition(table, kSeqFileAtKey, key.number, SearchKey(table, key));
}

void SetKeyStart(VdbTable& table, const VdbKey& key) {
  SetPosition(table, kSeqKeyStart, key.number, KindPrefix(table.table_id, key.number));
}

void SetKeyAtValue(VdbTable& table, const VdbKey& key) {
  SetPosition(table, kSeqKeyAtValue, key.number, SearchKey(table, key));
}

void SetKeyAtPointer(VdbTable& table, const VdbKey& key, int32_t record_number) {
  if (record_number <= 0) return SetKeyStart(table, key);
  SetPosition(table, kSeqKeyAtPointer, key.number,
              DataHeader(table.table_id, static_cast<uint32_t>(record_number)));
}

void SetKeyAtValuePointer(VdbTable& table, const VdbKey& key, const std::string& value,
                          uint32_t record_number) {
  SetPosition(table, kSeqKeyAtValuePointer, key.number,
              KeyEntryHeader(table, key, value, record_number));
}

Status ReadNext(VdbTable& table) { return Read(table, true); }
Status ReadPrevious(VdbTable& table) { return Read(table, false); }

Result<bool> TestEnd(VdbTable& table) {
  bool nothing = false;
  if (Status s = Step(table, true, StepKind::kTest, &nothing); !s.ok()) return s;
  return nothing;
}

Result<bool> TestStart(VdbTable& table) {
  bool nothing = false;
  if (Status s = Step(table, false, StepKind::kTest, &nothing); !s.ok()) return s;
  return nothing;
}

Status SkipRecords(VdbTable& table, int32_t count) {
  bool forwards = count > 0;
  int64_t n = count < 0 ? -int64_t{count} : count;
  for (int64_t i = 0; i < n; ++i) {
    bool nothing = false;
    Status s = Step(table, forwards, StepKind::kSkip, &nothing);
    if (nothing) break;
    if (!s.ok()) return s;
  }
  ClearCurrent(table);
  table.hold_request = table.watch_request = table.no_memo_request = false;
  return Status::Ok();
}

int32_t GetCurrentKeyNumber(const VdbTable& table) {
  int mode = table.sequence.mode;
  bool key_order = mode == kSeqByKey || (mode >= kSeqKeyStart && mode <= kSeqKeyAtPointer);
  if (!key_order || !(table.state & kStateSequence)) return 0;
  return table.sequence.key + 1;
}

Result<bool> PerformSequenceOperation(DriverCall& call) {
  VdbTable& t = *call.table;
  const VdbKey* key = call.key;
  switch (call.operation) {
    case kOpSetFileStart: SetFileStart(t); return true;
    case kOpSetFileAtPointer: SetFileAtPointer(t, call.Number(0)); return true;
    case kOpSetFileAtKey: SetFileAtKey(t, *key); return true;
    case kOpSetKeyStart: SetKeyStart(t, *key); return true;
    case kOpSetKeyAtValue: SetKeyAtValue(t, *key); return true;
    case kOpSetKeyAtPointer: SetKeyAtPointer(t, *key, call.After(0)); return true;
    case kOpSetKeyAtValuePointer: {
      std::string value = KeyValueOfImage(t, *key, t.record);
      int32_t n = call.After(0);
      SetKeyAtValuePointer(t, *key, value, n > 0 ? static_cast<uint32_t>(n) : 0);
      return true;
    }
    case kOpReadNext: {
      Status s = ReadNext(t);
      if (!s.ok()) return s;
      return true;
    }
    case kOpReadPrevious: {
      Status s = ReadPrevious(t);
      if (!s.ok()) return s;
      return true;
    }
    case kOpTestEnd:
    case kOpTestStart: {
      Result<bool> r = call.operation == kOpTestEnd ? TestEnd(t) : TestStart(t);
      if (!r.ok()) return r.status();
      call.value = *r ? 1 : 0;
      return true;
    }
    case kOpSkipRecords: {
      Status s = SkipRecords(t, call.Number(0));
      if (!s.ok()) return s;
      return true;
    }
    case kOpGetCurrentKeyNumber: call.value = GetCurrentKeyNumber(t); return true;
    default: return false;
  }
}

}  // namespace cantaro::vdb
