// Building one key: start point, existing entries, batches and the merge.
#include "vdb/records/build.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/debug_assert.h"
#include "values/messages.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/key_value.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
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

// The entries a build has gathered for one key: headers back to back in one string, and
// for each its place there, the record it names and the 16 header bytes after the table
// id and key number (which every entry of the key shares), big-endian, zero past the end,
// which decide most comparisons of the sort.
class Entries {
 public:
  struct Entry {
    uint64_t head;
    uint64_t head2;
    uint32_t at;
    uint32_t record;
    uint32_t length;
  };

  void Reserve(size_t count, size_t header_length) {
    list_.reserve(count);
    bytes_.reserve(count * header_length);
  }
  // The entry of `key` for the record image `image`, record `number`.
  void Add(const VdbTable& table, const VdbKey& key, const uint8_t* image, uint32_t number) {
    const size_t at = bytes_.size();
    AppendId(bytes_, table.table_id);
    bytes_.push_back(static_cast<char>(key.number));
    for (const KeyComponent& c : key.components) {
      const VdbField& f = table.fields[c.field];
      const size_t from = bytes_.size();
      bytes_.resize(from + f.total_size);
      EncodeKeyComponent(f, image, key.NoCase(), table.Oem(), c.descending,
                         reinterpret_cast<uint8_t*>(bytes_.data() + from));
    }
    if (key.Duplicates()) AppendId(bytes_, number);
    Push(at, bytes_.size() - at, number);
  }
  void Add(std::string_view header, uint32_t number) {
    const size_t at = bytes_.size();
    bytes_.append(header);
    Push(at, header.size(), number);
  }
  size_t Bytes() const { return bytes_.size() + list_.size() * sizeof(Entry); }
  size_t size() const { return list_.size(); }
  std::string_view Header(size_t i) const { return View(list_[i]); }
  uint32_t RecordOf(size_t i) const { return list_[i].record; }

  // Sorts the entries into header order, equal headers by record number, lays their
  // headers out in that order (so that what reads them next reads memory in order), and
  // keeps of equal headers only the first: the record numbers of the others go to
  // *first_duplicate (the lowest one kept there).
  void SortAndDedupe(uint32_t* first_duplicate) {
    auto less = [this](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      if (a.head2 != b.head2) return a.head2 < b.head2;
      // Alike in the first bytes (past the end, a header packs as zeros): the rest
      // decides, then a shorter header sorts first, then the record number.
      int c = CompareHeaders(Tail(a), Tail(b));
      if (c == 0 && a.length != b.length) c = a.length < b.length ? -1 : 1;
      return c != 0 ? c < 0 : a.record < b.record;
    };
    std::sort(list_.begin(), list_.end(), less);
    std::string sorted;
    sorted.reserve(bytes_.size());
    size_t kept = 0;
    for (size_t i = 0; i < list_.size(); ++i) {
      Entry e = list_[i];
      if (kept > 0) {
        const Entry& last = list_[kept - 1];
        if (last.head == e.head && last.head2 == e.head2 && last.length == e.length &&
            std::string_view(sorted).substr(last.at, last.length) == View(e)) {
          if (*first_duplicate == 0 || e.record < *first_duplicate) *first_duplicate = e.record;
          continue;
        }
      }
      const std::string_view header = View(e);
      e.at = static_cast<uint32_t>(sorted.size());
      sorted.append(header);
      list_[kept++] = e;
    }
    list_.resize(kept);
    bytes_ = std::move(sorted);
  }

 private:
  static constexpr size_t kCommon = 5;  // table id and key number
  static constexpr size_t kPacked = kCommon + 16;
  void Push(size_t at, size_t length, uint32_t record) {
    const std::string_view h = std::string_view(bytes_).substr(at, length);
    auto word = [&](size_t from) {
      uint64_t w = 0;
      for (size_t i = from; i < from + 8; ++i)
        w = w << 8 | (i < h.size() ? static_cast<uint8_t>(h[i]) : 0);
      return w;
    };
    list_.push_back(Entry{word(kCommon), word(kCommon + 8), static_cast<uint32_t>(at), record,
                          static_cast<uint32_t>(length)});
  }
  std::string_view View(const Entry& e) const {
    return std::string_view(bytes_).substr(e.at, e.length);
  }
  std::string_view Tail(const Entry& e) const {
    return View(e).substr(std::min<size_t>(e.length, kPacked));
  }
  std::string bytes_;
  std::vector<Entry> list_;
};

class KeyBuild {
 public:
  KeyBuild(VdbTable& table, VdbKey& key, const values::Expression* filter)
      : table_(table), key_(key), filter_(filter) {}

