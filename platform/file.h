// Files with access and sharing modes, positioned I/O, flushing and byte-range locks.
//
// Opening follows the driver's access-mode byte:
//
//   bits 0x03  access: 0 read only, 1 write only, 2 read and write
//   bits 0x70  sharing: 0x00 compatibility, 0x10 deny all, 0x20 deny write,
//              0x30 deny read, 0x40 deny none
//   bit 0x100  create the file when it is missing
//
// Sharing is emulated with open-file-description (OFD) locks on reserved bytes far
// beyond any data or engine lock (see kShareLockBase): every opener holds a shared lock
// on the bytes that stand for its access and for what it denies, and an opener whose
// access another one denies, or who denies an access another one holds, is refused
// with kErrSharingViolation. Compatibility mode is treated as deny none. How the markers
// are set race-free with read-only descriptors is explained in file.cpp.
//
// Why OFD locks: POSIX process-associated record locks (F_SETLK) belong to the process
// and vanish when *any* descriptor of the file is closed, even one opened by other code
// for another purpose; they also never conflict within one process. OFD locks belong to
// the open file description, so two File objects in one process conflict exactly as two
// processes do, and closing one File releases its locks only.
//
// A File is movable, not copyable; it is closed (and its locks released) on destruction.
// One File may be used from several threads only when the caller serialises the calls.
// A child made by fork shares its parent's open file descriptions and with them their
// locks: a child opens its own File for anything it locks.
//
// Paths are handed to the system as they stand (never to a shell); a path that is empty
// or holds a NUL byte is refused with kErrInvalidParameter by every function here.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cantaro::platform {

enum OpenMode : unsigned {
  kAccessRead = 0x00,
  kAccessWrite = 0x01,
  kAccessReadWrite = 0x02,
  kAccessMask = 0x03,
  kShareCompat = 0x00,
  kShareDenyAll = 0x10,
  kShareDenyWrite = 0x20,
  kShareDenyRead = 0x30,
  kShareDenyNone = 0x40,
  kShareMask = 0x70,
  kOpenCreate = 0x100,
};

// The reserved region used by the share-mode emulation: 2^62 and the few bytes after it.
inline constexpr uint64_t kShareLockBase = uint64_t{1} << 62;

