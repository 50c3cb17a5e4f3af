// The tree of records: order under inserts and deletes with splits (against std::map),
// the split rule and dividing record, separators, hints, and the in-page tree.
#include "vdb/storage/btree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "vdb/storage/memory_page_store.h"
#include "vdb/storage/page_codec.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Key;

class TreeTest : public ::testing::Test {
 protected:
  // Walks the whole tree with NextAfter and compares with the model.
  void ExpectSameAs(const std::map<std::string, std::string>& model) {
    ASSERT_TRUE(tree_.Verify().ok());
    std::string at;
    Record r;
    auto it = model.begin();
    while (true) {
      auto found = tree_.NextAfter(at, &r);
      ASSERT_TRUE(found.ok());
      if (!*found) break;
      ASSERT_NE(it, model.end());
      EXPECT_EQ(r.Header(), it->first);
      EXPECT_EQ(r.Data(), it->second);
      at = std::string(r.Header());
      ++it;
    }
    EXPECT_EQ(it, model.end());
  }

  MemoryPageStore store_;
  BTree tree_{&store_};
};

TEST_F(TreeTest, NewTreeHoldsOnlyTheEmptyRecord) {
  Record r;
  EXPECT_FALSE(*tree_.Find("a", &r));
  EXPECT_FALSE(*tree_.NextAfter("", &r));
  EXPECT_FALSE(*tree_.PreviousBefore("zz", &r));
  ASSERT_TRUE(tree_.Insert(Record("m", "1")).ok());
  ASSERT_TRUE(*tree_.Delete("m"));
  EXPECT_FALSE(*tree_.NextAfter("", &r));
  EXPECT_FALSE(*tree_.PreviousBefore("zz", &r));
  EXPECT_FALSE(*tree_.Find("", &r));
  EXPECT_FALSE(*tree_.Delete(""));  // the empty record stays
}

TEST_F(TreeTest, DuplicateInsertIsAnInternalError) {
  ASSERT_TRUE(tree_.Insert(Record("k", "1")).ok());
  EXPECT_EQ(tree_.Insert(Record("k", "2")), Status::Internal(kCheckDuplicateInsert));
  EXPECT_EQ(tree_.Insert(Record("x", std::string(15093, 'd'))),
            Status::Internal(kCheckRecordTooLong));
}

TEST_F(TreeTest, RootSplitsAfterTwentyRecordsAbove4096Bytes) {
  // Records of 198 bytes take 203 accounted bytes: with the empty record, 20 of them make
  // 21 records in 4078 bytes (no split); the 21st makes 4281 bytes.
  for (uint32_t i = 1; i <= 20; ++i)
    ASSERT_TRUE(tree_.Insert(Record(Key(i), std::string(194, 'x'))).ok());
  EXPECT_EQ(store_.PageCount(), 1u);
  EXPECT_EQ((*store_.GetPage(store_.RootNumber()))->accounted_size(), 4078u);
  ASSERT_TRUE(tree_.Insert(Record(Key(21), std::string(194, 'x'))).ok());
  ASSERT_GT(store_.PageCount(), 1u);
  Page* root = *store_.GetPage(store_.RootNumber());
  EXPECT_EQ(root->level(), 1);
  EXPECT_EQ(root->HeaderAt(root->First()), "");  // the first separator is empty
  ASSERT_TRUE(tree_.Verify().ok());
}

TEST_F(TreeTest, SingleLargeRecordStaysUnsplit) {
  ASSERT_TRUE(tree_.Insert(Record(Key(1), std::string(14996, 'x'))).ok());  // 15000 bytes
  Page* root = *store_.GetPage(store_.RootNumber());
  // With the empty record the leaf holds two records: 13 + 5 + 15005 = 15023.
  EXPECT_EQ(root->accounted_size(), 15023u);
  EXPECT_EQ(store_.PageCount(), 1u);
}