  Status Run();
  // A full build of a stored key from entries gathered beforehand (of every record, not
  // sorted yet; `first_record` the first record examined, 0 for none).
  Status RunGathered(Entries entries, uint32_t first_record);

 private:
  // Adds the entries of up to one batch of records to `entries`; false at the end.
  Result<bool> GatherBatch(Entries* entries, uint32_t* batch_first);
  // Makes the key's entries from `start_` on those of `entries` (all of them, sorted):
  // entries already right stay, stale ones go, missing ones are added.
  Status Replace(const Entries& entries, uint32_t batch_first);
  // Inserts entries [from, to) of `entries` (sorted) by the insertion rule, writing back on
  // the memory budget with `batch_first` as the build point.
  Status Merge(const Entries& entries, size_t from, size_t to, uint32_t batch_first);
  Record EntryRecord(const Entries& entries, size_t i) const;
  Status StoreProgress(uint32_t next_record);

  VdbTable& table_;
  VdbKey& key_;
  const values::Expression* filter_;
  BTree* target_ = nullptr;
  RuntimeIndex* runtime_ = nullptr;
  BTree::SortedCursor sorted_;
  std::string cursor_;  // the last data record header examined
  TreeCursor scan_;     // where the scan of the data records stands in the tree
  uint32_t start_ = 1;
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
  }
  start_ = start;
  // A key declared as index loses its entries from the start on. So does any key on a
  // full build: a full build is how damaged keys are repaired, and a stale entry kept
  // there could block the rebuild of a unique key forever with a false duplicate.
  const bool replace = runtime_ || key_.Index() || table_.full_build;
  if (!replace) {
    Result<uint32_t> counted = CounterValueOf(table_, key_.number);
    if (!counted.ok()) return counted.status();
    count_ = *counted;
  }
  cursor_ = DataHeader(table_.table_id, start - 1);
  auto fail = [this](const Status& s) {
    return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : s;
  };
  // The entries of every record are gathered first, as far as twice the write-back
  // budget holds them. When they all fit, the key is made equal to them in one pass over
  // its present entries: an entry already right costs a comparison, not a deletion and
  // an insertion, so rebuilding a sound key writes nothing but its counter. Otherwise the
  // key loses its entries from the start on and the batches are merged into it in groups,
  // as many batches a group as an eighth of the write-back budget holds: a merge touches
  // every leaf its entries fall into, so each merge fewer is a pass over the key fewer.
  // The build point stored during a merge is the first record of its first batch.
  const size_t gather_budget = std::max(kBatchBytes, write_back_budget * 2);
  const size_t batches_per_merge = std::max<size_t>(1, write_back_budget / 8 / kBatchBytes);
  Entries entries;
  std::vector<std::pair<size_t, uint32_t>> groups;  // first entry and first record
  bool more = true;
  while (more && entries.Bytes() < gather_budget) {
    size_t group_start = entries.size();
    uint32_t group_first = 0;
    for (size_t n = 0; n < batches_per_merge && more; ++n) {
      uint32_t first = 0;
      Result<bool> gathered = GatherBatch(&entries, &first);
      if (!gathered.ok()) return gathered.status();
      if (group_first == 0) group_first = first;
      more = *gathered;
    }
    if (group_first != 0) groups.emplace_back(group_start, group_first);
  }
  if (replace && !more) {
    entries.SortAndDedupe(&first_duplicate_);
    Status replaced = Replace(entries, groups.empty() ? 0 : groups.front().second);
    if (!replaced.ok()) return fail(replaced);
  } else {
    if (replace) {
      Result<uint32_t> remaining = ClearEntriesFrom(table_, key_, start);
      if (!remaining.ok()) return remaining.status();
      count_ = *remaining;
    }
    // The groups gathered so far, then one group at a time.
    for (;;) {
      for (size_t g = 0; g < groups.size(); ++g) {
        const size_t from = groups[g].first;
        const size_t to = g + 1 < groups.size() ? groups[g + 1].first : entries.size();
        Entries group;
        for (size_t i = from; i < to; ++i) group.Add(entries.Header(i), entries.RecordOf(i));
        group.SortAndDedupe(&first_duplicate_);
        Status merged = Merge(group, 0, group.size(), groups[g].second);
        if (!merged.ok()) return fail(merged);
      }
      if (!more) break;
      entries = Entries();
      groups.clear();
      uint32_t group_first = 0;
      for (size_t n = 0; n < batches_per_merge && more; ++n) {
        uint32_t first = 0;
        Result<bool> gathered = GatherBatch(&entries, &first);
        if (!gathered.ok()) return gathered.status();
        if (group_first == 0) group_first = first;
        more = *gathered;
      }
      if (group_first != 0) groups.emplace_back(0, group_first);
    }
  }
  if (runtime_) {
    runtime_->count = count_;
  } else {
    if (Status s = StoreProgress(0); !s.ok()) return fail(s);
  }
  return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : Status::Ok();
}

