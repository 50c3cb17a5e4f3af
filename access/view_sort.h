// The sort stage's storage: sorting entries (byte strings) in bounded memory.
//
// Entries are gathered in memory until their size passes the memory budget; then they
// are sorted and written as a run to a temporary file. At the end the runs are merged, at
// most kMergeFanIn at a time (further passes while more remain), into one sorted file
// whose entries are framed by their length on both sides, so that it can be walked in
// either direction without an index in memory. When everything fit in memory no file is
// written at all. Temporary files are deleted when their owner goes.
//
// Equal entries keep the order in which they were added (stable), across runs as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::access {

// True when entry a sorts before entry b.
using EntryLess = std::function<bool(std::string_view a, std::string_view b)>;

inline constexpr size_t kMergeFanIn = 16;

// The sorted entries. A token names an entry's place: Begin() is the first entry's, End()
// the place after the last; tokens are only got from these functions.
class SortedEntries {
 public:
  virtual ~SortedEntries() = default;
  uint64_t Begin() const { return 0; }
  virtual uint64_t End() const = 0;
  virtual uint64_t Count() const = 0;
  // Reads the entry at `token` (before End()) and the token after it; false on a read
  // failure (platform::LastError says why).
  [[nodiscard]] virtual bool Read(uint64_t token, std::string* entry, uint64_t* next) = 0;
  // The token of the entry before `token` (after Begin()).
  [[nodiscard]] virtual bool Before(uint64_t token, uint64_t* previous) = 0;
  // The token of the first entry for which `below` is false (End() when there is none);
  // `below` must be true for a leading part of the entries and false for the rest. False
  // on a read failure. A binary search over every kSeekStride-th entry, then a scan.
  [[nodiscard]] virtual bool Seek(const std::function<bool(std::string_view)>& below,
                                  uint64_t* token) = 0;
};

inline constexpr uint64_t kSeekStride = 256;

class ExternalSorter {
 public:
  // `memory_budget`: bytes of entries held in memory at a time (at least one entry is).
  ExternalSorter(EntryLess less, size_t memory_budget);
  ~ExternalSorter();
  ExternalSorter(const ExternalSorter&) = delete;
  ExternalSorter& operator=(const ExternalSorter&) = delete;

  // Adds an entry; false when a run could not be written (platform::LastError says why).
  [[nodiscard]] bool Add(std::string entry);
  // The sorted entries; nullptr when a file could not be written or read. The sorter is
  // spent afterwards.
  std::unique_ptr<SortedEntries> Finish();
  // The number of runs written to disk so far (0 while everything fits in memory).
  size_t RunsWritten() const { return runs_written_; }

 private:
  struct Run;
  [[nodiscard]] bool SpillRun();

  EntryLess less_;
  size_t budget_;
  size_t held_bytes_ = 0;
  std::vector<std::string> memory_;  // in the order added until sorted (stably)
  std::vector<std::unique_ptr<Run>> runs_;
  size_t runs_written_ = 0;
};

}  // namespace cantaro::access
