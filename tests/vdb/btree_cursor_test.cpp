// Steps taken through a cursor: lookups and neighbours taken between inserts and deletes
// (which split, shrink and free leaves) always match a std::map, also when the key walks
// in small steps so that most answers go on from where the cursor stands.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "vdb/storage/btree.h"
#include "vdb/storage/memory_page_store.h"
#include "vdb/storage/page_codec.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Key;

// Headers alike in their first bytes exercise the pages' packed comparisons: no common
// prefix, headers of 9 and 10 bytes (the size of data record headers),
// of 15 and 16 bytes (either side of the packed width), one that puts the varying bytes
// across the packed boundary, and one past it (every packed comparison ties and the
// page's headers decide).
class BTreeCursorSteps : public ::testing::TestWithParam<size_t> {};

TEST_P(BTreeCursorSteps, StepsBetweenChangesMatchAMap) {
  const std::string prefix(GetParam(), 'p');
  MemoryPageStore store;
  BTree tree(&store);
  std::map<std::string, std::string> model;
  std::mt19937 rng(7);
  uint32_t at = 0;
  // One cursor for every search, as a sequence has: each search places it, so that it is
  // stale (its leaf changed, split or freed) as often as not at the next.
  TreeCursor cursor;
  for (int step = 0; step < 30000; ++step) {
    // Mostly small moves, now and then a jump elsewhere.
    at = rng() % 16 == 0 ? rng() % 4000 : (at + rng() % 7 + 3997) % 4000;
    std::string h = prefix + Key(at) + std::string(rng() % 2, 'x');
    switch (rng() % 4) {
      case 0:
        if (!model.count(h)) {
          std::string data(rng() % 400, 'd');
          ASSERT_TRUE(tree.Insert(Record(h, data)).ok());
          model[h] = data;
        }
        break;
      case 1:
        if (auto it = model.lower_bound(h); it != model.end()) {
          ASSERT_TRUE(*tree.Delete(it->first));
          model.erase(it);
        }
        break;
      default: break;
    }
    Record r;
    auto f = tree.Find(h, &r, &cursor);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(*f, model.count(h) == 1) << step;
    if (*f) {
      ASSERT_EQ(r.Data(), model[h]);
    }
    auto next = model.upper_bound(h);
    auto n = tree.NextAfter(h, &r, &cursor);
    ASSERT_TRUE(n.ok());
    ASSERT_EQ(*n, next != model.end()) << step;
    if (*n) {
      ASSERT_EQ(r.Header(), next->first) << step;
      // Stepping on from the record just returned, as a scan does.
      const std::string from(r.Header());
      auto after = model.upper_bound(from);
      auto again = tree.NextAfter(from, &r, &cursor);
      ASSERT_TRUE(again.ok());
      ASSERT_EQ(*again, after != model.end()) << step;
      if (*again) {
        ASSERT_EQ(r.Header(), after->first) << step;
        // And back again, as a scan that turns round does.
        auto back = tree.PreviousBefore(std::string(r.Header()), &r, &cursor);
        ASSERT_TRUE(back.ok());
        ASSERT_TRUE(*back) << step;
        ASSERT_EQ(r.Header(), from) << step;
      }
    }
    auto lower = model.lower_bound(h);
    auto p = tree.PreviousBefore(h, &r, &cursor);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(*p, lower != model.begin()) << step;
    if (*p) {
      ASSERT_EQ(r.Header(), std::prev(lower)->first) << step;
      // Stepping on backwards from the record just returned.
      const std::string from(r.Header());
      auto before = model.lower_bound(from);
      auto again = tree.PreviousBefore(from, &r, &cursor);
      ASSERT_TRUE(again.ok());
      ASSERT_EQ(*again, before != model.begin()) << step;
      if (*again) {
        ASSERT_EQ(r.Header(), std::prev(before)->first) << step;
      }
    }
  }
  ASSERT_TRUE(tree.Verify().ok());
}

INSTANTIATE_TEST_SUITE_P(CommonPrefixes, BTreeCursorSteps, ::testing::Values(0, 5, 11, 14, 20));

// A scan whose next record is inserted just after the one it was given (as another
// program part adding songs while a list is read) meets that record at its next step.
TEST(BTreeScanSteps, ARecordInsertedAfterTheLastAnswerIsTheNextStep) {
  MemoryPageStore store;
  BTree tree(&store);
  for (uint32_t i = 0; i < 2000; i += 2) ASSERT_TRUE(tree.Insert(Record(Key(i), "even")).ok());
  Record r;
  std::string at = Key(0);
  TreeCursor cursor;
  for (uint32_t i = 0; i + 2 < 2000; i += 2) {
    ASSERT_TRUE(*tree.NextAfter(at, &r, &cursor));
    ASSERT_EQ(r.Header(), Key(i + 2)) << i;
    at = std::string(r.Header());
    ASSERT_TRUE(tree.Insert(Record(Key(i + 3), "odd")).ok());
    ASSERT_TRUE(*tree.NextAfter(at, &r, &cursor));
    ASSERT_EQ(r.Header(), Key(i + 3)) << i;
    at = std::string(r.Header());
  }
}

}  // namespace
}  // namespace cantaro::vdb