Status KeyBuild::RunGathered(Entries entries, uint32_t first_record) {
  CANTARO_ASSERT(table_.full_build && !key_.runtime_index && filter_ == nullptr);
  if (Status s = EnterWriteMode(table_); !s.ok()) return s;
  target_ = &TreeOf(table_);
  start_ = 1;
  auto fail = [this](const Status& s) {
    return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : s;
  };
  entries.SortAndDedupe(&first_duplicate_);
  if (Status s = Replace(entries, first_record); !s.ok()) return fail(s);
  if (Status s = StoreProgress(0); !s.ok()) return fail(s);
  return first_duplicate_ ? Status::Error(values::kMsgDuplicateKey) : Status::Ok();
}

Result<bool> KeyBuild::GatherBatch(Entries* entries, uint32_t* batch_first) {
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
    entries->Add(table_, key_, bytes, number);
  }
  return true;
}

Record KeyBuild::EntryRecord(const Entries& entries, size_t i) const {
  std::string data;
  if (!key_.Duplicates()) AppendId(data, entries.RecordOf(i));
  return Record(entries.Header(i), data);
}

Status KeyBuild::Replace(const Entries& entries, uint32_t batch_first) {
  const bool unique = !key_.Duplicates();
  std::vector<std::string> stale;
  std::vector<size_t> missing;
  size_t walked = 0, i = 0;
  std::string at = KindPrefix(table_.table_id, key_.number);
  std::string id;
  TreeCursor walk;  // the walk over the key's present entries goes on leaf by leaf
  for (;;) {
    Result<const Record*> found = target_->NextAfterInPlace(at, &walk);
    if (!found.ok()) return found.status();
    const Record* present = *found;
    if (!present || !HasPrefix(present->Header(), table_.table_id, key_.number)) break;
    ++walked;
    at.assign(present->Header());
    while (i < entries.size() && CompareHeaders(entries.Header(i), at) < 0) missing.push_back(i++);
    const uint32_t named = EntryRecordNumber(key_, *present);
    if (i < entries.size() && entries.Header(i) == at) {
      id.clear();
      if (unique) AppendId(id, entries.RecordOf(i));
      if (present->Data() == id) {
        ++i;  // already right
      } else if (unique && named < start_) {
        // The entry of a record below the start stays: this one would duplicate it.
        if (first_duplicate_ == 0 || entries.RecordOf(i) < first_duplicate_)
          first_duplicate_ = entries.RecordOf(i);
        ++i;
      } else {
        stale.push_back(at);
        missing.push_back(i++);
      }
    } else if (named >= start_) {
      stale.push_back(at);
    }
  }
  while (i < entries.size()) missing.push_back(i++);
  count_ = static_cast<uint32_t>(walked - stale.size());
  // From the last one back: inside a leaf, only the first record's deletion (the last
  // one there) changes an index page.
  sorted_.Reset();
  for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
    Result<bool> gone = target_->DeleteSorted(&sorted_, *it);
    if (!gone.ok()) return gone.status();
  }
  sorted_.Reset();
  for (size_t n : missing) {
    const Record* present = nullptr;
    Result<bool> inserted = target_->InsertSorted(&sorted_, EntryRecord(entries, n), &present);
    if (!inserted.ok()) return inserted.status();
    if (!*inserted) return Status::Internal(kCheckDuplicateInsert);  // the walk saw none
    ++count_;
    if (runtime_ == nullptr && DirtyPageCount(table_) >= WriteBackDirtyPages()) {
      if (Status s = StoreProgress(batch_first); !s.ok()) return s;
    }
  }
  return Status::Ok();
}

Status KeyBuild::Merge(const Entries& entries, size_t from, size_t to, uint32_t batch_first) {
  sorted_.Reset();
  for (size_t i = from; i < to; ++i) {
    const Record* present = nullptr;
    Result<bool> inserted = target_->InsertSorted(&sorted_, EntryRecord(entries, i), &present);
    if (!inserted.ok()) return inserted.status();
    if (*inserted) {
      ++count_;
    } else if (!key_.Duplicates()) {
      // Dropped (already there); a different record's entry makes this one a duplicate.
      uint32_t mine = entries.RecordOf(i);
      if (EntryRecordNumber(key_, *present) != mine &&
          (first_duplicate_ == 0 || mine < first_duplicate_))
        first_duplicate_ = mine;
    }
    if (runtime_ == nullptr && DirtyPageCount(table_) >= WriteBackDirtyPages()) {
      if (Status s = StoreProgress(batch_first); !s.ok()) return s;
    }
  }
  return Status::Ok();
}

