/*
 * Sorts byte strings by a caller's comparison within a memory budget and gives them back as a
 * sequence that can be read both ways and searched. Entries gather in memory until the budget is
 * passed, when they are sorted and written out as a run; Finish merges the runs into one file, or
 * sorts in memory if none was written. Callers step through either result with tokens: indexes for
 * the memory form, byte offsets for the file form. Finish uses up what was added, so it comes
 * once, after the last Add. File failures come back as false or null.
 */
#include "access/view_sort.h"

#include <algorithm>

#include "platform/file.h"

namespace cantaro::access {
namespace {

constexpr size_t kIoChunk = 64 * 1024;
constexpr size_t kEntryOverhead = 32;  // what an entry costs in memory beyond its bytes

// Least significant byte first: 300 becomes the bytes 2C 01 00 00.
void AppendLength(std::string& out, uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
}

uint32_t LengthAt(const char* p) {
  uint32_t n = 0;
  // The cast stops a byte of 80 hex or more from being sign-extended and spoiling the higher bits.
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(p[i]);
  return n;
}

// A temporary file without a name: it vanishes when closed, also when the process is
// killed, so a sort never leaves its runs behind.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  [[nodiscard]] bool Create() { return file_.OpenTemporary(); }
  platform::File& file() { return file_; }

 private:
  platform::File file_;
};

// Appends bytes to a file through a buffer.
class Writer {
 public:
  explicit Writer(platform::File& file) : file_(file) {}
  // The buffer takes the bytes whole and may outgrow kIoChunk before it is written. What is left
  // below that size reaches the file only through Flush, so whoever writes must end with one.
  [[nodiscard]] bool Put(std::string_view bytes) {
    buffer_.append(bytes);
    return buffer_.size() < kIoChunk || Flush();
  }
  [[nodiscard]] bool Flush() {
    if (buffer_.empty()) return true;
    if (!file_.WriteAt(offset_, buffer_.data(), buffer_.size())) return false;
    offset_ += buffer_.size();
    buffer_.clear();
    return true;
  }
  // Counts the buffered bytes too, so it is the file offset at which the next Put will land; the
  // merge relies on that for its sampled tokens.
  uint64_t Size() const { return offset_ + buffer_.size(); }

 private:
  platform::File& file_;
  std::string buffer_;
  uint64_t offset_ = 0;
};

// Reads length-framed entries from the start of a run file, through a buffer.
class RunReader {
 public:
  RunReader(platform::File& file, uint64_t size) : file_(file), size_(size) {}
  // The next entry; false at the end (`*failed` tells a read failure from the end).
  bool Next(std::string* entry, bool* failed) {
    char head[4];
    if (!Take(head, 4, failed)) return false;
    uint32_t n = LengthAt(head);
    // The inner bracket is what is buffered but not yet taken. With size_ 100, all of it buffered
    // and 4 bytes taken, 100 - (100 - 4) = 4 are consumed, so an entry may hold at most 96.
    // Checking first keeps a bad length from causing a huge resize.
    if (n > size_ - (offset_ - (buffer_.size() - at_))) {  // more than the run holds
      *failed = true;
      return false;
    }
    entry->resize(n);
    return Take(entry->data(), entry->size(), failed);
  }

 private:
  // Copies across buffer refills: for 100 bytes with 40 left in the buffer, it takes 40, refills,
  // then takes 60. At the end of the run it returns false and leaves *failed alone, so the caller
  // must have cleared that beforehand.
  bool Take(char* out, size_t n, bool* failed) {
    while (n > 0) {
      if (at_ == buffer_.size()) {
        if (offset_ >= size_) return false;
        buffer_.resize(std::min<uint64_t>(kIoChunk, size_ - offset_));
        int64_t got = file_.ReadAt(offset_, buffer_.data(), buffer_.size());
        if (got != static_cast<int64_t>(buffer_.size())) {
          *failed = true;
          return false;
        }
        offset_ += buffer_.size();
        at_ = 0;
      }
      size_t k = std::min(n, buffer_.size() - at_);
      std::copy_n(buffer_.data() + at_, k, out);
      at_ += k;
      out += k;
      n -= k;
    }
    return true;
  }