TEST_F(TreeTest, DividingRecordIsTheRootOfThePageTree) {
  MemoryPageStore store;
  Page* p = store.NewPage(0);
  for (uint32_t i = 0; i < 7; ++i) p->Insert(Record(Key(i), "d"));
  std::string divider(p->HeaderAt(p->Root()));
  size_t left = p->SubtreeCount(p->LeftOf(p->Root()));
  size_t right = p->SubtreeCount(p->RightOf(p->Root()));
  Page* q = store.NewPage(0);
  p->SplitInto(q);
  EXPECT_EQ(p->Count() + q->Count(), 7u);
  // The divider joins the side with fewer records (the left when it has fewer).
  bool joined_left = left < right;
  EXPECT_EQ(p->Count(), left + (joined_left ? 1 : 0));
  EXPECT_EQ(std::string(joined_left ? p->HeaderAt(p->Last()) : q->HeaderAt(q->First())), divider);
  EXPECT_LT(CompareHeaders(p->HeaderAt(p->Last()), q->HeaderAt(q->First())), 0);
}

TEST(PageTree, PerfectlyBalancedLoadAndRotations) {
  Page p(1, 0);
  std::vector<Record> records;
  for (uint32_t i = 0; i < 10; ++i) records.push_back(Record(Key(i), ""));
  p.Load(records, {});
  EXPECT_EQ(p.HeaderAt(p.Root()), Key(5));  // position n/2
  EXPECT_EQ(p.SubtreeCount(p.LeftOf(p.Root())), 5u);
  // Increasing inserts: the rotation rule keeps the root near the middle.
  Page q(2, 0);
  for (uint32_t i = 0; i < 64; ++i) q.Insert(Record(Key(i), ""));
  size_t l = q.SubtreeCount(q.LeftOf(q.Root())), r = q.SubtreeCount(q.RightOf(q.Root()));
  EXPECT_LE(l > r ? l - r : r - l, 32u);
  uint32_t expect = 0;
  for (Page::Node n = q.First(); n != Page::kNil; n = q.Next(n))
    EXPECT_EQ(q.HeaderAt(n), Key(expect++));
  EXPECT_EQ(expect, 64u);
}

TEST_F(TreeTest, RandomInsertsAndDeletesMatchAMap) {
  std::mt19937 rng(42);
  std::map<std::string, std::string> model;
  for (int step = 0; step < 20000; ++step) {
    uint32_t k = rng() % 5000;
    std::string h = Key(k) + std::string(rng() % 3, 'h');
    if (rng() % 3 != 0) {
      if (model.count(h)) continue;
      std::string data(rng() % 300, static_cast<char>('a' + k % 26));
      ASSERT_TRUE(tree_.Insert(Record(h, data)).ok());
      model[h] = data;
    } else {
      auto it = model.lower_bound(h);
      if (it == model.end()) continue;
      ASSERT_TRUE(*tree_.Delete(it->first));
      model.erase(it);
    }
  }
  ExpectSameAs(model);
  // Point lookups and neighbours.
  for (int i = 0; i < 2000; ++i) {
    std::string h = Key(rng() % 5000) + std::string(rng() % 3, 'h');
    Record r;
    auto f = tree_.Find(h, &r);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(*f, model.count(h) == 1);
    auto next = model.upper_bound(h);
    auto n = tree_.NextAfter(h, &r);
    ASSERT_TRUE(n.ok());
    ASSERT_EQ(*n, next != model.end());
    if (*n) {
      EXPECT_EQ(r.Header(), next->first);
    }
    auto lower = model.lower_bound(h);
    auto p = tree_.PreviousBefore(h, &r);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(*p, lower != model.begin());
    if (*p) {
      EXPECT_EQ(r.Header(), std::prev(lower)->first);
    }
  }
  // Delete everything: pages go away with their last record.
  for (const auto& [h, d] : model) ASSERT_TRUE(*tree_.Delete(h));
  model.clear();
  ExpectSameAs(model);
}