Status KeyBuild::StoreProgress(uint32_t next_record) {
  uint32_t point = BuildPoint(next_record, first_duplicate_);
  if (Status s = StoreCounter(table_, key_.number, count_, point); !s.ok()) return s;
  sorted_.Reset();  // the write-back renumbers pages
  return table_.file->WriteBack();
}

// The entries of every key of `keys` for every record of the table, in one pass over the
// records (the record buffer then holds the last one); false, with nothing gathered, when
// they do not fit in twice the write-back budget together.
Result<bool> GatherTogether(VdbTable& table, const std::vector<VdbKey*>& keys,
                            std::vector<Entries>* entries, uint32_t* first_record) {
  BTree& tree = TreeOf(table);
  const size_t budget = std::max(kBatchBytes, write_back_budget * 2);
  entries->assign(keys.size(), Entries());
  *first_record = 0;
  // Room for as many entries as the table counts records; when that many would not fit,
  // the pass is not begun (a count that is wrong only costs the pass or the room).
  Result<uint32_t> records = CounterValueOf(table, kKindData);
  if (!records.ok()) return records.status();
  size_t expected = 0;
  for (const VdbKey* key : keys) expected += 9 + key->key_length + sizeof(Entries::Entry);
  if (expected * *records >= budget) {
    entries->clear();
    return false;
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    const size_t length = 9 + keys[k]->key_length;
    const size_t most = budget / keys.size() / (length + sizeof(Entries::Entry));
    (*entries)[k].Reserve(std::min<size_t>(*records, most), length);
  }
  size_t bytes = 0;
  std::string at = DataHeader(table.table_id, 0);
  std::string image;
  TreeCursor scan;  // the data records are read leaf by leaf
  for (;;) {
    Result<const Record*> found = tree.NextAfterInPlace(at, &scan);
    if (!found.ok()) return found.status();
    const Record* data = *found;
    if (!data || !HasPrefix(data->Header(), table.table_id, kKindData)) return true;
    at.assign(data->Header());
    const uint32_t number = DataRecordNumber(at);
    if (*first_record == 0) *first_record = number;
    ImageOf(table, *data, &image);
    const uint8_t* bytes_of = reinterpret_cast<const uint8_t*>(image.data());
    std::memcpy(table.record, bytes_of, table.record_length);
    for (size_t k = 0; k < keys.size(); ++k) {
      const VdbKey& key = *keys[k];
      if (KeyBlankInImage(table, key, bytes_of)) continue;
      Entries& e = (*entries)[k];
      const size_t before = e.Bytes();
      e.Add(table, key, bytes_of, number);
      bytes += e.Bytes() - before;
    }
    if (bytes >= budget) {
      entries->clear();
      return false;
    }
  }
}

// BuildKeys and PackFile: every key not declared as index, in declaration order; the
// first error is the result (an internal one stops the builds: nothing more can be
// trusted, and *stopped tells). A full build gathers the entries of all those keys in one
// pass over the records when they fit, rather than one pass for each key.
Status BuildStoredKeys(VdbTable& table, Status* stopped) {
  std::vector<VdbKey*> keys;
  for (VdbKey& key : table.keys)
    if (!key.Index()) keys.push_back(&key);
  std::vector<Entries> gathered;
  uint32_t first_record = 0;
  if (table.full_build && keys.size() > 1) {
    if (Status s = EnterWriteMode(table); !s.ok()) return s;
    Result<bool> together = GatherTogether(table, keys, &gathered, &first_record);
    if (!together.ok()) return together.status();
  }
  Status first = Status::Ok();
  for (size_t k = 0; k < keys.size(); ++k) {
    KeyBuild build(table, *keys[k], nullptr);
    Status s =
        gathered.empty() ? build.Run() : build.RunGathered(std::move(gathered[k]), first_record);
    if (first.ok() && !s.ok()) first = s;
    if (s.IsInternal()) {
      *stopped = s;
      break;
    }
  }
  return first;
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
  Status stopped = Status::Ok();
  Status status = BuildStoredKeys(table, &stopped);
  table.full_build = false;
  return status;
}

Status PackFile(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  Status stopped = Status::Ok();
  Status first = BuildStoredKeys(table, &stopped);
  if (!stopped.ok()) return stopped;
  // The file is cut only once everything is on disk.
  if (Status s = table.file->WriteBack(); !s.ok()) return first.ok() ? s : first;
  Status cut = table.file->Truncate();
  return first.ok() ? cut : first;
}

}  // namespace cantaro::vdb::build
