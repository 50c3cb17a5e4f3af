#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/thread.h"

namespace cantaro::platform {
namespace {

// Share-mode emulation.
//
// Four marker bytes from kShareLockBase stand for what an opener does and denies:
//
//   kShareLockBase + 0   the opener reads          kShareLockBase + 2   it denies reading
//   kShareLockBase + 1   the opener writes         kShareLockBase + 3   it denies writing
//
// Every opener holds a shared (read) OFD lock on each byte that applies to it. Shared
// locks never conflict with each other, so the markers of many openers coexist, and a
// read-only descriptor can take them (it could not take a write lock). Conflicts are found
// with F_OFD_GETLK, which reports locks of *other* open file descriptions only:
//
//   an opener that reads conflicts with any other holder of "denies reading",
//   one that writes with any holder of "denies writing",
//   one that denies reading with any holder of "reads", and
//   one that denies writing with any holder of "writes".
//
// The protocol is: set every marker first, then test the bytes above, and on a conflict
// remove the markers again and report a sharing violation. Because each opener's markers
// are in place before it tests, of two racing openers that conflict at least one sees the
// other: both can never be admitted. Both may see each other and back out; an opener that
// backs out therefore retries a few times after a short random pause, so that a mere race
// is not reported as a conflict, while a real one is refused after a few milliseconds.
constexpr uint64_t kMarkReads = 0;
constexpr uint64_t kMarkWrites = 1;
constexpr uint64_t kMarkDeniesRead = 2;
constexpr uint64_t kMarkDeniesWrite = 3;
constexpr uint64_t kShareLockBytes = 4;
constexpr int kShareAttempts = 4;

std::atomic<int64_t> write_limit{-1};

// The test layer, when one is installed (SetFileIoForTesting); the system otherwise.
FileIo* test_io = nullptr;

ssize_t SysPread(int fd, void* buffer, size_t size, off_t offset) {
  return test_io ? test_io->Pread(fd, buffer, size, offset) : ::pread(fd, buffer, size, offset);
}
ssize_t SysPwritev(int fd, const iovec* buffers, int count, off_t offset) {
  return test_io ? test_io->Pwritev(fd, buffers, count, offset)
                 : ::pwritev(fd, buffers, count, offset);
}
int SysFdatasync(int fd) { return test_io ? test_io->Fdatasync(fd) : ::fdatasync(fd); }
int SysFtruncate(int fd, off_t length) {
  return test_io ? test_io->Ftruncate(fd, length) : ::ftruncate(fd, length);
}
void SysOpened(int fd, const std::string& path) {
  if (test_io) test_io->Opened(fd, path);
}

struct ShareNeeds {
  bool reads = false, writes = false, denies_read = false, denies_write = false;
};

ShareNeeds NeedsOf(unsigned mode) {
  ShareNeeds needs;
  unsigned access = mode & kAccessMask;
  needs.reads = access != kAccessWrite;
  needs.writes = access != kAccessRead;
  switch (mode & kShareMask) {
    case kShareDenyAll: needs.denies_read = needs.denies_write = true; break;
    case kShareDenyWrite: needs.denies_write = true; break;
    case kShareDenyRead: needs.denies_read = true; break;
    default:  // compatibility and deny none
      break;
  }
  return needs;
}

bool RangeIsValid(uint64_t offset, uint64_t length) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  return length > 0 && offset <= kMax && length <= kMax - offset;
}

bool OverlapsShareArea(uint64_t offset, uint64_t length) {
  return offset < kShareLockBase + kShareLockBytes && offset + length > kShareLockBase;
}

int SetOfdLock(int fd, short type, uint64_t offset, uint64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// 1 when another open file description holds a lock that conflicts with a write lock on
// the range, 0 when none does, -1 with errno set on failure.
int OtherHoldsLock(int fd, uint64_t offset, uint64_t length) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return -1;
  return lock.l_type == F_UNLCK ? 0 : 1;
}

// Reports 3 rather than 2 when the directory that should hold `path` is missing.
int NotFoundError(const std::string& path) {
  std::string dir = DirectoryPart(path);
  if (dir.empty()) return kErrFileNotFound;
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  return kErrFileNotFound;
}

int ErrorForPath(int errno_value, const std::string& path) {
  if (errno_value == ENOENT) return NotFoundError(path);
  return ErrorFromErrno(errno_value);
}

bool Fail(int error) {
  SetLastError(error);
  return false;
}

}  // namespace