TEST_F(TreeTest, DeletingALeafRemovesItAndReplacingFirstRecordFixesSeparator) {
  std::map<std::string, std::string> model;
  for (uint32_t i = 1; i <= 200; ++i) {
    ASSERT_TRUE(tree_.Insert(Record(Key(i), std::string(190, 'v'))).ok());
    model[Key(i)] = std::string(190, 'v');
  }
  size_t pages = store_.PageCount();
  // Delete the first record of some leaf: its separator must follow (Verify checks it).
  Page* root = *store_.GetPage(store_.RootNumber());
  std::string second_leaf(root->HeaderAt(root->Next(root->First())));
  ASSERT_TRUE(*tree_.Delete(second_leaf));
  model.erase(second_leaf);
  ExpectSameAs(model);
  // Delete the whole last leaf.
  Page* last_leaf = *store_.GetPage(root->ChildAt(root->Last()));
  std::vector<std::string> doomed;
  for (Page::Node n = last_leaf->First(); n != Page::kNil; n = last_leaf->Next(n))
    doomed.emplace_back(last_leaf->HeaderAt(n));
  for (const auto& h : doomed) {
    ASSERT_TRUE(*tree_.Delete(h));
    model.erase(h);
  }
  EXPECT_EQ(store_.PageCount(), pages - 1);
  ExpectSameAs(model);
  // Next after a leaf's last record is the first record of the following leaf.
  Page* first_leaf = *store_.GetPage(root->ChildAt(root->First()));
  Record r;
  ASSERT_TRUE(*tree_.NextAfter(first_leaf->HeaderAt(first_leaf->Last()), &r));
  EXPECT_EQ(r.Header(), root->HeaderAt(root->Next(root->First())));
}

TEST_F(TreeTest, HintedAppendsAndDeletes) {
  Hint hint;
  BTree::SetHint(&hint, "");
  std::map<std::string, std::string> model;
  Record r;
  EXPECT_FALSE(*tree_.RefreshHint(&hint, &r));  // no page yet
  for (uint32_t i = 1; i <= 3000; ++i) {
    ASSERT_TRUE(tree_.AppendAtHint(&hint, Record(Key(i), "seg")).ok());
    model[Key(i)] = "seg";
    EXPECT_EQ(hint.header, Key(i));
  }
  ExpectSameAs(model);
  // A hint whose record sorts elsewhere falls back to the normal insert.
  BTree::SetHint(&hint, Key(10));
  ASSERT_TRUE(tree_.AppendAtHint(&hint, Record(Key(5000), "far")).ok());
  model[Key(5000)] = "far";
  // Delete backwards through the hint.
  BTree::SetHint(&hint, Key(3000));
  ASSERT_TRUE(*tree_.RefreshHint(&hint, &r));
  for (uint32_t i = 3000; i > 1000; --i) {
    ASSERT_EQ(hint.header, Key(i));
    ASSERT_TRUE(tree_.DeleteAtHint(&hint).ok());
    model.erase(Key(i));
  }
  EXPECT_EQ(hint.header, Key(1000));
  ExpectSameAs(model);
  BTree::SetHint(&hint, Key(1500));
  ASSERT_TRUE(*tree_.RefreshHint(&hint, &r));
  EXPECT_EQ(r.Header(), Key(1000));  // at or before
}

// Hints whose leaf changes under them (records inserted and deleted around them, leaves
// split, hinted records rewritten by a delete and an append as counters are) must still
// find the record at or before their header.
TEST_F(TreeTest, HintsFollowTheirLeafThroughChanges) {
  std::map<std::string, std::string> model;
  for (uint32_t i = 1; i <= 2000; ++i) {
    ASSERT_TRUE(tree_.Insert(Record(Key(2 * i), "r")).ok());
    model[Key(2 * i)] = "r";
  }
  std::mt19937 rng(5);
  std::vector<Hint> hints(8);
  for (Hint& hint : hints) BTree::SetHint(&hint, Key(2 * (1 + rng() % 2000) + rng() % 2));
  for (int step = 0; step < 4000; ++step) {
    Hint& hint = hints[rng() % hints.size()];
    uint32_t near = 0;
    for (int i = 0; i < 4; ++i) near = near << 8 | static_cast<uint8_t>(hint.header[i]);
    std::string key = Key(near - 12 + rng() % 25);
    Record r;
    switch (rng() % 3) {
      case 0:  // a neighbour comes or goes
        if (model.count(key)) {
          ASSERT_TRUE(*tree_.Delete(key));
          model.erase(key);
        } else {
          std::string data(1 + rng() % 300, 'n');
          ASSERT_TRUE(tree_.Insert(Record(key, data)).ok());
          model[key] = data;
        }
        break;
      case 1: {  // the hinted record is rewritten in place through its hint
        ASSERT_TRUE(*tree_.RefreshHint(&hint, &r));
        if (r.Header() != hint.header) break;
        std::string data = std::to_string(step);
        ASSERT_TRUE(tree_.DeleteAtHint(&hint).ok());
        ASSERT_TRUE(tree_.AppendAtHint(&hint, Record(key = std::string(r.Header()), data)).ok());
        model[key] = data;
        break;
      }
      default:  // another hint moves near this one
        BTree::SetHint(&hints[rng() % hints.size()], key);
    }
    for (Hint& h : hints) {
      ASSERT_TRUE(tree_.RefreshHint(&h, &r).ok());
      auto at = model.upper_bound(h.header);
      if (at == model.begin()) continue;
      --at;
      ASSERT_EQ(r.Header(), at->first) << "step " << step;
      ASSERT_EQ(r.Data(), at->second) << "step " << step;
    }
  }
  ExpectSameAs(model);
}