class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens `path` (a Linux path; map DOS-style paths with MapDosPath first) with `mode`.
  // Returns false and sets LastError: 2 when missing (without kOpenCreate), 3 when a
  // directory is missing, 5 when refused (also for a directory), 32 on a sharing
  // conflict, 12 for access bits 3 or sharing bits above 0x40, 87 for other undefined
  // bits, an empty path or one holding a NUL. A File already open is closed first.
  // The access is enforced here: ReadAt on a write-only File and WriteAt or SetLength on a
  // read-only one fail with 5 (see file.cpp for how the descriptor itself is opened).
  bool Open(const std::string& path, unsigned mode);

  // Creates `path` exclusively (fails with 80 when it exists), read and write, deny none.
  bool CreateExclusive(const std::string& path);

  // Opens a new file without a name in the temporary directory ($TMPDIR, else /tmp), read
  // and write, deny all: it vanishes with its descriptor, also when the process is killed
  // (O_TMPFILE; where the file system lacks it, a unique name that is unlinked at once).
  // Path() is the directory. 3 when the directory is missing.
  bool OpenTemporary();

  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Reads up to `size` bytes at `offset`; returns the number read (short at end of file),
  // or -1 with LastError set (30 for an I/O error, 87 when offset + size passes 2^63).
  int64_t ReadAt(uint64_t offset, void* buffer, size_t size);
  // Writes all `size` bytes at `offset`; false with LastError set (39 when the disk is full,
  // 29 for an I/O error or when the write limit below is reached).
  bool WriteAt(uint64_t offset, const void* buffer, size_t size);
  // Writes `pieces` one after the other from `offset` as WriteAt would write their
  // concatenation, in as few system calls as the system allows.
  bool WriteGatherAt(uint64_t offset, std::span<const std::string_view> pieces);
  // Flushes written data to stable storage (fdatasync).
  bool Flush();
  // Sets the end of file to `length` bytes.
  bool SetLength(uint64_t length);
  // The current length, or -1 with LastError set.
  int64_t Length();

  // Non-blocking byte-range locks at any 64-bit offset, for a File of any access mode.
  // `exclusive` takes a write lock, otherwise a shared read lock. A range another open
  // file description holds in a conflicting way gives false with kErrLockViolation.
  // Linux needs a writable descriptor for a write lock: a read File on a file the user may
  // not write (or on a read-only file system) takes a shared lock instead, which still
  // excludes every exclusive lock of others but not their shared ones.
  // Offsets and lengths must keep offset + length within 2^63 - 1, length must not be 0,
  // and the range must stay clear of the share-mode bytes at kShareLockBase (all 87).
  // Unlocking a range that is not locked succeeds.
  bool Lock(uint64_t offset, uint64_t length, bool exclusive = true);
  bool Unlock(uint64_t offset, uint64_t length);
  // True when another open file description holds a lock that conflicts with an
  // exclusive lock on the range (the caller's own locks never count).
  bool IsLockedByOther(uint64_t offset, uint64_t length);

  // The mode given to Open and the path as given.
  unsigned Mode() const { return mode_; }
  const std::string& Path() const { return path_; }

  // Test hook: after `bytes` more bytes have been written through WriteAt, every further
  // write fails with 29 (as a disk that went away); a write that crosses the limit writes
  // its first bytes up to the limit and fails. -1 (the default) turns the hook off. It is
  // process-wide, so that a test can stop the write-back of the code under test.
  static void SetWriteLimitForTesting(int64_t bytes);

 private:
  bool TakeShareLocks();

  int fd_ = -1;
  unsigned mode_ = 0;
  // What the descriptor itself may do, read once when it is opened: locks are taken for
  // every operation on a shared file, and asking the system each time would cost a call
  // per lock.
  bool descriptor_reads_ = true;
  bool descriptor_writes_ = true;
  std::string path_;
};

// The system calls behind every File, for tests only: a test installs its own to record what
// reaches the disk, or to make a call fail, come back short or be interrupted. Each call
// behaves as the system call of the same name (-1 with errno set on failure); File keeps
// its retries and error mapping above it, so what a test injects meets the same code as a
// real disk's answer. Opened and Closed frame the life of a descriptor (Opened also after
// an exclusive create, with the path as given). Nothing is installed in the program: the
// system is then called directly.
class FileIo {
 public:
  virtual ~FileIo() = default;
  virtual void Opened(int fd, const std::string& path) = 0;
  virtual void Closed(int fd) = 0;
  virtual ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) = 0;
  virtual ssize_t Pwritev(int fd, const iovec* buffers, int count, off_t offset) = 0;
  virtual int Fdatasync(int fd) = 0;
  virtual int Ftruncate(int fd, off_t length) = 0;
};

// Installs `io` for every File of the process (nullptr: the system's calls again). Not
// thread-safe: install before the code under test starts and remove after it stopped.
void SetFileIoForTesting(FileIo* io);

// Identity of a file: two paths denote the same file when device and inode agree.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// Fills `id` for an existing path (symbolic links followed); false with LastError set when
// it does not exist.
bool GetFileId(const std::string& path, FileId* id);

// True when `path` names an existing file other than a directory.
bool FileExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Renames `from` to `to`; fails with 80 when `to` exists.
bool RenameFile(const std::string& from, const std::string& to);
// Copies `from` to `to`, replacing `to` when `fail_if_exists` is false (80 otherwise). The
// copy is made beside `to` and put in place whole, so a failed copy leaves `to` as it was.
bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists);

// Creates a new empty file with a unique name "<prefix><8 hex digits><extension>" in the
// temporary directory ($TMPDIR, else /tmp), exclusively (O_EXCL: an existing name is never
// reused), and returns its full path ("" with LastError set on failure: 3 when the
// directory is missing, 87 for a prefix or extension holding '/', 82 when every name tried
// is taken). The file is left closed and empty, readable and writable by its owner only.
// Thread-safe.
std::string CreateTempFile(const std::string& prefix, const std::string& extension = ".TMP");

}  // namespace cantaro::platform
