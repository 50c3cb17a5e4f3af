/*
 * Keeps one ordered list of events for all files and replays it to rebuild their contents. Opened
 * gives each path an index and its starting contents, and that index ties together the open
 * descriptors, the events and the files whose disk is gone. Every read, write, truncate and flush
 * first asks Inject whether to fail; a write, truncate or flush that succeeds is then recorded.
 * CutAt folds a prefix of the events over the starting contents, and Fdatasync uses the same
 * replay to undo what a failed flush lost. Calls on a descriptor that Opened never saw still pass,
 * but are not recorded.
 */
#include "tests/powerloss/sim_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cantaro::testing {
namespace {

constexpr uint64_t kSector = 512;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(std::string& file, uint64_t offset, std::string_view bytes) {
  // A write past the end first fills the gap with zeros, as a hole in a real file reads: 2 bytes
  // put at 6 in a 3-byte file give 8 bytes, 3 to 5 zero. Without it replace would throw on an
  // offset past the end.
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
  file.replace(offset, bytes.size(), bytes);
}

}  // namespace

SimDisk::SimDisk() { platform::SetFileIoForTesting(this); }

// Clears the hook instead of putting back an earlier layer, so the lifetimes of two SimDisk
// objects must not overlap.
SimDisk::~SimDisk() { platform::SetFileIoForTesting(nullptr); }

std::vector<size_t> SimDisk::FlushBoundaries() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < events_.size(); ++i)
    if (events_[i].op == IoOp::kFlush) out.push_back(i + 1);
  return out;
}

std::map<std::string, std::string> SimDisk::CutAt(size_t instant, std::mt19937& rng, double keep,
                                                  bool torn) const {
  // A piece that may reach the disk: a sector of a write, or a truncate.
  struct Piece {
    IoOp op;
    uint64_t offset;
    // A view into an event's bytes, valid because nothing is added to events_ while CutAt runs.
    std::string_view bytes;
  };
  std::vector<std::string> durable = initial_;
  std::vector<std::vector<Piece>> pending(paths_.size());
  instant = std::min(instant, events_.size());
  for (size_t i = 0; i < instant; ++i) {
    const Event& e = events_[i];
    auto& p = pending[static_cast<size_t>(e.file)];
    if (e.op == IoOp::kFlush) {
      // Applied in recorded order, so a truncate between two writes takes effect at its own place.
      for (const Piece& piece : p) {
        if (piece.op == IoOp::kTruncate) {
          durable[static_cast<size_t>(e.file)].resize(piece.offset, '\0');
        } else {
          Put(durable[static_cast<size_t>(e.file)], piece.offset, piece.bytes);
        }
      }
      p.clear();
    } else if (e.op == IoOp::kTruncate) {
      p.push_back({IoOp::kTruncate, e.offset, {}});
    } else {
      std::string_view bytes = e.bytes;
      uint64_t at = e.offset;
      while (!bytes.empty()) {
        // Pieces end at sector boundaries of the file, not of the write: 600 bytes at offset 500
        // become 12, 512 and 76 bytes.
        const uint64_t n = std::min<uint64_t>(bytes.size(), kSector - at % kSector);
        p.push_back({IoOp::kWrite, at, bytes.substr(0, n)});
        bytes.remove_prefix(n);
        at += n;
      }
    }
  }
  std::map<std::string, std::string> state;
  std::bernoulli_distribution kept(keep);
  for (size_t f = 0; f < paths_.size(); ++f) {
    std::vector<Piece> chosen;
    for (const Piece& piece : pending[f])
      if (kept(rng)) chosen.push_back(piece);
    // Where pieces overlap, or a truncate meets a write, the result depends on this order, so an
    // older write may win over a newer one.
    std::shuffle(chosen.begin(), chosen.end(), rng);
    std::string file = durable[f];
    // The piece that may be torn is the last in shuffled order, not the last written; if that is a
    // truncate, nothing is torn.
    for (size_t i = 0; i < chosen.size(); ++i) {
      const Piece& piece = chosen[i];
      if (piece.op == IoOp::kTruncate) {
        file.resize(piece.offset, '\0');
        continue;
      }
      std::string_view bytes = piece.bytes;
      // The last sector may be torn: only its first bytes arrived.
      if (torn && i + 1 == chosen.size() && bytes.size() > 1)
        bytes = bytes.substr(0, std::uniform_int_distribution<size_t>(1, bytes.size() - 1)(rng));
      Put(file, piece.offset, bytes);
    }
    state[paths_[f]] = std::move(file);
  }
  return state;
}

void SimDisk::Restore(const std::map<std::string, std::string>& state) {
  for (const auto& [path, bytes] : state) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
}

void SimDisk::FailAt(IoOp op, int64_t nth, int error, bool sticky, std::string file) {
  // The seen counter of a new fault starts at 0, so nth counts matching calls made after this one.
  faults_.push_back({op, nth, error, sticky, std::move(file)});
}

void SimDisk::SetFlaky(uint32_t seed) {
  flaky_ = true;
  flaky_rng_.seed(seed);
}

void SimDisk::ResetFaults() {
  // The two settings for flush faults and the FaultsInjected total are left as they are.
  faults_.clear();
  gone_.clear();
  flaky_ = false;
  for (int64_t& c : calls_) c = 0;
}

void SimDisk::Opened(int fd, const std::string& path) {
  // Different spellings of one path must share an index, or their events would be replayed as
  // separate files.
  std::string canonical = std::filesystem::weakly_canonical(path).string();
  auto known = std::find(paths_.begin(), paths_.end(), canonical);
  int file = static_cast<int>(known - paths_.begin());
  if (known == paths_.end()) {
    paths_.push_back(canonical);
    // What stands there now was made before the recording (a file created just now is
    // empty either way).
    initial_.push_back(ReadWhole(canonical));
  }
  open_[fd] = file;
}

