// The page cache's reserve of dropped pages: what the trim drops comes back unchanged, a
// page number given to another page never revives the old one, the reserve stays within
// its bound, and a change by another station is never answered from it.
#include "vdb/storage/page_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Contents;
using testing::kCreate;
using testing::kReadOnly;
using testing::kReadWrite;
using testing::OpenOrDie;
using testing::TempDir;

std::unique_ptr<Page> PageWith(int32_t number, const std::string& header, size_t data) {
  auto page = std::make_unique<Page>(number, 0);
  page->Insert(Record(header, std::string(data, 'd')));
  return page;
}

// Adds clean pages 0..count-1 (one record each) and trims until the cache holds fewer
// than 100 clean pages.
void FillAndTrim(PageCache* cache, int count, size_t data) {
  for (int i = 0; i < count; ++i) cache->Add(PageWith(i, "h" + std::to_string(i), data), false);
  cache->Trim();
}

TEST(PageCacheReserve, TrimmedPagesComeBackUnchanged) {
  PageCache cache;
  FillAndTrim(&cache, 150, 10);
  ASSERT_LT(cache.CleanCount(), 100u);
  ASSERT_EQ(cache.CleanCount() + cache.ReserveCount(), 150u);
  EXPECT_EQ(cache.Peek(0), nullptr);  // the oldest went first
  Page* p = cache.Revive(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cache.Peek(0), p);
  EXPECT_FALSE(p->cache.dirty);
  EXPECT_EQ(p->RecordAt(p->First()).Header(), "h0");
  EXPECT_EQ(cache.Revive(0), nullptr);  // it is cached now, no longer reserved
  cache.Clear();
  EXPECT_EQ(cache.ReserveCount(), 0u);
  EXPECT_EQ(cache.Revive(1), nullptr);
}

TEST(PageCacheReserve, ANumberGivenToAnotherPageForgetsTheReservedOne) {
  PageCache cache;
  FillAndTrim(&cache, 150, 10);
  ASSERT_EQ(cache.Peek(3), nullptr);
  // A new page takes number 3 (by Add, as a page read, and by Renumber, as a moved page).
  cache.Add(PageWith(3, "new3", 10), false);
  Page* moved = cache.Add(PageWith(-1, "moved", 10), true);
  cache.Renumber(moved, 4);
  cache.Drop(cache.Peek(3));
  cache.Drop(moved);
  EXPECT_EQ(cache.Revive(3), nullptr);
  EXPECT_EQ(cache.Revive(4), nullptr);
  EXPECT_NE(cache.Revive(5), nullptr);
}

// Lookups go through a memo of recent finds: a page found once must not be answered for
// its number after it was renumbered, dropped, trimmed into the reserve or cleared, and
// numbers that share a memo slot (256 apart) must not answer for each other.
TEST(PageCacheLookup, RecentFindsFollowEveryMove) {
  PageCache cache;
  Page* a = cache.Add(PageWith(7, "a", 10), false);
  Page* b = cache.Add(PageWith(7 + 256, "b", 10), false);
  ASSERT_EQ(cache.Peek(7), a);
  ASSERT_EQ(cache.Peek(7 + 256), b);
  EXPECT_EQ(cache.Peek(7 + 512), nullptr);
  EXPECT_EQ(cache.Peek(7), a);

  cache.Renumber(a, 9);
  EXPECT_EQ(cache.Peek(7), nullptr);
  EXPECT_EQ(cache.Peek(9), a);
  cache.Renumber(b, 7);
  EXPECT_EQ(cache.Peek(7), b);
  EXPECT_EQ(cache.Peek(7 + 256), nullptr);

  cache.Drop(b);
  EXPECT_EQ(cache.Peek(7), nullptr);
  Page* c = cache.Add(PageWith(7, "c", 10), false);
  EXPECT_EQ(cache.Peek(7), c);

  // Found, then trimmed into the reserve: not cached any more until revived.
  PageCache trimmed;
  for (int i = 0; i < 150; ++i) trimmed.Add(PageWith(i, "h" + std::to_string(i), 10), false);
  ASSERT_NE(trimmed.Peek(0), nullptr);
  for (int i = 1; i < 150; ++i) ASSERT_NE(trimmed.Find(i), nullptr);  // 0 is now the oldest
  trimmed.Trim();
  EXPECT_EQ(trimmed.Peek(0), nullptr);
  Page* revived = trimmed.Revive(0);
  ASSERT_NE(revived, nullptr);
  EXPECT_EQ(trimmed.Peek(0), revived);
  trimmed.Clear();
  EXPECT_EQ(trimmed.Peek(0), nullptr);
  EXPECT_EQ(trimmed.Peek(149), nullptr);
}