// Counts the pages a search asks the store for.
class CountingStore : public MemoryPageStore {
 public:
  Result<Page*> GetPage(int32_t number) override {
    ++gets;
    return MemoryPageStore::GetPage(number);
  }
  int gets = 0;
};

// Once the index has stayed unchanged for a while, a lookup anywhere in a tree three
// levels high goes straight to its leaf (one page asked for instead of three), and it
// answers as the descent does through splits, emptied leaves and lookups of absent
// headers, whether the leaf list is fresh or out of date.
// With `alike`, many leaves' bounds agree in their first 16 bytes, which the search over
// packed bytes cannot order.
class FlatLeaves : public ::testing::TestWithParam<bool> {};

TEST_P(FlatLeaves, LookupsGoStraightToTheLeafAndAnswerAsTheDescent) {
  const bool alike = GetParam();
  CountingStore store;
  BTree tree(&store);
  // Long headers keep index pages small, so that a few thousand records make three levels.
  auto header = [alike](uint32_t n) {
    return Key(alike ? n % 7 : n) + std::string(150, 'h') + Key(n);
  };
  std::map<std::string, std::string> model;
  for (uint32_t i = 0; i < 12000; ++i) {
    ASSERT_TRUE(tree.Insert(Record(header(2 * i), std::to_string(i))).ok());
    model[header(2 * i)] = std::to_string(i);
  }
  ASSERT_GE((*store.GetPage(store.RootNumber()))->level(), 2);
  std::mt19937 rng(3);
  // Random lookups, or with `near` ones close to the one before (two streams, as a scan's
  // data records and memos), which the leaf list's fingers catch. Every second lookup
  // also asks for its header and the one before together, which the list answers when
  // both are present.
  auto look_up = [&](int count, bool expect_straight, bool near = false) {
    uint32_t at[2] = {static_cast<uint32_t>(rng() % 24001), static_cast<uint32_t>(rng() % 24001)};
    std::string before;
    for (int i = 0; i < count; ++i) {
      uint32_t& stream = at[i % 2];
      stream = near ? (stream + rng() % 9) % 24001 : rng() % 24001;
      std::string h = header(stream);  // odd numbers are absent
      if (i % 2 == 1) {
        const Record* first = nullptr;
        const Record* second = nullptr;
        store.gets = 0;
        auto both = tree.FindBothInPlace(before, h, &first, &second);
        ASSERT_TRUE(both.ok());
        const bool present = model.count(before) && model.count(h);
        if (*both) {
          ASSERT_TRUE(present) << i;
          ASSERT_EQ(first->Data(), model[before]) << i;
          ASSERT_EQ(second->Data(), model[h]) << i;
          ASSERT_LE(store.gets, 2) << i;
        } else if (expect_straight) {
          ASSERT_FALSE(present) << i;
          // The one of the two that is there is given all the same.
          if (model.count(before)) {
            ASSERT_NE(first, nullptr) << i;
            ASSERT_EQ(first->Data(), model[before]) << i;
          }
          if (model.count(h)) {
            ASSERT_NE(second, nullptr) << i;
            ASSERT_EQ(second->Data(), model[h]) << i;
          }
        }
      }
      before = h;
      auto it = model.find(h);
      store.gets = 0;
      auto found = tree.FindInPlace(h);
      ASSERT_TRUE(found.ok());
      if (it == model.end()) {
        ASSERT_EQ(*found, nullptr) << i;
        continue;
      }
      ASSERT_NE(*found, nullptr) << i;
      ASSERT_EQ((*found)->Data(), it->second) << i;
      if (expect_straight) {
        ASSERT_LE(store.gets, 1) << i;
      }
    }
  };
  look_up(200, false);  // the list is made along the way
  look_up(2000, true);
  look_up(2000, true, true);
  for (int round = 0; round < 4; ++round) {
    // Leaves split (new separators) and leaves emptied (separators gone).
    for (uint32_t i = 0; i < 600; ++i) {
      uint32_t n = 2 * (rng() % 12000) + 1;
      if (model.count(header(n))) continue;
      ASSERT_TRUE(tree.Insert(Record(header(n), "new")).ok());
      model[header(n)] = "new";
    }
    uint32_t from = 2 * (rng() % 11000);
    for (uint32_t n = from; n < from + 300; ++n) {
      if (model.erase(header(n))) {
        ASSERT_TRUE(*tree.Delete(header(n)));
      }
    }
    look_up(100, false);
    look_up(1000, true);
    look_up(1000, true, true);
  }
  store.Clear();  // pages read afresh: nothing learnt before may be used
  model.clear();
  for (uint32_t i = 0; i < 3000; ++i) {
    ASSERT_TRUE(tree.Insert(Record(header(3 * i), "again")).ok());
    model[header(3 * i)] = "again";
  }
  look_up(1000, false);
}