  platform::File& file_;
  uint64_t size_;
  uint64_t offset_ = 0;
  std::string buffer_;
  size_t at_ = 0;
};

class MemoryEntries final : public SortedEntries {
 public:
  explicit MemoryEntries(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  uint64_t End() const override { return entries_.size(); }
  uint64_t Count() const override { return entries_.size(); }
  bool Read(uint64_t token, std::string* entry, uint64_t* next) override {
    if (token >= entries_.size()) return false;
    *entry = entries_[token];
    *next = token + 1;
    return true;
  }
  bool Before(uint64_t token, uint64_t* previous) override {
    if (token == 0) return false;
    *previous = token - 1;
    return true;
  }
  // `below` must hold for a leading stretch of the entries and for none after it. If it holds for
  // all, the token is End().
  bool Seek(const std::function<bool(std::string_view)>& below, uint64_t* token) override {
    *token =
        static_cast<uint64_t>(std::partition_point(entries_.begin(), entries_.end(),
                                                   [&](const std::string& e) { return below(e); }) -
                              entries_.begin());
    return true;
  }

 private:
  std::vector<std::string> entries_;
};

// The merged result: entries framed as length, bytes, length.
class FileEntries final : public SortedEntries {
 public:
  FileEntries(std::unique_ptr<TempFile> file, uint64_t size, uint64_t count,
              std::vector<uint64_t> sparse)
      : file_(std::move(file)), size_(size), count_(count), sparse_(std::move(sparse)) {}
  // Binary search over the samples, then a scan between two of them. Samples before lo are below,
  // those from hi on are not. If samples 0 to 2 are below and 3 is not, lo ends at 3 and the scan
  // runs from sample 2, reaching sample 3 at the latest. Entry 0 is itself a sample, so with lo at
  // 0 the scan stops on the first entry.
  bool Seek(const std::function<bool(std::string_view)>& below, uint64_t* token) override {
    std::string entry;
    uint64_t next = 0;
    // The last sampled entry that is below, if any: the answer lies after it.
    size_t lo = 0, hi = sparse_.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (!Read(sparse_[mid], &entry, &next)) return false;
      if (below(entry)) lo = mid + 1;
      else hi = mid;
    }
    uint64_t at = lo == 0 ? Begin() : sparse_[lo - 1];
    for (; at < size_; at = next) {
      if (!Read(at, &entry, &next)) return false;
      if (!below(entry)) break;
    }
    *token = at;
    return true;
  }
  uint64_t End() const override { return size_; }
  uint64_t Count() const override { return count_; }
  bool Read(uint64_t token, std::string* entry, uint64_t* next) override {
    char head[4];
    // Even an empty entry takes 8 bytes, its two lengths, so End() is refused here.
    if (token + 8 > size_ || file_->file().ReadAt(token, head, 4) != 4) return false;
    uint32_t n = LengthAt(head);
    if (token + 8 + n > size_) return false;
    // The length is read again after the entry: a token that is not the start of an
    // entry (a damaged position string) is refused instead of read out of step.
    entry->resize(n + 4);
    if (file_->file().ReadAt(token + 4, entry->data(), n + 4) != n + 4) return false;
    if (LengthAt(entry->data() + n) != n) return false;
    entry->resize(n);
    *next = token + 8 + n;
    return true;
  }
  // Steps back by the length that closes the preceding entry. A 10-byte entry at 0 fills bytes 0
  // to 17; from token 18 the length is read at 14, and 18 - 8 - 10 gives 0.
  bool Before(uint64_t token, uint64_t* previous) override {
    char tail[4];
    if (token < 8 || token > size_ || file_->file().ReadAt(token - 4, tail, 4) != 4) return false;
    uint64_t n = LengthAt(tail);
    // Keeps the subtraction below from wrapping under zero.
    if (n + 8 > token) return false;
    *previous = token - 8 - n;
    return true;
  }

 private:
  std::unique_ptr<TempFile> file_;
  uint64_t size_;
  uint64_t count_;
  std::vector<uint64_t> sparse_;  // the token of every kSeekStride-th entry
};

}  // namespace

// One sorted stretch of the input, each entry framed by a leading length only, since runs are read
// just forwards.
struct ExternalSorter::Run {
  std::unique_ptr<TempFile> file;
  uint64_t size = 0;
};

ExternalSorter::ExternalSorter(EntryLess less, size_t memory_budget)
    : less_(std::move(less)), budget_(memory_budget) {}

// Defined here because destroying the runs needs the complete Run type.
ExternalSorter::~ExternalSorter() = default;

// The budget is tested after the entry is in, so memory can pass it by one entry. With a budget of
// 100, entries of 20 bytes count 52 each; the second makes 104 and both go out as a run.
bool ExternalSorter::Add(std::string entry) {
  held_bytes_ += entry.size() + kEntryOverhead;
  memory_.push_back(std::move(entry));
  if (held_bytes_ > budget_) return SpillRun();
  return true;
}