File::File(File&& other) noexcept
    : fd_(other.fd_),
      mode_(other.mode_),
      descriptor_reads_(other.descriptor_reads_),
      descriptor_writes_(other.descriptor_writes_),
      path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    mode_ = other.mode_;
    descriptor_reads_ = other.descriptor_reads_;
    descriptor_writes_ = other.descriptor_writes_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

void SetFileIoForTesting(FileIo* io) { test_io = io; }

void File::Close() {
  if (fd_ >= 0) {
    if (test_io) test_io->Closed(fd_);
    ::close(fd_);  // releases every OFD lock of this description
    fd_ = -1;
  }
}

bool File::Open(const std::string& path, unsigned mode) {
  Close();
  unsigned access = mode & kAccessMask;
  if ((mode & ~(kAccessMask | kShareMask | kOpenCreate)) != 0 || !IsValidPath(path)) {
    return Fail(kErrInvalidParameter);
  }
  if (access == 3 || (mode & kShareMask) > kShareDenyNone) return Fail(kErrInvalidAccess);
  const int flags = O_CLOEXEC;
  // The descriptor is opened for reading and writing whatever the access, when the
  // permissions allow: share markers are shared locks (which need a readable descriptor)
  // and exclusive byte-range locks are write locks (which need a writable one), while on
  // the desktop a File of any access can take both. ReadAt, WriteAt and SetLength enforce
  // the access asked for. Where the permissions or the file system refuse writing, a
  // read File falls back to a read-only descriptor and a write File to a write-only one.
  //
  // A missing file is created exclusively (O_EXCL, which also refuses a symbolic link in
  // its place): a dangling link is never followed to create a file where it points. A
  // file that appears between the two calls is opened as it stands.
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), flags | O_RDWR, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
      if (access == kAccessRead) fd = ::open(path.c_str(), flags | O_RDONLY, 0666);
      if (access == kAccessWrite && errno == EACCES) {
        fd = ::open(path.c_str(), flags | O_WRONLY, 0666);
      }
    }
    if (fd >= 0 || errno != ENOENT || !(mode & kOpenCreate)) break;
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  // Still missing after an exclusive create found a name in place: a dangling link.
  if (fd < 0 && errno == EEXIST) return Fail(kErrAccessDenied);
  if (fd < 0) return Fail(ErrorForPath(errno, path));
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(kErrAccessDenied);
  }
  fd_ = fd;
  mode_ = mode;
  SysOpened(fd, path);
  const int descriptor_mode = fcntl(fd, F_GETFL) & O_ACCMODE;
  descriptor_reads_ = descriptor_mode != O_WRONLY;
  descriptor_writes_ = descriptor_mode != O_RDONLY;
  path_ = path;
  if (!TakeShareLocks()) {
    int error = LastError();
    Close();
    return Fail(error);
  }
  SetLastError(kErrNone);
  return true;
}

bool File::CreateExclusive(const std::string& path) {
  Close();
  if (!IsValidPath(path)) return Fail(kErrInvalidParameter);
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(ErrorForPath(errno, path));
  fd_ = fd;
  mode_ = kAccessReadWrite | kShareDenyNone;
  descriptor_reads_ = descriptor_writes_ = true;
  path_ = path;
  SysOpened(fd, path);
  if (!TakeShareLocks()) {
    int error = LastError();
    Close();
    return Fail(error);
  }
  return true;
}

