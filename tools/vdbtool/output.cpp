/*
 * Collects a command's output in a buffer and passes it to standard output, a device or a
 * temporary file that takes its final name at the end. Open chooses the target, Write or the pair
 * Room and Advance fill the buffer, and Commit settles the result; write errors stay in error_
 * until then. The name of the temporary file is also kept process-wide, so the fatal stop can
 * remove it without the Output object. Progress draws a separate status line on standard error.
 */
#include "tools/vdbtool/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/path.h"
#include "tools/vdbtool/command.h"

namespace cantaro::tools {
namespace {

// The smallest buffer Room allocates, 65536 bytes, and the fill at which Write flushes.
constexpr size_t kBufferSize = 1 << 16;

// Holds a single name, set by Open and cleared once the file is renamed or removed, so it serves
// one temporary output at a time.
std::string& TemporaryName() {
  static std::string name;
  return name;
}

// The steady clock does not jump when the system time is set, so differences between two readings
// cannot go negative.
uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

void RemoveTemporaryOutput() {
  if (!TemporaryName().empty()) ::unlink(TemporaryName().c_str());
  TemporaryName().clear();
}

Output::~Output() {
  if (file_ && file_ != stdout) std::fclose(file_);
  // temp_ is still set only when Commit did not succeed or was not called; after a successful
  // rename there is nothing to remove.
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    TemporaryName().clear();
  }
}

bool Output::Open(const std::string& path, std::string* error) {
  if (path.empty()) {
    file_ = stdout;
    return true;
  }
  path_ = path;
  // A device or a pipe (/dev/stdout, a FIFO, /dev/full) is written in place: renaming a
  // finished file over it would replace the device instead of writing to it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    direct_ = true;
    return true;
  }
  std::string dir = platform::DirectoryPart(path);
  // The file is made in the target's folder because rename cannot cross file systems. "list.csv"
  // becomes "./.list.csv.XXXXXX", with the X's replaced by mkstemp.
  std::string pattern =
      (dir.empty() ? std::string(".") : dir) + "/." + platform::FileNamePart(path) + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *error = "cannot write in the folder of " + path + ": " + std::strerror(errno);
    return false;
  }
  ::fchmod(
      fd, 0666 & ~[] {
        // The mask can be read only by setting it, so it is put back at once. mkstemp creates the
        // file for its owner alone; with a mask of 022 the mode becomes 0666 & ~022 = 0644, as for
        // an ordinary new file.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(pattern.c_str());
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  temp_ = pattern;
  TemporaryName() = temp_;
  return true;
}

void Output::Flush() {
  if (used_ == 0) return;
  // After the first failure nothing more is written, but the buffer is still emptied, so callers
  // can go on until Commit reports the error.
  if (error_ == 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_)
    error_ = errno ? errno : EIO;
  used_ = 0;
}

char* Output::Room(size_t n) {
  // With 65000 of 65536 bytes used, a request for 1000 flushes and reuses the buffer; one for
  // 100000 also replaces it. Flushing first means the old bytes need no copying.
  if (capacity_ - used_ < n) {
    Flush();
    if (capacity_ < n) {
      capacity_ = std::max(n, kBufferSize);
      buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
  }
  return buffer_.get() + used_;
}

void Output::Write(std::string_view bytes) {
  char* at = Room(bytes.size());
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  Advance(at + bytes.size());
  if (used_ >= kBufferSize) Flush();
}

bool Output::Commit(std::string* error) {
  Flush();
  if (error_ == 0 && std::fflush(file_) != 0) error_ = errno ? errno : EIO;
  if (file_ != stdout && direct_) {
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
    file_ = nullptr;
  } else if (file_ != stdout) {
    // The data is synced before the rename, so that the final name is not given to a file whose
    // contents have yet to reach the disk.
    if (error_ == 0 && ::fsync(::fileno(file_)) != 0) error_ = errno;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
    file_ = nullptr;
    if (error_ == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) error_ = errno;
    if (error_ == 0) {
      temp_.clear();
      TemporaryName().clear();
    }
  }
  if (error_ != 0) {
    *error = std::string("writing ") + (path_.empty() ? "the output" : path_) +
             " failed: " + std::strerror(error_);
    return false;
  }
  return true;
}

bool FlushStandardOutput(std::string* error) {
  errno = 0;
  // ferror also catches a write that failed earlier, which a final flush with nothing left to
  // write would not report.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    *error = std::string("writing the output failed: ") + std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

Progress::Progress(std::string what, std::string unit, uint64_t total)
    : what_(std::move(what)), unit_(std::move(unit)), total_(total) {
  enabled_ = !Options().quiet && ::isatty(STDERR_FILENO);
  start_ms_ = last_ms_ = NowMs();
}

Progress::~Progress() { Finish(); }

void Progress::Update(uint64_t done, uint64_t part, uint64_t whole) {
  done_ = done;
  if (!enabled_) return;
  uint64_t now = NowMs();
  // At most five redraws a second, and none in the first 200 ms, so a short command shows no line.
  if (now - last_ms_ < 200) return;
  last_ms_ = now;
  double seconds = static_cast<double>(now - start_ms_) / 1000.0;
  char line[160];
  int n = std::snprintf(line, sizeof line, "\r%s: %llu %s", what_.c_str(),
                        static_cast<unsigned long long>(done), unit_.c_str());
  // snprintf returns the length it wanted, which can exceed the buffer; the next piece is added
  // only while the line still fits.
  if (whole > 0 && n > 0 && static_cast<size_t>(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - n, ", %d%%",
                       static_cast<int>(std::min<uint64_t>(part, whole) * 100 / whole));
  if (seconds > 0 && n > 0 && static_cast<size_t>(n) < sizeof line)
    std::snprintf(line + n, sizeof line - n, ", %.0f %s/s   ", static_cast<double>(done) / seconds,
                  unit_.c_str());
  std::fputs(line, stderr);
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Finish() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace cantaro::tools