INSTANTIATE_TEST_SUITE_P(Bounds, FlatLeaves, ::testing::Bool());

// Lookups a scan's look-ahead foresaw answer as a map does when the tree changed between
// the two, also when the leaf list was made afresh in between with a small part of its
// leaves.
TEST(FlatLeavesAhead, ForeseenLookupsAnswerAsAMapAfterTheTreeChanged) {
  CountingStore store;
  BTree tree(&store);
  auto data = [](uint32_t n) { return "D" + Key(n); };
  auto memo = [](uint32_t n) { return "M" + Key(n); };
  std::map<std::string, std::string> model;
  auto put = [&](uint32_t n) {
    for (const std::string& h : {data(n), memo(n)}) {
      if (model.count(h)) continue;
      ASSERT_TRUE(tree.Insert(Record(h, std::string(200, 'a' + n % 26))).ok());
      model[h] = std::string(200, 'a' + n % 26);
    }
  };
  auto drop = [&](uint32_t n) {
    for (const std::string& h : {data(n), memo(n)}) {
      if (model.erase(h)) {
        ASSERT_TRUE(*tree.Delete(h));
      }
    }
  };
  for (uint32_t n = 0; n < 8000; n += 2) put(n);
  std::mt19937 rng(5);
  auto settle = [&] {  // lookups enough for the list to be made for the tree as it is
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(tree.FindInPlace(data(rng() % 8000)).ok());
  };
  settle();
  LookupsAhead ahead;
  for (int round = 0; round < 300; ++round) {
    const uint32_t start = rng() % 8000;
    std::string headers[16];
    std::string_view views[16];
    for (uint32_t i = 0; i < 8; ++i) {
      headers[2 * i] = data(start + 3 * i);  // some absent (odd numbers)
      headers[2 * i + 1] = memo(start + 3 * i);
    }
    for (int i = 0; i < 16; ++i) views[i] = headers[i];
    tree.PrefetchFinds(views, 16, true, &ahead);
    if (round % 3 == 1) {
      for (uint32_t n = start; n < start + 40; ++n) (n % 5 == 0) ? drop(n) : put(n);
      settle();
    } else if (round == 150) {
      for (uint32_t n = 0; n < 8000; ++n)
        if (n % 1000 != 0) drop(n);
      settle();
    }
    for (uint32_t i = 0; i < 8; ++i) {
      const Record* found[2] = {nullptr, nullptr};
      auto both =
          tree.FindBothInPlace(headers[2 * i], headers[2 * i + 1], &found[0], &found[1], &ahead);
      ASSERT_TRUE(both.ok());
      ASSERT_EQ(*both, found[0] && found[1]) << round;
      // What was found together is checked before anything else asks the tree.
      for (int j = 0; j < 2; ++j) {
        if (found[j] == nullptr) continue;
        const std::string& h = headers[2 * i + j];
        ASSERT_EQ(found[j]->Header(), h) << round;
        ASSERT_TRUE(model.count(h)) << round;
        ASSERT_EQ(found[j]->Data(), model[h]) << round;
      }
      for (int j = 0; j < 2; ++j) {
        if (found[j] != nullptr) continue;
        const std::string& h = headers[2 * i + j];
        auto alone = tree.FindInPlace(h);
        ASSERT_TRUE(alone.ok());
        ASSERT_EQ(*alone != nullptr, model.count(h) == 1) << round << " " << h.size();
      }
    }
  }
  ASSERT_TRUE(tree.Verify().ok());
}

