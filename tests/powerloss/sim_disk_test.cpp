// The recording file layer itself: what a cut may leave, and the faults it injects.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/error.h"
#include "platform/file.h"
#include "tests/powerloss/sim_disk.h"

namespace cantaro::testing {
namespace {

class SimDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_simdisk_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/f";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, path_;
};

// Two sectors written after a flush: a cut keeps each, both or neither, and never a byte
// of what was not written; what the flush covered always stays.
TEST_F(SimDiskTest, CutsKeepFlushedBytesAndAnySubsetOfUnflushedSectors) {
  SimDisk disk;
  platform::File f;
  ASSERT_TRUE(f.Open(path_, platform::kAccessReadWrite | platform::kOpenCreate));
  ASSERT_TRUE(f.WriteAt(0, std::string(1024, 'a').data(), 1024));
  ASSERT_TRUE(f.Flush());
  const size_t flushed = disk.EventCount();
  ASSERT_TRUE(f.WriteAt(0, std::string(1024, 'b').data(), 1024));
  f.Close();
  std::set<std::string> seen;
  std::mt19937 rng(1);
  for (int i = 0; i < 200; ++i) {
    std::string s = disk.CutAt(disk.EventCount(), rng, 0.5, false).begin()->second;
    ASSERT_EQ(s.size(), 1024u);
    seen.insert(s.substr(0, 1) + s.substr(512, 1));
    EXPECT_EQ(s.find_first_not_of(s[0]), s[0] == s[512] ? std::string::npos : 512u);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"aa", "ab", "ba", "bb"}));
  EXPECT_EQ(disk.CutAt(flushed, rng, 1.0, false).begin()->second, std::string(1024, 'a'));
  // A torn sector: its first bytes new, the rest old.
  bool torn = false;
  for (int i = 0; i < 50 && !torn; ++i) {
    std::string s = disk.CutAt(disk.EventCount(), rng, 1.0, true).begin()->second;
    size_t first_a = s.find('a');
    torn = first_a != std::string::npos && first_a % 512 != 0;
  }
  EXPECT_TRUE(torn);
}

// The Nth call fails with the error asked for (as the system error File posts), and a
// failed flush puts the file back to what was last flushed.
TEST_F(SimDiskTest, InjectedFaultsReachTheCallerAndAFailedFlushLosesItsPages) {
  SimDisk disk;
  platform::File f;
  ASSERT_TRUE(f.Open(path_, platform::kAccessReadWrite | platform::kOpenCreate));
  disk.FailAt(IoOp::kWrite, 2, ENOSPC);
  disk.FailAt(IoOp::kFlush, 2, EIO);
  ASSERT_TRUE(f.WriteAt(0, "old!", 4));
  EXPECT_FALSE(f.WriteAt(0, "new!", 4));
  EXPECT_EQ(platform::LastError(), platform::kErrDiskFull);
  ASSERT_TRUE(f.Flush());
  ASSERT_TRUE(f.WriteAt(0, "new!", 4));
  EXPECT_FALSE(f.Flush());
  EXPECT_EQ(platform::LastError(), platform::kErrWriteFault);
  char back[4];
  ASSERT_EQ(f.ReadAt(0, back, 4), 4);
  EXPECT_EQ(std::string(back, 4), "old!");
  EXPECT_EQ(disk.FaultsInjected(), 2);
}

// Interrupted and short calls are retried by File until everything is read or written.
TEST_F(SimDiskTest, InterruptedAndShortCallsAreRetriedToTheEnd) {
  SimDisk disk;
  disk.SetFlaky(5);
  platform::File f;
  ASSERT_TRUE(f.Open(path_, platform::kAccessReadWrite | platform::kOpenCreate));
  std::string data;
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>(i * 7));
  const std::string_view pieces[] = {std::string_view(data).substr(0, 40000),
                                     std::string_view(data).substr(40000)};
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(f.WriteGatherAt(0, pieces));
    ASSERT_TRUE(f.Flush());
    ASSERT_TRUE(f.SetLength(data.size()));
    std::string back(data.size(), '\0');
    ASSERT_EQ(f.ReadAt(0, back.data(), back.size()), static_cast<int64_t>(data.size()));
    ASSERT_EQ(back, data);
  }
}

}  // namespace
}  // namespace cantaro::testing
