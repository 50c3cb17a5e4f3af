// Byte-range locks: 64-bit offsets, conflicts between open file descriptions, lifetime.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "platform/error.h"
#include "platform/file.h"
#include "tests/platform/temp_dir.h"

namespace cantaro::platform {
namespace {

constexpr unsigned kShared = kAccessReadWrite | kShareDenyNone;
constexpr uint64_t kGiB = uint64_t{1} << 30;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteWholeFile(path_, "lock file");
    ASSERT_TRUE(a_.Open(path_, kShared));
    ASSERT_TRUE(b_.Open(path_, kShared));
  }
  testing::TempDir dir_;
  std::string path_ = dir_.File("locks.vdb");
  File a_, b_;
};

// The engine's lock bytes: the writer lock at 2 GiB, and id locks beyond 4 GiB.
TEST_F(FileLockTest, ExclusiveLocksBeyondFourGiBConflictByteExactly) {
  for (uint64_t offset :
       {uint64_t{0x80000000}, uint64_t{0x17F000401}, 5 * kGiB, uint64_t{1} << 61}) {
    SCOPED_TRACE(offset);
    ASSERT_TRUE(a_.Lock(offset, 1)) << LastError();
    EXPECT_FALSE(b_.Lock(offset, 1));
    EXPECT_EQ(LastError(), kErrLockViolation);
    EXPECT_TRUE(b_.IsLockedByOther(offset, 1));
    EXPECT_FALSE(a_.IsLockedByOther(offset, 1));  // one's own locks never count
    EXPECT_TRUE(b_.Lock(offset + 1, 1));          // the next byte is free
    EXPECT_FALSE(b_.IsLockedByOther(offset - 1, 1));
    EXPECT_TRUE(a_.Unlock(offset, 1));
    EXPECT_TRUE(b_.Lock(offset, 1));
    EXPECT_TRUE(b_.Unlock(offset, 2));
  }
}

TEST_F(FileLockTest, WriterRangeCoversReaderSlots) {
  const uint64_t base = 0x80000000;
  ASSERT_TRUE(a_.Lock(base + 17, 1, /*exclusive=*/false));
  ASSERT_TRUE(b_.Lock(base + 18, 1, /*exclusive=*/false));
  EXPECT_FALSE(b_.Lock(base, 1023));  // a writer waits for every reader
  EXPECT_TRUE(b_.IsLockedByOther(base, 1023));
  ASSERT_TRUE(a_.Unlock(base + 17, 1));
  EXPECT_TRUE(b_.Lock(base, 1023));  // its own reader slot does not stand in the way
  EXPECT_FALSE(a_.Lock(base + 500, 1, /*exclusive=*/false));
  EXPECT_EQ(LastError(), kErrLockViolation);
}

TEST_F(FileLockTest, SharedLocksCoexistAndExcludeWriters) {
  const uint64_t offset = 6 * kGiB;
  ASSERT_TRUE(a_.Lock(offset, 8, false));
  ASSERT_TRUE(b_.Lock(offset, 8, false));
  File c;
  ASSERT_TRUE(c.Open(path_, kShared));
  EXPECT_FALSE(c.Lock(offset + 7, 1));
  EXPECT_TRUE(c.Lock(offset + 7, 1, false));
}

TEST_F(FileLockTest, ReleasedWhenItsFileClosesNotWhenAnotherFileOfThePathCloses) {
  const uint64_t offset = 0x80010401;
  ASSERT_TRUE(a_.Lock(offset, 1));
  {
    File other;
    ASSERT_TRUE(other.Open(path_, kShared));
    EXPECT_TRUE(other.IsLockedByOther(offset, 1));
  }  // closing another descriptor of the same file (a process lock would vanish here)
  EXPECT_TRUE(b_.IsLockedByOther(offset, 1));
  File moved = std::move(a_);  // the lock travels with the open file
  EXPECT_TRUE(b_.IsLockedByOther(offset, 1));
  moved.Close();
  EXPECT_FALSE(b_.IsLockedByOther(offset, 1));
  EXPECT_TRUE(b_.Lock(offset, 1));
}

TEST_F(FileLockTest, ConflictsWithAnotherProcess) {
  const uint64_t offset = 0x81000401;
  ASSERT_TRUE(a_.Lock(offset, 1));
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    File mine;
    int code = 0;
    if (!mine.Open(path_, kShared)) code = 10;
    else if (mine.Lock(offset, 1) || LastError() != kErrLockViolation) code = 11;
    else if (!mine.Lock(offset + 1, 1)) code = 12;  // held by the child until it exits
    char c = 1;
    if (write(to_parent[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) code = 13;
    _exit(code);
  }
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  EXPECT_TRUE(b_.IsLockedByOther(offset + 1, 1));
  EXPECT_FALSE(b_.Lock(offset + 1, 1));
  ASSERT_EQ(write(to_child[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(b_.Lock(offset + 1, 1));  // the child's lock ended with the child
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

// A station that opened the file for reading takes reader slots and holds like any other.
TEST_F(FileLockTest, ReadOnlyAndWriteOnlyFilesTakeBothKindsOfLock) {
  File reader, writer;
  ASSERT_TRUE(reader.Open(path_, kAccessRead | kShareDenyNone));
  ASSERT_TRUE(writer.Open(path_, kAccessWrite | kShareDenyNone));
  ASSERT_TRUE(reader.Lock(0x80000005, 1, /*exclusive=*/true)) << LastError();
  EXPECT_FALSE(a_.Lock(0x80000005, 1, /*exclusive=*/false));
  EXPECT_FALSE(writer.Lock(0x80000000, 1023));
  ASSERT_TRUE(writer.Lock(0x80000401, 1, /*exclusive=*/false)) << LastError();
  EXPECT_FALSE(reader.Lock(0x80000401, 1, /*exclusive=*/true));
  EXPECT_TRUE(b_.Lock(0x80000401, 1, /*exclusive=*/false));
}

TEST_F(FileLockTest, BadRangesAndModesAreRefused) {
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    uint64_t offset, length;
  };
  for (Case bad : {Case{10, 0}, Case{kMax, 2}, Case{kMax + 1, 1}, Case{kShareLockBase, 1},
                   Case{kShareLockBase - 1, 2}, Case{0, kMax + 1}}) {
    SCOPED_TRACE(bad.offset);
    EXPECT_FALSE(a_.Lock(bad.offset, bad.length));
    EXPECT_EQ(LastError(), kErrInvalidParameter);
    if (bad.length != 0 && bad.offset < kMax) {
      EXPECT_FALSE(a_.Unlock(bad.offset, bad.length));  // never frees the share markers
    }
  }
  EXPECT_TRUE(a_.Lock(kMax - 1, 1));  // the last lockable byte
  File closed;
  EXPECT_FALSE(closed.Lock(100, 1));
  EXPECT_EQ(LastError(), kErrInvalidHandle);
}

}  // namespace
}  // namespace cantaro::platform