bool ExternalSorter::SpillRun() {
  std::stable_sort(memory_.begin(), memory_.end(), less_);
  auto run = std::make_unique<Run>();
  run->file = std::make_unique<TempFile>();
  if (!run->file->Create()) return false;
  Writer writer(run->file->file());
  std::string head;
  for (const std::string& e : memory_) {
    head.clear();
    AppendLength(head, static_cast<uint32_t>(e.size()));
    if (!writer.Put(head) || !writer.Put(e)) return false;
  }
  if (!writer.Flush()) return false;
  run->size = writer.Size();
  // Runs stay in order of arrival, which the merge needs to settle ties in favour of the earlier
  // entry.
  runs_.push_back(std::move(run));
  ++runs_written_;
  memory_.clear();
  memory_.shrink_to_fit();
  held_bytes_ = 0;
  return true;
}

std::unique_ptr<SortedEntries> ExternalSorter::Finish() {
  if (runs_.empty()) {
    std::stable_sort(memory_.begin(), memory_.end(), less_);
    return std::make_unique<MemoryEntries>(std::move(memory_));
  }
  // The last Add may have just spilled, leaving nothing to write.
  if (!memory_.empty() && !SpillRun()) return nullptr;
  std::vector<uint64_t> sparse;
  // Merges runs [first, last) into one file; `both_ends` frames for the final result.
  auto merge = [&](size_t first, size_t last, bool both_ends,
                   uint64_t* count) -> std::unique_ptr<Run> {
    auto out = std::make_unique<Run>();
    out->file = std::make_unique<TempFile>();
    if (!out->file->Create()) return nullptr;
    Writer writer(out->file->file());
    std::vector<RunReader> readers;
    std::vector<std::string> heads(last - first);
    std::vector<bool> live(last - first, false);
    for (size_t i = first; i < last; ++i)
      readers.emplace_back(runs_[i]->file->file(), runs_[i]->size);
    bool failed = false;
    for (size_t i = 0; i < readers.size(); ++i) live[i] = readers[i].Next(&heads[i], &failed);
    std::string frame;
    *count = 0;
    for (;;) {
      // A failed read also marks its run as not live. Without this test the merge would carry on
      // and silently lose the rest of that run.
      if (failed) return nullptr;
      // The smallest head; the earliest run wins ties, which keeps the sort stable.
      size_t best = readers.size();
      for (size_t i = 0; i < readers.size(); ++i)
        if (live[i] && (best == readers.size() || less_(heads[i], heads[best]))) best = i;
      if (best == readers.size()) break;
      // Taken before the frame is written, so the sample is the offset where this entry starts.
      if (both_ends && *count % kSeekStride == 0) sparse.push_back(writer.Size());
      frame.clear();
      AppendLength(frame, static_cast<uint32_t>(heads[best].size()));
      if (!writer.Put(frame) || !writer.Put(heads[best])) return nullptr;
      if (both_ends && !writer.Put(frame)) return nullptr;
      ++*count;
      live[best] = readers[best].Next(&heads[best], &failed);
    }
    if (!writer.Flush()) return nullptr;
    out->size = writer.Size();
    return out;
  };
  uint64_t count = 0;
  // Each pass merges neighbouring groups, so the results keep the order of arrival. One run more
  // than kMergeFanIn leaves two: a full group merged and the last run copied.
  while (runs_.size() > kMergeFanIn) {
    std::vector<std::unique_ptr<Run>> next;
    for (size_t first = 0; first < runs_.size(); first += kMergeFanIn) {
      size_t last = std::min(runs_.size(), first + kMergeFanIn);
      std::unique_ptr<Run> merged = merge(first, last, false, &count);
      if (!merged) return nullptr;
      next.push_back(std::move(merged));
    }
    // Replaced only after the whole pass, since merge reads runs_ by index; this also closes the
    // old runs' files.
    runs_ = std::move(next);
  }
  // Done even for a single run, because FileEntries needs the length at both ends and the samples.
  // Each merge restarts count, so this one's value is the total.
  std::unique_ptr<Run> final_run = merge(0, runs_.size(), true, &count);
  runs_.clear();
  if (!final_run) return nullptr;
  return std::make_unique<FileEntries>(std::move(final_run->file), final_run->size, count,
                                       std::move(sparse));
}

}  // namespace cantaro::access
