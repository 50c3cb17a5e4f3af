// A write-back that shrinks the file (most records deleted, pages given back and moved
// down their classes), stopped after any 512 bytes: the state on disk before it is never
// overwritten by its shadow area, so the file reopens to the old records or the new.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Contents;
using testing::kCreate;
using testing::Key;
using testing::kReadWrite;
using testing::Model;
using testing::OpenOrDie;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Records of many sizes, so that pages of several classes exist.
std::string Data(uint32_t n) {
  return std::string(20 + n * 37 % 700, static_cast<char>('a' + n % 26));
}

TEST(ShrinkingWriteBack, StoppedAnywhereItLeavesTheOldStateWholeOrTheNew) {
  TempDir dir;
  const std::string base = dir.File("base.VDB");
  Model before;
  {
    auto f = OpenOrDie(base, kCreate);
    for (uint32_t n = 0; n < 1200; ++n) {
      ASSERT_TRUE(f->tree().Insert(Record(Key(n), Data(n))).ok());
      before[Key(n)] = Data(n);
    }
    ASSERT_TRUE(f->WriteBack().ok());
  }
  const std::string base_bytes = ReadBytes(base);
  Model after = before;
  auto shrink = [](VdbFile& f, Model* m) {
    for (uint32_t n = 0; n < 1200; ++n) {
      if (n % 5 == 0) continue;
      ASSERT_TRUE(*f.tree().Delete(Key(n)));
      if (m) m->erase(Key(n));
    }
  };
  {
    const std::string path = dir.File("measure.VDB");
    WriteBytes(path, base_bytes);
    auto f = OpenOrDie(path, kReadWrite);
    shrink(*f, &after);
  }
  const std::string path = dir.File("cut.VDB");
  int old_seen = 0;
  for (int64_t limit = 0;; limit += 512) {
    WriteBytes(path, base_bytes);
    bool finished;
    {
      auto f = OpenOrDie(path, kReadWrite);
      shrink(*f, nullptr);
      platform::File::SetWriteLimitForTesting(limit);
      finished = f->WriteBack().ok();
      platform::File::SetWriteLimitForTesting(-1);
    }
    auto f = OpenOrDie(path, kReadWrite);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->CheckAll().ok()) << "limit " << limit;
    Model seen = Contents(*f);
    ASSERT_TRUE(seen == before || seen == after) << "limit " << limit;
    old_seen += seen == before;
    if (finished) break;
  }
  EXPECT_GT(old_seen, 10);
}

}  // namespace
}  // namespace cantaro::vdb