bool File::OpenTemporary() {
  Close();
  const std::string dir = TempDirectory();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a unique name, unlinked at once.
    std::string pattern = dir + "/.cantaro-tmp-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) return Fail(errno == ENOENT ? kErrPathNotFound : ErrorFromErrno(errno));
  fd_ = fd;
  mode_ = kAccessReadWrite | kShareDenyAll;
  descriptor_reads_ = descriptor_writes_ = true;
  path_ = dir;
  SysOpened(fd, dir);
  return true;
}

bool File::TakeShareLocks() {
  ShareNeeds needs = NeedsOf(mode_);
  // A descriptor that cannot read (write-only by permission) marks with write locks; such
  // openers then also exclude each other, which errs on the safe side.
  bool can_read = descriptor_reads_;
  short marker = can_read ? F_RDLCK : F_WRLCK;
  const std::pair<bool, uint64_t> marks[] = {{needs.reads, kMarkReads},
                                             {needs.writes, kMarkWrites},
                                             {needs.denies_read, kMarkDeniesRead},
                                             {needs.denies_write, kMarkDeniesWrite}};
  const std::pair<bool, uint64_t> tests[] = {{needs.reads, kMarkDeniesRead},
                                             {needs.writes, kMarkDeniesWrite},
                                             {needs.denies_read, kMarkReads},
                                             {needs.denies_write, kMarkWrites}};
  thread_local std::minstd_rand pause_source{std::random_device{}()};
  for (int attempt = 0; attempt < kShareAttempts; ++attempt) {
    bool conflict = false;
    for (const auto& [wanted, byte] : marks) {
      if (!wanted) continue;
      int err = SetOfdLock(fd_, marker, kShareLockBase + byte, 1);
      if (err == EAGAIN || err == EACCES) {
        conflict = true;  // only write-lock markers can collide here
        break;
      }
      if (err != 0) return Fail(ErrorFromErrno(err));
    }
    for (const auto& [wanted, byte] : tests) {
      if (conflict) break;
      if (!wanted) continue;
      int held = OtherHoldsLock(fd_, kShareLockBase + byte, 1);
      if (held < 0) return Fail(ErrorFromErrno(errno));
      conflict = held == 1;
    }
    if (!conflict) return true;
    SetOfdLock(fd_, F_UNLCK, kShareLockBase, kShareLockBytes);
    if (attempt + 1 < kShareAttempts) SleepMs(1 + pause_source() % 3);
  }
  return Fail(kErrSharingViolation);
}

int64_t File::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (fd_ < 0) return Fail(kErrInvalidHandle), -1;
  if ((mode_ & kAccessMask) == kAccessWrite) return Fail(kErrAccessDenied), -1;
  if (!RangeIsValid(offset, size == 0 ? 1 : size)) return Fail(kErrInvalidParameter), -1;
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = SysPread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrReadFault : ErrorFromErrno(errno)), -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// The bytes of `size` that the write-limit test hook lets through (all of them when it is
// off). The allowance is taken atomically so that concurrent writers together never pass
// more than the limit.
static size_t AllowedBytes(size_t size) {
  int64_t limit = write_limit.load();
  while (limit >= 0) {
    auto grant = static_cast<int64_t>(size) <= limit ? static_cast<int64_t>(size) : limit;
    if (write_limit.compare_exchange_weak(limit, limit - grant)) return static_cast<size_t>(grant);
  }
  return size;
}

bool File::WriteAt(uint64_t offset, const void* buffer, size_t size) {
  const std::string_view piece(static_cast<const char*>(buffer), size);
  return WriteGatherAt(offset, std::span<const std::string_view>(&piece, 1));
}

