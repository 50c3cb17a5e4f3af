#include "access/view_reader.h"

#include "access/call.h"
#include "platform/error.h"
#include "values/error.h"
#include "values/messages.h"
#include "values/string_stack.h"
#include "vdb/driver/access_bracket.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

void AppendBe32(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t Be32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

void AppendLe64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint64_t Le64(std::string_view s, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

int Error() { return values::GetErrorCode(); }

int SystemError() { return 300 + static_cast<int>(platform::LastError()); }

// Reads record `number` of `file` into its record buffer (without touching its sequence).
int FetchByNumber(FileDecl* file, uint32_t number) {
  std::string text;
  AppendBe32(text, number);
  values::PushCopy(text);
  CallFile(vdb::kOpGetAtFilePosition, file);
  return Error();
}

class BaseReader final : public ViewReader {
 public:
  BaseReader(FileDecl* file, KeyDecl* key, const ViewFilter* filter, bool without_memos = false)
      : file_(file), key_(key), filter_(filter), without_memos_(without_memos) {
    if (key && filter) range_ = DeriveKeyRange(file, key, filter->terms, filter->bindings);
  }

  int Start() override {
    if (key_) CallKey(vdb::kOpSetKeyStart, key_);
    else CallFile(vdb::kOpSetFileStart, file_);
    return Error();
  }

  int Read(bool forward) override {
    if (range_.active && range_.empty) return values::kMsgRecordNotAvailable;
    // The records a filter passes over are read under one access of the file.
    vdb::AccessBracket bracket(file_);
    bool jumped = false;
    ViewMatch* match = filter_ ? filter_->match.get() : nullptr;
    const bool without_memos = without_memos_ || (match && !match->NeedsMemos());
    stopped_ = false;
    for (int passed = 0, next_poll = match ? match->PollInterval() : 0;; ++passed) {
      if (match && passed > 0 && passed == next_poll) {
        if (!match->KeepReading()) {
          stopped_ = true;
          return values::kMsgRecordNotAvailable;
        }
        next_poll = passed + match->PollInterval();
      }
      if (without_memos) CallFile(vdb::kOpNoMemoNext, file_);
      CallFile(forward ? vdb::kOpReadNext : vdb::kOpReadPrevious, file_);
      if (int e = Error(); e != 0) return e;
      if (range_.active) {
        int place = range_.Place();
        if (!forward) place = -place;
        if (place > 0)
          return values::kMsgRecordNotAvailable;  // past the range: no later record can pass
        if (place < 0 && !jumped) {
          // Before the range: go to its start instead of reading up to it.
          jumped = true;
          values::PushCopy(forward ? range_.forward_start : range_.backward_start);
          CallKey(vdb::kOpResetKeyPosition, key_);
          if (int e = Error(); e != 0) return e;
          continue;
        }
      }
      if (filter_ == nullptr || filter_->Passes()) return 0;
    }
  }

  bool StoppedByMatch() const override { return stopped_; }

  std::string Position() override {
    std::string out(1, key_ ? 'K' : 'F');
    AppendBe32(out, static_cast<uint32_t>(CallFile(vdb::kOpGetPointer, file_)));
    if (key_) {
      CallKey(vdb::kOpGetKeyPosition, key_);
      out += values::PopString();
    }
    return out;
  }

  int SetAt(std::string_view position) override {
    uint32_t number = PositionRecordNumber(position);
    if (number == 0) return values::kMsgRecordNotFound;
    if (position[0] == (key_ ? 'K' : 'F')) {
      if (key_) {
        values::PushCopy(position.substr(5));
        CallKey(vdb::kOpResetKeyPosition, key_);
      } else {
        values::PushCopy(position.substr(1, 4));
        CallFile(vdb::kOpResetFilePosition, file_);
      }
    } else if (key_) {
      // A position from a reader of another kind (the view's order changed since): its
      // record number still names the record.
      CallKey(vdb::kOpSetKeyAtPointer, key_, {static_cast<DriverArg>(number)});
    } else {
      CallFile(vdb::kOpSetFileAtPointer, file_, {static_cast<DriverArg>(number)});
    }
    return Error();
  }

 private:
  FileDecl* file_;
  KeyDecl* key_;
  const ViewFilter* filter_;
  bool without_memos_;
  KeyRange range_;
  bool stopped_ = false;
};

uint32_t NextGeneration() {
  static uint32_t generation = 0;
  return ++generation;
}

// A sort entry: the length of the order values, the values, the record number.
std::string SortEntry(const std::string& values, uint32_t record_number) {
  std::string out;
  uint32_t n = static_cast<uint32_t>(values.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
  out += values;
  AppendBe32(out, record_number);
  return out;
}

std::string_view EntryValues(std::string_view entry) {
  if (entry.size() < 8) return {};
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(entry[i]);
  return n + 8 <= entry.size() ? entry.substr(4, n) : std::string_view();
}

uint32_t EntryRecord(std::string_view entry) {
  return entry.size() >= 8 ? Be32(entry, entry.size() - 4) : 0;
}

class SortReader final : public ViewReader {
 public:
  SortReader(FileDecl* file, std::vector<OrderItem> order)
      : file_(file), order_(std::move(order)), generation_(NextGeneration()) {}

  int Build(const ViewFilter* filter, size_t budget, size_t* runs) {
    const std::vector<OrderItem>& order = order_;
    ExternalSorter sorter(
        [&order](std::string_view a, std::string_view b) {
          return CompareOrderValues(EntryValues(a), EntryValues(b), order, order.size()) < 0;
        },
        budget);
    // The sort needs the fields only; the memos come with each record as it is delivered.
    BaseReader base(file_, nullptr, filter, /*without_memos=*/true);
    // Every record is read under one access (given up and taken again every few dozen
    // records, so that other stations' writers are not kept waiting by the whole scan).
    vdb::AccessBracket bracket(file_);
    if (int e = base.Start(); e != 0) return e;
    for (;;) {
      int e = base.Read(true);
      if (e == values::kMsgRecordNotAvailable) break;
      if (e != 0) return e;
      uint32_t number = static_cast<uint32_t>(CallFile(vdb::kOpGetPointer, file_));
      if (!sorter.Add(SortEntry(EncodeOrderValues(order_, order_.size()), number)))
        return SystemError();
    }
    *runs = sorter.RunsWritten();
    entries_ = sorter.Finish();
    if (!entries_) return SystemError();
    return Start();
  }

  int Start() override {
    next_ = entries_->Begin();
    previous_end_ = entries_->End();
    return 0;
  }

  int Read(bool forward) override {
    std::string entry;
    for (;;) {
      uint64_t at = 0, after = 0;
      if (forward) {
        if (next_ >= entries_->End()) return values::kMsgRecordNotAvailable;
        at = next_;
      } else {
        if (previous_end_ <= entries_->Begin()) return values::kMsgRecordNotAvailable;
        if (!entries_->Before(previous_end_, &at)) return SystemError();
      }
      if (!entries_->Read(at, &entry, &after)) return SystemError();
      // The record is read again by number; one deleted since the sort is passed over.
      int e = FetchByNumber(file_, EntryRecord(entry));
      if (forward) next_ = after;
      else previous_end_ = at;
      if (e == values::kMsgRecordNotFound) continue;
      if (e != 0) return e;
      current_ = at;
      current_record_ = EntryRecord(entry);
      next_ = after;
      previous_end_ = at;
      return 0;
    }
  }

  std::string Position() override {
    std::string out(1, 'S');
    AppendBe32(out, current_record_);
    AppendBe32(out, generation_);
    AppendLe64(out, current_);
    return out;
  }

  int SetAt(std::string_view position) override {
    uint32_t number = PositionRecordNumber(position);
    if (number == 0) return values::kMsgRecordNotFound;
    std::string entry;
    uint64_t after = 0;
    if (position.size() >= 17 && position[0] == 'S' && Be32(position, 5) == generation_) {
      uint64_t at = Le64(position, 9);
      if (entries_->Read(at, &entry, &after) && EntryRecord(entry) == number)
        return Place(at, after);
    }
    // A position from an earlier sort or another kind of reader: look the record up.
    for (uint64_t at = entries_->Begin(); at < entries_->End(); at = after) {
      if (!entries_->Read(at, &entry, &after)) return SystemError();
      if (EntryRecord(entry) == number) return Place(at, after);
    }
    return values::kMsgRecordNotFound;
  }

  int StartAtValues(std::string_view values, size_t count) override {
    auto compare = [&](std::string_view entry) {
      return CompareOrderValues(EntryValues(entry), values, order_, count);
    };
    // Forwards from the first entry not below the values, backwards from the last one
    // not above them.
    if (!entries_->Seek([&](std::string_view e) { return compare(e) < 0; }, &next_) ||
        !entries_->Seek([&](std::string_view e) { return compare(e) <= 0; }, &previous_end_))
      return SystemError();
    return 0;
  }

 private:
  int Place(uint64_t at, uint64_t after) {
    next_ = at;
    previous_end_ = after;
    return 0;
  }

  FileDecl* file_;
  std::vector<OrderItem> order_;
  uint32_t generation_;
  std::unique_ptr<SortedEntries> entries_;
  uint64_t next_ = 0;          // the entry the next forward read returns
  uint64_t previous_end_ = 0;  // the next backward read returns the entry before this
  uint64_t current_ = 0;
  uint32_t current_record_ = 0;
};

}  // namespace

bool ViewFilter::Passes() const {
  for (const auto& term : terms)
    if (!values::EvaluateBoolean(*term)) return false;
  return match == nullptr || match->Passes();
}

uint32_t PositionRecordNumber(std::string_view position) {
  return position.size() >= 5 ? Be32(position, 1) : 0;
}

std::unique_ptr<ViewReader> MakeBaseReader(FileDecl* file, KeyDecl* key, const ViewFilter* filter) {
  return std::make_unique<BaseReader>(file, key, filter);
}

std::unique_ptr<ViewReader> MakeSortReader(FileDecl* file, const ViewFilter* filter,
                                           const std::vector<OrderItem>& order,
                                           size_t memory_budget, int* error, size_t* runs) {
  auto reader = std::make_unique<SortReader>(file, order);
  *runs = 0;
  *error = reader->Build(filter, memory_budget, runs);
  if (*error != 0) return nullptr;
  return reader;
}

}  // namespace cantaro::access