// A scan that reaches the end of a leaf goes on in the next leaf of the list, one page
// asked for, while the list holds; records inserted ahead (splits) and ranges deleted
// ahead and behind (emptied and freed leaves) between steps leave it, and its look-ahead,
// answering as a map does. The headers share their first 16 bytes, as the entries of one
// key value do.
TEST(FlatLeavesScan, CrossesLeavesThroughTheListAndAnswersAsAMap) {
  CountingStore store;
  BTree tree(&store);
  auto header = [](uint32_t n) { return std::string(20, 'k') + Key(n); };
  std::map<std::string, std::string> model;
  for (uint32_t i = 0; i < 6000; ++i) {
    ASSERT_TRUE(tree.Insert(Record(header(2 * i), std::string(120, 'd'))).ok());
    model[header(2 * i)] = std::string(120, 'd');
  }
  std::mt19937 rng(11);
  // Lookups enough for the list to be made for the tree as it is.
  auto make_list = [&] {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(tree.FindInPlace(header(99999)).ok());
  };
  make_list();
  std::string at = header(0);
  TreeCursor cursor;
  bool changed = true;  // the first step searches
  int steps = 0, crossings = 0;
  size_t looked_ahead = 0;
  for (auto next = model.upper_bound(at); next != model.end(); next = model.upper_bound(at)) {
    store.gets = 0;
    Record r;
    auto found = tree.NextAfter(at, &r, &cursor);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(*found) << steps;
    ASSERT_EQ(r.Header(), next->first) << steps;
    ASSERT_EQ(r.Data(), next->second) << steps;
    if (!changed) {
      ASSERT_LE(store.gets, 1) << steps;
    }
    crossings += store.gets;
    at = std::string(r.Header());
    // The look-ahead gives the records that follow in the leaf, as the map has them.
    const Record* ahead[8];
    const size_t n_ahead = tree.Following(cursor, at, ahead, 8);
    auto expected = model.upper_bound(at);
    for (size_t i = 0; i < n_ahead; ++i, ++expected) {
      ASSERT_NE(expected, model.end()) << steps;
      ASSERT_EQ(ahead[i]->Header(), expected->first) << steps;
      ASSERT_EQ(ahead[i]->Data(), expected->second) << steps;
    }
    looked_ahead += n_ahead;
    ASSERT_EQ(tree.Following(cursor, header(0), ahead, 8), 0u) << "not the cursor's record";
    changed = false;
    if (++steps % 700 == 0) {
      uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n = n << 8 | static_cast<uint8_t>(at[20 + i]);
      if (steps % 1400 == 0) {
        for (uint32_t k = n + 1; k < n + 60; k += 2) {  // splits just ahead
          ASSERT_TRUE(tree.Insert(Record(header(k), "new")).ok());
          model[header(k)] = "new";
        }
      } else {
        // A stretch ahead deleted, and one behind (the leaves after it move up the list).
        for (uint32_t k = n + 40; k < n + 400; ++k) {
          if (model.erase(header(k))) {
            ASSERT_TRUE(*tree.Delete(header(k)));
          }
        }
        for (uint32_t k = n > 700 ? n - 700 : 0; k + 100 < n; ++k) {
          if (model.erase(header(k))) {
            ASSERT_TRUE(*tree.Delete(header(k)));
          }
        }
      }
      changed = true;
      make_list();
    }
  }
  Record r;
  ASSERT_FALSE(*tree.NextAfter(at, &r));
  EXPECT_GT(crossings, 50);                   // the scan did cross leaves through the list
  EXPECT_GT(looked_ahead, model.size() * 4);  // most steps looked ahead all 8
  ASSERT_TRUE(tree.Verify().ok());
}

}  // namespace
}  // namespace cantaro::vdb