// Thousands of pages added, dropped and renumbered (provisional numbers are negative):
// every lookup agrees with a plain map of what should be there, however the numbers
// collide in the index.
TEST(PageCacheLookup, AgreesWithAMapThroughAddsDropsAndRenumbers) {
  PageCache cache;
  std::map<int32_t, Page*> expected;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> number(-3000, 30000);
  for (int step = 0; step < 20000; ++step) {
    int32_t n = number(rng) * 7;  // multiples share probe runs more than random numbers
    auto it = expected.find(n);
    switch (step % 3) {
      case 0:
        if (it == expected.end()) expected[n] = cache.Add(PageWith(n, "p", 1), step % 2 == 0);
        break;
      case 1:
        if (it != expected.end()) {
          cache.Drop(it->second);
          expected.erase(it);
        }
        break;
      default:
        if (it != expected.end() && !expected.count(n + 1)) {
          cache.Renumber(it->second, n + 1);
          expected[n + 1] = it->second;
          expected.erase(n);
        }
    }
    int32_t probe = number(rng) * 7;
    auto want = expected.find(probe);
    ASSERT_EQ(cache.Peek(probe), want == expected.end() ? nullptr : want->second) << step;
  }
  for (const auto& [n, page] : expected) ASSERT_EQ(cache.Peek(n), page) << n;
}

TEST(PageCacheReserve, StaysWithinItsBound) {
  const size_t bound = 20000;
  PageCache cache(bound);
  FillAndTrim(&cache, 400, 1000);  // about 1018 accounted bytes a page
  EXPECT_LE(cache.ReserveBytes(), bound);
  EXPECT_GT(cache.ReserveCount(), 0u);
  EXPECT_LE(cache.ReserveCount(), bound / 1000);
  // The newest dropped pages are the ones kept.
  EXPECT_EQ(cache.Revive(0), nullptr);
  int newest_dropped = 399 - static_cast<int>(cache.CleanCount());
  EXPECT_NE(cache.Revive(newest_dropped), nullptr);
}

// Pages that keep their record streams (as written pages do): the reserve, once full, gives
// up the oldest pages' streams before the pages, so that it holds more pages than it could
// with their streams, within its bound, each reading and encoding as it did.
TEST(PageCacheReserve, GivesUpKeptStreamsBeforePages) {
  const size_t bound = 60000;
  PageCache cache(bound);
  const int count = 160;  // some 60 pages go to the reserve
  std::map<int, std::string> streams;
  for (int i = 0; i < count; ++i) {
    Page* p = cache.Add(PageWith(i, "h" + std::to_string(i), 1000), false);
    streams[i] = p->RecordStream();
    ASSERT_TRUE(p->HasKeptStream());
  }
  const size_t with_stream = cache.Peek(0)->accounted_size() + cache.Peek(0)->KeptStreamBytes();
  cache.Trim();
  EXPECT_LE(cache.ReserveBytes(), bound);
  const size_t reserved = cache.ReserveCount();
  EXPECT_GT(reserved, bound / with_stream);
  int revived = 0, without_stream = 0;
  for (int i = 0; i < count; ++i) {
    if (cache.Peek(i)) continue;  // still cached
    Page* p = cache.Revive(i);
    if (!p) continue;  // gone
    ++revived;
    if (!p->HasKeptStream()) ++without_stream;
    EXPECT_EQ(p->RecordAt(p->First()).Header(), "h" + std::to_string(i));
    EXPECT_EQ(p->RecordStream(), streams[i]) << i;
  }
  EXPECT_EQ(static_cast<size_t>(revived), reserved);
  EXPECT_GT(without_stream, 0);
}

