// Where a command's output goes, and the progress line of long commands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace cantaro::tools {

// Standard output, or a file written under a temporary name in the same folder and
// renamed to its own name only when complete (Commit), so that a failed or interrupted
// command never leaves a partial file in its place. Writes are buffered; every failure
// (a full disk, /dev/full, a closed pipe) is kept and reported by Commit.
class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Standard output when `path` is empty. False with `error` when the temporary file
  // cannot be made.
  bool Open(const std::string& path, std::string* error);
  void Write(std::string_view bytes);
  // Room for `n` bytes at the end of what is written, valid until the next call: the
  // caller writes at most `n` bytes there and hands the end of what it wrote to Advance.
  // (Text is made in place instead of in a string of its own first.)
  char* Room(size_t n);
  void Advance(char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }
  // Flushes (and for a file: syncs, closes and renames it). False with `error` when any
  // write failed; the temporary file is then removed.
  bool Commit(std::string* error);

 private:
  std::FILE* file_ = nullptr;
  std::string path_, temp_;
  bool direct_ = false;  // written in place: a device or a pipe, never renamed over
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0, capacity_ = 0;
  int error_ = 0;  // the first errno of a failed write
  void Flush();
};

// Flushes standard output; false with `error` when anything written to it was lost.
bool FlushStandardOutput(std::string* error);

// A progress line on standard error ("export: 12000 rows, 45%, 30000 rows/s"), redrawn a
// few times a second, only when standard error is a terminal and --quiet was not given.
class Progress {
 public:
  // `what` names the work and `unit` what is counted; `total` 0 when unknown.
  Progress(std::string what, std::string unit, uint64_t total);
  ~Progress();
  void Update(uint64_t done) { Update(done, done, total_); }
  // `done` counted, with the share of the work done given apart (bytes of a CSV read).
  void Update(uint64_t done, uint64_t part, uint64_t whole);
  void SetTotal(uint64_t total) { total_ = total; }
  // Clears the line.
  void Finish();

 private:
  bool shown_ = false, enabled_ = false;
  std::string what_, unit_;
  uint64_t total_ = 0, done_ = 0;
  uint64_t start_ms_ = 0, last_ms_ = 0;
};

// Removes the temporary output file, if any (the fatal stop calls it).
void RemoveTemporaryOutput();

}  // namespace cantaro::tools
