// A file layer for tests behind platform::File: it passes every call to the system and
// records, per file, each write, truncate and flush, so that the files can be rebuilt as a
// power cut at any instant would have left them; and it fails, shortens or interrupts the
// calls it is told to.
//
// What a power cut leaves: everything a flush of the file covered, plus any subset of the
// writes since, in 512-byte sectors, landed in any order, the last one possibly torn (only
// its first bytes new). A truncate since the last flush is kept or lost like a write.
// Files seen for the first time count as on disk as they are (they were made before the
// recording started); a file created meanwhile starts empty.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"

namespace cantaro::testing {

enum class IoOp { kRead, kWrite, kFlush, kTruncate };

class SimDisk final : public platform::FileIo {
 public:
  SimDisk();
  ~SimDisk() override;
  SimDisk(const SimDisk&) = delete;
  SimDisk& operator=(const SimDisk&) = delete;

  // --- Recording -----------------------------------------------------------------------
  struct Event {
    IoOp op;
    int file;         // index into Paths()
    uint64_t offset;  // of a write; the new length of a truncate
    std::string bytes;
  };
  const std::vector<Event>& Events() const { return events_; }
  size_t EventCount() const { return events_.size(); }
  const std::vector<std::string>& Paths() const { return paths_; }
  // Event indexes just after each flush (the instants where a cut tests a flush boundary).
  std::vector<size_t> FlushBoundaries() const;
  // Stops recording (calls still pass, faults still apply).
  void StopRecording() { recording_ = false; }

  // The files (by path) as a power cut after the first `instant` events leaves them.
  // `keep` is the chance that an unflushed sector is kept; `torn` whether the last sector
  // applied may be torn. The random choices come from `rng`.
  std::map<std::string, std::string> CutAt(size_t instant, std::mt19937& rng, double keep,
                                           bool torn) const;
  // Writes such a state over the files (a file whose state is absent is removed).
  static void Restore(const std::map<std::string, std::string>& state);

  // --- Faults ---------------------------------------------------------------------------
  // The `nth` call of `op` (counted from 1 since the last Reset, over all files, or over
  // the file whose path ends with `file` when one is given) fails with `error` (EIO,
  // ENOSPC); with `sticky`, every later one fails too.
  void FailAt(IoOp op, int64_t nth, int error, bool sticky = false, std::string file = {});
  // After a flush fault every write to that file fails with EIO too (its disk went away).
  void SetDiskGoneAfterFlushFault(bool gone) { disk_gone_after_flush_fault_ = gone; }
  // Every read and write is cut short at random and every call interrupted (EINTR) at
  // random before it runs, from a generator seeded with `seed`.
  void SetFlaky(uint32_t seed);
  // What a failed flush does to the pages it could not write: lost (the file goes back to
  // what was last flushed, the default) or kept (written later after all).
  void SetFailedFlushKeepsPages(bool keeps) { failed_flush_keeps_ = keeps; }
  // Clears faults and call counts (the recording stays).
  void ResetFaults();
  int64_t Calls(IoOp op) const { return calls_[static_cast<int>(op)]; }
  int64_t FaultsInjected() const { return faults_injected_; }

  // FileIo.
  void Opened(int fd, const std::string& path) override;
  void Closed(int fd) override;
  ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) override;
  ssize_t Pwritev(int fd, const iovec* buffers, int count, off_t offset) override;
  int Fdatasync(int fd) override;
  int Ftruncate(int fd, off_t length) override;

 private:
  // -1 with errno set when the call is to fail (or be interrupted); 0 to go ahead.
  int Inject(IoOp op, int fd);
  int FileOf(int fd) const;

  bool recording_ = true;
  std::vector<std::string> paths_;
  std::vector<std::string> initial_;
  std::map<int, int> open_;  // descriptor -> file
  std::vector<Event> events_;
  int64_t calls_[4] = {};
  struct Fault {
    IoOp op;
    int64_t nth;
    int error;
    bool sticky;
    std::string file;
    int64_t seen = 0;
  };
  std::vector<Fault> faults_;
  bool flaky_ = false;
  bool failed_flush_keeps_ = false;
  bool disk_gone_after_flush_fault_ = false;
  std::vector<int> gone_;  // files whose disk went away
  std::mt19937 flaky_rng_;
  int64_t faults_injected_ = 0;
};

}  // namespace cantaro::testing