TEST(PageCacheReserve, AChangeByAnotherStationIsNotReadFromTheReserve) {
  TempDir dir;
  std::string path = dir.File("reserve.VDB");
  auto writer = OpenOrDie(path, kCreate);
  auto key = [](int i) { return "k" + std::to_string(100000 + i); };
  // Far more pages than the cache keeps: most of them end up in the reserve.
  for (int i = 0; i < 3000; ++i)
    ASSERT_TRUE(writer->tree().Insert(Record(key(i), std::string(200, 'a'))).ok());
  ASSERT_TRUE(writer->EndAccess().ok());
  auto reader = OpenOrDie(path, kReadOnly);
  EXPECT_EQ(Contents(*reader).size(), 3000u);
  ASSERT_TRUE(reader->EndAccess().ok());
  ASSERT_TRUE(writer->EnterWriteMode().ok());
  for (int i : {1, 1500, 2998}) {
    ASSERT_TRUE(*writer->tree().Delete(key(i)));
    ASSERT_TRUE(writer->tree().Insert(Record(key(i), std::string(200, 'b'))).ok());
  }
  ASSERT_TRUE(writer->EndAccess().ok());
  testing::Model seen = Contents(*reader);
  ASSERT_EQ(seen.size(), 3000u);
  for (int i : {0, 1, 1500, 2998, 2999})
    EXPECT_EQ(seen[key(i)], std::string(200, i == 0 || i == 2999 ? 'a' : 'b')) << i;
  ASSERT_TRUE(reader->EndAccess().ok());
}

// A file many times the size of a small reserve, read again and again: nearly every read
// goes into a page object given up by another read (pages of many short records reused for
// pages of a few long ones and the other way round, leaves for index pages), and every
// scan, lookup and change answers as the file holds.
TEST(PageCacheSpares, PagesReadIntoPagesGivenUpAnswerAsTheFileHolds) {
  PageCache::SetDefaultReserveBytes(32 << 10);
  TempDir dir;
  std::string path = dir.File("spares.VDB");
  auto file = OpenOrDie(path, kCreate);
  std::map<std::string, std::string> model;
  std::mt19937 rng(9);
  auto header = [](int kind, int i) {
    return std::string(1, 'a' + kind) + std::to_string(100000 + i);
  };
  for (int i = 0; i < 4000; ++i) {
    const int kind = i % 3;  // short, middling and long records, each kind in pages of its own
    const std::string h = header(kind, i), data(kind == 0   ? 8
                                                : kind == 1 ? 120
                                                            : 700,
                                                'a' + i % 26);
    ASSERT_TRUE(file->tree().Insert(Record(h, data)).ok());
    model[h] = data;
  }
  ASSERT_TRUE(file->EndAccess().ok());
  file.reset();
  auto reader = OpenOrDie(path, kReadWrite);
  PageCache::SetDefaultReserveBytes(0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A scan through a cursor, and lookups of every kind in between (twice each, so that
    // pages make their exact tables).
    TreeCursor cursor;
    std::string at;
    auto expected = model.begin();
    for (; expected != model.end(); ++expected) {
      Record r;
      auto found = reader->tree().NextAfter(at, &r, &cursor);
      ASSERT_TRUE(found.ok());
      ASSERT_TRUE(*found);
      ASSERT_EQ(r.Header(), expected->first);
      ASSERT_EQ(r.Data(), expected->second);
      at = expected->first;
      if (rng() % 8 == 0) {
        const std::string probe =
            header(static_cast<int>(rng() % 3), static_cast<int>(rng() % 4000));
        for (int twice = 0; twice < 2; ++twice) {
          auto got = reader->tree().FindInPlace(probe);
          ASSERT_TRUE(got.ok());
          auto want = model.find(probe);
          ASSERT_EQ(*got != nullptr, want != model.end()) << probe;
          if (*got) {
            ASSERT_EQ((*got)->Data(), want->second) << probe;
          }
        }
      }
    }
    Record r;
    ASSERT_FALSE(*reader->tree().NextAfter(at, &r, &cursor));
    // Changes that grow and shrink records (pages split, move to other classes, are
    // written and read again).
    ASSERT_TRUE(reader->EnterWriteMode().ok());
    for (int n = 0; n < 200; ++n) {
      auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
      const std::string h = it->first, data(rng() % 900, 'z');
      ASSERT_TRUE(*reader->tree().Delete(h));
      ASSERT_TRUE(reader->tree().Insert(Record(h, data)).ok());
      it->second = data;
    }
    ASSERT_TRUE(reader->EndAccess().ok());
  }
  EXPECT_EQ(Contents(*reader).size(), model.size());
  ASSERT_TRUE(reader->tree().Verify().ok());
  ASSERT_TRUE(reader->EndAccess().ok());
}

}  // namespace
}  // namespace cantaro::vdb
