// Several processes writing one shared file: the writer lock serialises them, each sees
// the others' changes through the header's change counter, and ids are never issued
// twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Contents;
using testing::kCreate;
using testing::kReadWrite;
using testing::OpenOrDie;
using testing::TempDir;

constexpr int kStations = 3;
constexpr int kOperations = 40;

// Runs in a forked child and leaves only through _exit, which skips destructors and exit handlers,
// so the child neither returns into the test nor tears down what it shares with the parent, such
// as the temporary directory. Codes 2 to 8 each mark one failed step; the parent sees the code as
// the child's exit status.
[[noreturn]] void Station(const std::string& path, int station) {
  auto opened = VdbFile::Open(path, kReadWrite);
  if (!opened.ok()) _exit(2);
  VdbFile& f = **opened;
  for (int i = 0; i < kOperations; ++i) {
    // Drawing the id and inserting its record belong to one access, closed by the EndAccess below,
    // so the other stations get their turn between rounds.
    if (!f.EnterWriteMode().ok()) _exit(3);
    auto id = f.NextId();
    if (!id.ok()) _exit(4);
    std::string h;
    // Big-endian bytes sort in numeric order, and the parent reads them back with Get32Be.
    Append32Be(&h, *id);
    if (!f.tree().Insert(Record(h, std::string(1, static_cast<char>('0' + station)))).ok())
      _exit(5);
    if (!f.EndAccess().ok()) _exit(6);
    // A read between the writes, in read mode.
    Record r;
    if (!f.tree().Find(h, &r).ok()) _exit(7);
    if (!f.EndAccess().ok()) _exit(8);
  }
  _exit(0);
}

TEST(VdbFileStations, ConcurrentWritersGetDistinctIdsAndSeeEachOther) {
  TempDir dir;
  std::string path = dir.File("stations.VDB");
  {
    // This draws id 1 and closes the file before the fork, so each child opens its own handle and
    // the stations' ids start at 2.
    auto f = OpenOrDie(path, kCreate);
    ASSERT_TRUE(f->NextId().ok());
    ASSERT_TRUE(f->EndAccess().ok());
  }
  std::vector<pid_t> children;
  for (int s = 0; s < kStations; ++s) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Station(path, s);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  auto f = OpenOrDie(path, kReadWrite);
  ASSERT_TRUE(f->CheckAll().ok());
  auto all = Contents(*f);
  EXPECT_EQ(all.size(), static_cast<size_t>(kStations * kOperations));
  std::set<uint32_t> ids;
  for (const auto& [h, d] : all) ids.insert(Get32Be(h.data()));
  EXPECT_EQ(ids.size(), all.size());
  // 3 stations times 40 operations give 120 records. That many distinct ids with lowest 2 and
  // highest 121 leave no gap, so no id was lost or issued twice.
  EXPECT_EQ(*ids.begin(), 2u);
  EXPECT_EQ(*ids.rbegin(), static_cast<uint32_t>(kStations * kOperations + 1));
  EXPECT_EQ(f->header().id_counter, static_cast<uint32_t>(kStations * kOperations + 1));
  ASSERT_TRUE(f->EndAccess().ok());
}

}  // namespace
}  // namespace cantaro::vdb
