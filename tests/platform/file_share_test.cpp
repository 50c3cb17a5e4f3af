// Share modes: which pairs of openers conflict, within one process and between two.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "tests/platform/temp_dir.h"

namespace cantaro::platform {
namespace {

using testing::TempDir;

struct SharePair {
  const char* name;
  unsigned first;
  unsigned second;
  bool conflict;
};

constexpr unsigned R = kAccessRead, W = kAccessWrite, RW = kAccessReadWrite;

// The expected outcomes are the desktop's documented sharing rules: a second opener is
// refused when it asks for an access the first denies, or denies an access the first has.
const SharePair kPairs[] = {
    {"ReadersSharingAll", R | kShareDenyNone, R | kShareDenyNone, false},
    {"WritersSharingAll", RW | kShareDenyNone, RW | kShareDenyNone, false},
    {"CompatibilityIsDenyNone", RW | kShareCompat, RW | kShareCompat, false},
    {"CompatibilityAgainstDenyWrite", RW | kShareCompat, R | kShareDenyWrite, true},
    {"TwoReadersDenyingWrite", R | kShareDenyWrite, R | kShareDenyWrite, false},
    {"WriterAfterDenyWrite", R | kShareDenyWrite, RW | kShareDenyNone, true},
    {"DenyWriteAfterWriter", RW | kShareDenyNone, R | kShareDenyWrite, true},
    {"ReaderAfterWriterDenyingWrite", RW | kShareDenyWrite, R | kShareDenyNone, false},
    {"WriteOnlyAfterDenyWrite", R | kShareDenyWrite, W | kShareDenyNone, true},
    {"ReaderAfterDenyRead", W | kShareDenyRead, R | kShareDenyNone, true},
    {"WriterAfterDenyRead", W | kShareDenyRead, W | kShareDenyNone, false},
    {"DenyReadAfterWriteOnly", W | kShareDenyNone, W | kShareDenyRead, false},
    {"DenyReadAfterReader", R | kShareDenyNone, RW | kShareDenyRead, true},
    {"ReaderAfterDenyAll", R | kShareDenyAll, R | kShareDenyNone, true},
    {"DenyAllAfterReader", R | kShareDenyNone, R | kShareDenyAll, true},
    {"TwoDenyAll", RW | kShareDenyAll, RW | kShareDenyAll, true},
    {"CreateFlagIgnoredForSharing", RW | kShareDenyNone | kOpenCreate, R | kShareDenyNone, false},
};

void PrintTo(const SharePair& pair, std::ostream* out) { *out << pair.name; }

class SharePairTest : public ::testing::TestWithParam<SharePair> {
 protected:
  void SetUp() override { testing::WriteWholeFile(path_, "data"); }
  TempDir dir_;
  std::string path_ = dir_.File("shared.dat");
};

TEST_P(SharePairTest, WithinOneProcess) {
  const SharePair& pair = GetParam();
  File first, second;
  ASSERT_TRUE(first.Open(path_, pair.first)) << LastError();
  EXPECT_EQ(second.Open(path_, pair.second), !pair.conflict);
  if (pair.conflict) {
    EXPECT_EQ(LastError(), kErrSharingViolation);
    EXPECT_FALSE(second.IsOpen());
    // The refused opener leaves nothing behind: once the first closes, it gets in.
    first.Close();
    EXPECT_TRUE(second.Open(path_, pair.second)) << LastError();
  }
}

// The child opens its own File after fork (a File inherited through fork would share
// the parent's open file description and so its locks).
TEST_P(SharePairTest, BetweenTwoProcesses) {
  const SharePair& pair = GetParam();
  File first;
  ASSERT_TRUE(first.Open(path_, pair.first)) << LastError();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    first = File();  // drop the inherited description in the child (closes our copy only)
    File second;
    bool opened = second.Open(path_, pair.second);
    _exit(opened ? 0 : LastError());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), pair.conflict ? kErrSharingViolation : 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SharePairTest, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the inherited copy in a child must not release the parent's share markers:
// they belong to the open file description, which the parent still holds.
TEST(FileShare, ChildClosingInheritedFileKeepsParentsShareLock) {
  TempDir dir;
  std::string path = dir.File("inherited.dat");
  testing::WriteWholeFile(path, "x");
  File parent;
  ASSERT_TRUE(parent.Open(path, RW | kShareDenyAll));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    parent.Close();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  File other;
  EXPECT_FALSE(other.Open(path, R | kShareDenyNone));
  EXPECT_EQ(LastError(), kErrSharingViolation);
}

// Two processes race to open a file deny-all many times; the emulation must never admit
// both at once (each admission is counted in shared memory while it lasts).
TEST(FileShare, RacingExclusiveOpenersAreNeverBothAdmitted) {
  TempDir dir;
  std::string path = dir.File("race.dat");
  testing::WriteWholeFile(path, "x");
  struct Shared {
    std::atomic<int> inside;
    std::atomic<int> overlaps;
    std::atomic<int> admitted;
  };
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) Shared{{0}, {0}, {0}};
  constexpr int kRounds = 300;
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kRounds; ++i) {
        File file;
        if (!file.Open(path, RW | kShareDenyAll)) continue;
        if (shared->inside.fetch_add(1) != 0) shared->overlaps.fetch_add(1);
        shared->admitted.fetch_add(1);
        usleep(20);
        shared->inside.fetch_sub(1);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(shared->overlaps.load(), 0);
  EXPECT_GT(shared->admitted.load(), 0);
  munmap(memory, sizeof(Shared));
}

}  // namespace
}  // namespace cantaro::platform