bool File::WriteGatherAt(uint64_t offset, std::span<const std::string_view> pieces) {
  if (fd_ < 0) return Fail(kErrInvalidHandle);
  if ((mode_ & kAccessMask) == kAccessRead) return Fail(kErrAccessDenied);
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (!RangeIsValid(offset, size == 0 ? 1 : size)) return Fail(kErrInvalidParameter);
  const size_t allowed = AllowedBytes(size);
  // The pieces as a list of buffers, cut at what is allowed; each call writes up to
  // IOV_MAX of them, and a short write resumes inside the piece where it stopped.
  std::vector<iovec> buffers;
  buffers.reserve(pieces.size());
  size_t listed = 0;
  for (std::string_view piece : pieces) {
    if (listed == allowed) break;
    const size_t n = std::min(piece.size(), allowed - listed);
    if (n > 0) buffers.push_back(iovec{const_cast<char*>(piece.data()), n});
    listed += n;
  }
  size_t first = 0, done = 0;
  while (first < buffers.size()) {
    const int count = static_cast<int>(std::min<size_t>(buffers.size() - first, IOV_MAX));
    ssize_t n = SysPwritev(fd_, buffers.data() + first, count, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrWriteFault : ErrorFromErrno(errno));
    }
    // A write that makes no progress would be retried forever: the device failed.
    if (n == 0) return Fail(kErrWriteFault);
    done += static_cast<size_t>(n);
    for (auto left = static_cast<size_t>(n); left > 0 && first < buffers.size();) {
      iovec& b = buffers[first];
      const size_t used = std::min(left, b.iov_len);
      b.iov_base = static_cast<char*>(b.iov_base) + used;
      b.iov_len -= used;
      left -= used;
      if (b.iov_len == 0) ++first;
    }
  }
  if (allowed < size) return Fail(kErrWriteFault);
  return true;
}

bool File::Flush() {
  if (fd_ < 0) return Fail(kErrInvalidHandle);
  while (SysFdatasync(fd_) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL) return true;  // a special file without buffers to flush
    return Fail(errno == EIO ? kErrWriteFault : ErrorFromErrno(errno));
  }
  return true;
}

bool File::SetLength(uint64_t length) {
  if (fd_ < 0) return Fail(kErrInvalidHandle);
  if ((mode_ & kAccessMask) == kAccessRead) return Fail(kErrAccessDenied);
  if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return Fail(kErrInvalidParameter);
  }
  while (SysFtruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return Fail(errno == EIO ? kErrWriteFault : ErrorFromErrno(errno));
  }
  return true;
}

int64_t File::Length() {
  if (fd_ < 0) return Fail(kErrInvalidHandle), -1;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return SetLastErrorFromErrno(), -1;
  return st.st_size;
}

bool File::Lock(uint64_t offset, uint64_t length, bool exclusive) {
  if (fd_ < 0) return Fail(kErrInvalidHandle);
  if (!RangeIsValid(offset, length) || OverlapsShareArea(offset, length)) {
    return Fail(kErrInvalidParameter);
  }
  // A descriptor that cannot write takes a shared lock where an exclusive one is asked
  // for, and one that cannot read an exclusive lock where a shared one is asked for
  // (see Open): the first still excludes every exclusive lock of others.
  short type = exclusive ? F_WRLCK : F_RDLCK;
  if (type == F_WRLCK && !descriptor_writes_) type = F_RDLCK;
  if (type == F_RDLCK && !descriptor_reads_) type = F_WRLCK;
  int err = SetOfdLock(fd_, type, offset, length);
  if (err == EAGAIN || err == EACCES) return Fail(kErrLockViolation);
  if (err == EBADF) return Fail(kErrAccessDenied);
  if (err != 0) return Fail(ErrorFromErrno(err));
  return true;
}

bool File::Unlock(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return Fail(kErrInvalidHandle);
  if (!RangeIsValid(offset, length) || OverlapsShareArea(offset, length)) {
    return Fail(kErrInvalidParameter);
  }
  int err = SetOfdLock(fd_, F_UNLCK, offset, length);
  if (err != 0) return Fail(ErrorFromErrno(err));
  return true;
}

bool File::IsLockedByOther(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return Fail(kErrInvalidHandle);
  if (!RangeIsValid(offset, length)) return Fail(kErrInvalidParameter);
  int held = OtherHoldsLock(fd_, offset, length);
  if (held < 0) return SetLastErrorFromErrno(), false;
  return held == 1;
}

void File::SetWriteLimitForTesting(int64_t bytes) { write_limit.store(bytes < 0 ? -1 : bytes); }