void SimDisk::Closed(int fd) { open_.erase(fd); }

int SimDisk::FileOf(int fd) const {
  auto it = open_.find(fd);
  return it == open_.end() ? -1 : it->second;
}

int SimDisk::Inject(IoOp op, int fd) {
  if (flaky_ && std::uniform_int_distribution<int>(0, 3)(flaky_rng_) == 0) {
    errno = EINTR;  // not counted: the call did not happen
    return -1;
  }
  ++calls_[static_cast<int>(op)];
  const int file = FileOf(fd);
  if (op == IoOp::kWrite && file >= 0 &&
      std::find(gone_.begin(), gone_.end(), file) != gone_.end()) {
    ++faults_injected_;
    errno = EIO;
    return -1;
  }
  // The first fault that fires ends the loop, so faults after it in the list do not count this
  // call.
  for (Fault& f : faults_) {
    if (f.op != op) continue;
    if (!f.file.empty()) {
      // A call on an unknown descriptor has an empty path here, so it never matches a fault that
      // names a file.
      const std::string& path = file >= 0 ? paths_[static_cast<size_t>(file)] : std::string();
      if (path.size() < f.file.size() ||
          path.compare(path.size() - f.file.size(), f.file.size(), f.file) != 0)
        continue;
    }
    const int64_t n = ++f.seen;
    if (n == f.nth || (f.sticky && n > f.nth)) {
      ++faults_injected_;
      if (op == IoOp::kFlush && disk_gone_after_flush_fault_ && file >= 0) gone_.push_back(file);
      errno = f.error;
      return -1;
    }
  }
  return 0;
}

ssize_t SimDisk::Pread(int fd, void* buffer, size_t size, off_t offset) {
  if (Inject(IoOp::kRead, fd) != 0) return -1;
  // At least one byte is asked for, because a read of 0 would look like the end of the file.
  if (flaky_ && size > 1) size = std::uniform_int_distribution<size_t>(1, size)(flaky_rng_);
  return ::pread(fd, buffer, size, offset);
}

ssize_t SimDisk::Pwritev(int fd, const iovec* buffers, int count, off_t offset) {
  if (Inject(IoOp::kWrite, fd) != 0) return -1;
  std::vector<iovec> list(buffers, buffers + count);
  size_t total = 0;
  for (const iovec& b : list) total += b.iov_len;
  if (flaky_ && total > 1) {
    // A short write: only the first bytes go.
    size_t allowed = std::uniform_int_distribution<size_t>(1, total)(flaky_rng_);
    // Hands the allowance out from the front: 5 bytes over buffers of 4 and 3 leave 4 and 1.
    for (iovec& b : list) {
      b.iov_len = std::min(b.iov_len, allowed);
      allowed -= b.iov_len;
    }
    while (!list.empty() && list.back().iov_len == 0) list.pop_back();
  }
  ssize_t n = ::pwritev(fd, list.data(), static_cast<int>(list.size()), offset);
  int file = FileOf(fd);
  if (n > 0 && file >= 0 && recording_) {
    Event e{IoOp::kWrite, file, static_cast<uint64_t>(offset), {}};
    // Records the n bytes the system took, which may be fewer than were asked for.
    size_t left = static_cast<size_t>(n);
    for (const iovec& b : list) {
      const size_t take = std::min(left, b.iov_len);
      e.bytes.append(static_cast<const char*>(b.iov_base), take);
      left -= take;
    }
    events_.push_back(std::move(e));
  }
  return n;
}

int SimDisk::Fdatasync(int fd) {
  if (Inject(IoOp::kFlush, fd) != 0) {
    // A failed flush: the system may drop the pages it could not write, and a later flush
    // then succeeds. The file goes back to what was last flushed, for reads too.
    int file = FileOf(fd);
    if (errno != EINTR && file >= 0 && recording_ && !failed_flush_keeps_) {
      // The repair calls below may change errno, and the caller must see the injected error.
      const int error = errno;
      std::mt19937 none;
      // With a keep chance of 0 no unflushed piece survives, so the generator's state has no
      // effect.
      std::string durable = CutAt(events_.size(), none, 0.0, false)[paths_[file]];
      (void)!::pwrite(fd, durable.data(), durable.size(), 0);
      (void)!::ftruncate(fd, static_cast<off_t>(durable.size()));
      // Replay still meets the lost writes before these three events, so the durable bytes are
      // written over them, the length is cut back and a flush seals the result. Otherwise a later
      // flush would bring the lost writes back.
      events_.push_back({IoOp::kWrite, file, 0, durable});
      events_.push_back({IoOp::kTruncate, file, durable.size(), {}});
      events_.push_back({IoOp::kFlush, file, 0, {}});
      errno = error;
    }
    return -1;
  }
  // Nothing needs to reach the real disk: the recording is the disk that matters here.
  int file = FileOf(fd);
  if (file >= 0 && recording_) events_.push_back({IoOp::kFlush, file, 0, {}});
  return 0;
}

int SimDisk::Ftruncate(int fd, off_t length) {
  if (Inject(IoOp::kTruncate, fd) != 0) return -1;
  int r = ::ftruncate(fd, length);
  int file = FileOf(fd);
  if (r == 0 && file >= 0 && recording_)
    events_.push_back({IoOp::kTruncate, file, static_cast<uint64_t>(length), {}});
  return r;
}

}  // namespace cantaro::testing