bool GetFileId(const std::string& path, FileId* id) {
  struct stat st {};
  if (id == nullptr || !IsValidPath(path)) return Fail(kErrInvalidParameter);
  if (::stat(path.c_str(), &st) != 0) return Fail(ErrorForPath(errno, path));
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return IsValidPath(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  if (!IsValidPath(path)) return Fail(kErrInvalidParameter);
  if (::unlink(path.c_str()) != 0) return Fail(ErrorForPath(errno, path));
  return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (!IsValidPath(from) || !IsValidPath(to)) return Fail(kErrInvalidParameter);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return Fail(ErrorForPath(errno, from));
  // File systems without RENAME_NOREPLACE: a hard link refuses an existing name
  // atomically too.
  if (::link(from.c_str(), to.c_str()) != 0) return Fail(ErrorForPath(errno, from));
  if (::unlink(from.c_str()) != 0) {
    int error = ErrorFromErrno(errno);
    ::unlink(to.c_str());
    return Fail(error);
  }
  return true;
}

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool CopyContents(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrReadFault : ErrorFromErrno(errno));
    }
    if (n == 0) return true;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return Fail(errno == EIO ? kErrWriteFault : ErrorFromErrno(errno));
      }
      done += w;
    }
  }
}

}  // namespace

// The copy is written to a new file beside `to` and then put in place, so that a failed
// copy never leaves `to` half written: it is either the old file or the complete copy.
bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) {
  if (!IsValidPath(from) || !IsValidPath(to)) return Fail(kErrInvalidParameter);
  Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return Fail(ErrorForPath(errno, from));
  struct stat st {};
  if (fstat(source.get(), &st) != 0) return SetLastErrorFromErrno(), false;
  if (S_ISDIR(st.st_mode)) return Fail(kErrAccessDenied);
  if (fail_if_exists && FileExists(to)) return Fail(kErrFileExists);
  std::string dir = DirectoryPart(to);
  std::string pattern = (dir.empty() ? std::string(".") : dir) + "/.cantaro-copy-XXXXXX";
  Descriptor target(::mkostemp(pattern.data(), O_CLOEXEC));
  if (target.get() < 0) return Fail(ErrorForPath(errno, to));
  bool ok = CopyContents(source.get(), target.get());
  if (ok) ::fchmod(target.get(), st.st_mode & 07777);
  if (ok && fail_if_exists) {
    if (::link(pattern.c_str(), to.c_str()) != 0) ok = Fail(ErrorForPath(errno, to));
    ::unlink(pattern.c_str());
  } else if (ok) {
    if (::rename(pattern.c_str(), to.c_str()) != 0) {
      ok = Fail(ErrorForPath(errno, to));
      ::unlink(pattern.c_str());
    }
  } else {
    ::unlink(pattern.c_str());
  }
  return ok;
}

std::string CreateTempFile(const std::string& prefix, const std::string& extension) {
  if (prefix.find_first_of(std::string("/\0", 2)) != std::string::npos ||
      extension.find_first_of(std::string("/\0", 2)) != std::string::npos) {
    SetLastError(kErrInvalidParameter);
    return "";
  }
  // Eight hexadecimal digits, drawn from a generator seeded per thread from the system's
  // entropy: names stay short (report page names must fit an 80-character
  // field), O_EXCL makes the creation exclusive, and a name taken meanwhile is skipped.
  thread_local std::mt19937 source{std::random_device{}()};
  std::string dir = TempDirectory();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char unique[16];
    // The process id is mixed into every draw: a child made by fork inherits the
    // generator, but not the parent's sequence of names.
    auto pid_mix = static_cast<uint32_t>(::getpid()) * 0x9E3779B1u;
    std::snprintf(unique, sizeof unique, "%08X", static_cast<unsigned>(source() ^ pid_mix));
    std::string path = dir + "/" + prefix + unique + extension;
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      SetLastError(ErrorForPath(errno, path));
      return "";
    }
  }
  SetLastError(kErrCannotMake);  // every name tried is taken
  return "";
}

}  // namespace cantaro::platform
