// The in-page searches (Find, LastNotGreater, LastLess, FirstGreater) against a sorted
// set, over headers drawn to catch faults in the page's common prefix and packed bytes:
// long shared prefixes, headers that are prefixes of others, zero and 0xFF bytes,
// headers that end just before, at and after the packed bytes, inserts that shorten the
// prefix, erases, Load, SplitInto and MoveAllInto. And the record stream a page keeps
// and patches, against a fresh encoding of its records.
#include "vdb/storage/page.h"

#include "vdb/storage/page_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace cantaro::vdb {
namespace {

using Model = std::set<std::string>;

// A 12-byte start shared by most headers, so that the prefix is long and the packed
// bytes sit past it.
const std::string kStem("\0\0\0\x07\xF3\xFF\x00\x01\xFF\xFF\x00\x00", 12);

class HeaderSource {
 public:
  explicit HeaderSource(uint32_t seed) : rng_(seed) {}

  // A header mostly near those of `present`: the stem, often a padded field, and a tail of
  // 0-14 bytes (across the end of 8 packed bytes), a present header cut short, lengthened
  // by 0x00 or 0xFF bytes or with its last byte changed, and now and then a header that
  // shortens the page's prefix (the stem cut anywhere, or nothing of it).
  std::string Next(const Model& present) {
    int kind = Below(100);
    if (!present.empty() && kind < 45) {
      std::string h = Pick(present);
      switch (Below(4)) {
        case 0: h.resize(Below(static_cast<uint32_t>(h.size()) + 1)); break;
        case 1: h.append(1 + Below(3), '\0'); break;
        case 2: h.append(1 + Below(3), '\xFF'); break;
        default:
          if (!h.empty()) h.back() = static_cast<char>(h.back() + (Below(2) ? 1 : -1));
      }
      return h;
    }
    std::string h = kind < 97 ? kStem : kStem.substr(0, Below(static_cast<uint32_t>(kStem.size())));
    if (kind < 75) {
      // One of a few padded fields, as key values are: many headers agree on far more
      // than 8 bytes after the prefix and differ only further on.
      static const char* const kFields[] = {"AB", "ABBA", "ABBA B", "Z"};
      std::string field = kFields[Below(4)];
      field.resize(12 + Below(2) * 8, Below(2) ? ' ' : '\0');
      h += field;
    }
    for (uint32_t n = Below(15); n > 0; --n) h.push_back(Byte());
    return h;
  }

  const std::string& Pick(const Model& model) {
    return *std::next(model.begin(), Below(static_cast<uint32_t>(model.size())));
  }

  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

 private:
  char Byte() {
    static constexpr char kBytes[] = {'\x00', '\x01', '\x41', '\x7F', '\x80', '\xFE', '\xFF'};
    return kBytes[Below(sizeof kBytes)];
  }

  std::mt19937 rng_;
};

std::string HeaderOr(const Page& page, Page::Node n) {
  return n == Page::kNil ? "<none>" : std::string(page.HeaderAt(n));
}

std::string ModelOr(const Model& model, Model::const_iterator it) {
  return it == model.end() ? "<none>" : *it;
}

std::string Before(const Model& model, Model::const_iterator it) {
  return it == model.begin() ? "<none>" : *std::prev(it);
}

// The page holds exactly `model`, in order, and knows its ends.
void ExpectHolds(const Page& page, const Model& model) {
  ASSERT_EQ(page.Count(), model.size());
  EXPECT_EQ(HeaderOr(page, page.Last()), model.empty() ? "<none>" : *model.rbegin());
  auto it = model.begin();
  for (Page::Node n = page.First(); n != Page::kNil; n = page.Next(n), ++it) {
    ASSERT_NE(it, model.end());
    ASSERT_EQ(page.HeaderAt(n), *it);
  }
  EXPECT_EQ(it, model.end());
}

// Every search answers for `probe` what the sorted set does.
void ExpectSearch(const Page& page, const Model& model, const std::string& probe) {
  auto lower = model.lower_bound(probe), upper = model.upper_bound(probe);
  SCOPED_TRACE(testing::PrintToString(probe));
  EXPECT_EQ(HeaderOr(page, page.Find(probe)), lower != upper ? *lower : "<none>");
  EXPECT_EQ(HeaderOr(page, page.LastNotGreater(probe)), Before(model, upper));
  EXPECT_EQ(HeaderOr(page, page.LastLess(probe)), Before(model, lower));
  EXPECT_EQ(HeaderOr(page, page.FirstGreater(probe)), ModelOr(model, upper));
}

// The searches for every header of the model, its neighbours and `extra` headers more.
void ExpectSearches(const Page& page, const Model& model, HeaderSource* source, int extra) {
  ExpectHolds(page, model);
  for (const std::string& h : model) {
    ExpectSearch(page, model, h);
    ExpectSearch(page, model, h + '\0');
    ExpectSearch(page, model, h.substr(0, h.size() - (h.empty() ? 0 : 1)));
  }
  for (int i = 0; i < extra; ++i) ExpectSearch(page, model, source->Next(model));
  ExpectSearch(page, model, "");
  ExpectSearch(page, model, std::string(20, '\xFF'));
}

void Insert(Page* page, Model* model, const std::string& h) {
  bool fresh = model->insert(h).second;
  Page::Node n = page->Insert(Record(h, "data"));
  ASSERT_EQ(n != Page::kNil, fresh) << testing::PrintToString(h);
  if (fresh) {
    EXPECT_EQ(page->HeaderAt(n), h);
  }
}

void EraseOne(Page* page, Model* model, HeaderSource* source) {
  std::string h = source->Pick(*model);
  Page::Node n = page->Find(h);
  ASSERT_NE(n, Page::kNil) << testing::PrintToString(h);
  page->Erase(n);
  model->erase(h);
}

// Headers that agree on their 8 packed bytes and differ only in length, by zero bytes
// that padding could be mistaken for, or past the packed bytes.
TEST(PageSearch, HeadersAlikeInThePackedBytes) {
  const std::string p = kStem;
  const std::string eight("\x10\x00\x20\x00\x00\xFF\x30\x00", 8);
  Model model = {p,
                 p + std::string(1, '\0'),
                 p + std::string(3, '\0'),
                 p + eight.substr(0, 7),
                 p + eight,
                 p + eight + std::string(1, '\0'),
                 p + eight + "\x01",
                 p + eight + std::string("\x01\x00", 2),
                 p + eight + "\xFF\xFF",
                 p + std::string(8, '\xFF'),
                 p + std::string(9, '\xFF')};
  Page page(1, 0);
  for (const std::string& h : model) ASSERT_NE(page.Insert(Record(h, "")), Page::kNil);
  HeaderSource source(1);
  ExpectSearches(page, model, &source, 300);
  for (const std::string& probe :
       {p + eight + std::string(2, '\0'), p + eight + std::string("\x00\x01", 2), p.substr(0, 5),
        p + std::string(2, '\0'), p + eight.substr(0, 6)}) {
    ExpectSearch(page, model, probe);
  }

  // The same records read from disk.
  Page loaded(2, 0);
  std::vector<Record> records;
  for (const std::string& h : model) records.emplace_back(h, "");
  loaded.Load(std::move(records), {});
  ExpectSearches(loaded, model, &source, 300);
}

TEST(PageSearch, RandomInsertsAndErasesMatchASortedSet) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    HeaderSource source(seed);
    Page page(1, 0);
    Model model;
    for (int step = 0; step < 1500; ++step) {
      bool erase = !model.empty() && (model.size() > 250 || source.Below(100) < 30);
      if (erase) {
        ASSERT_NO_FATAL_FAILURE(EraseOne(&page, &model, &source));
      } else {
        ASSERT_NO_FATAL_FAILURE(Insert(&page, &model, source.Next(model)));
      }
      if (step % 100 == 0) ExpectSearches(page, model, &source, 50);
      if (::testing::Test::HasFailure()) return;
    }
    ExpectSearches(page, model, &source, 200);
    while (!model.empty()) ASSERT_NO_FATAL_FAILURE(EraseOne(&page, &model, &source));
    ExpectSearches(page, model, &source, 20);
    // An emptied page starts again from its first header.
    ASSERT_NO_FATAL_FAILURE(Insert(&page, &model, "\x01"));
    ASSERT_NO_FATAL_FAILURE(Insert(&page, &model, kStem));
    ExpectSearches(page, model, &source, 50);
  }
}

// Each half of a split, and a page whose records moved down a level, searches exactly as
// before and goes on doing so under further inserts (also ones that shorten the prefix
// of the half) and erases.
TEST(PageSearch, LoadSplitAndMoveKeepSearchesExact) {
  for (uint32_t seed : {4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(seed);
    HeaderSource source(seed);
    Model model;
    while (model.size() < 120) model.insert(source.Next(model));
    std::vector<Record> records;
    std::vector<int32_t> children;
    for (const std::string& h : model) {
      records.emplace_back(h, "x");
      children.push_back(static_cast<int32_t>(children.size()) + 10);
    }
    Page page(1, 1);
    page.Load(std::move(records), std::move(children));
    ExpectSearches(page, model, &source, 100);

    Page right(2, 1);
    page.SplitInto(&right);
    Model left_model, right_model;
    for (Page::Node n = page.First(); n != Page::kNil; n = page.Next(n))
      left_model.emplace(page.HeaderAt(n));
    for (Page::Node n = right.First(); n != Page::kNil; n = right.Next(n))
      right_model.emplace(right.HeaderAt(n));
    ASSERT_EQ(left_model.size() + right_model.size(), model.size());
    ASSERT_FALSE(left_model.empty());
    ASSERT_FALSE(right_model.empty());
    EXPECT_LT(*left_model.rbegin(), *right_model.begin());
    ExpectSearches(page, left_model, &source, 100);
    ExpectSearches(right, right_model, &source, 100);

    for (int i = 0; i < 60; ++i) {
      ASSERT_NO_FATAL_FAILURE(Insert(&page, &left_model, source.Next(left_model)));
      ASSERT_NO_FATAL_FAILURE(Insert(&right, &right_model, source.Next(right_model)));
      if (i % 3 == 0) {
        ASSERT_NO_FATAL_FAILURE(EraseOne(&right, &right_model, &source));
      }
    }
    ExpectSearches(page, left_model, &source, 100);
    ExpectSearches(right, right_model, &source, 100);

    Page lower(3, 1);
    right.MoveAllInto(&lower);
    EXPECT_TRUE(right.Empty());
    ExpectSearches(right, {}, &source, 20);
    ExpectSearches(lower, right_model, &source, 100);
    ASSERT_NO_FATAL_FAILURE(Insert(&lower, &right_model, std::string(1, '\xFF')));
    ExpectSearches(lower, right_model, &source, 100);
  }
}

Model HeadersOf(const Page& page) {
  Model model;
  for (Page::Node n = page.First(); n != Page::kNil; n = page.Next(n))
    model.emplace(page.HeaderAt(n));
  return model;
}

// A page object used again for another page's content (as the cache reuses the pages it
// gives up) is that page: the same searches, the same dividing record, the same record
// stream and children as a new page loaded with it, through contents growing and
// shrinking from one load to the next, and it takes inserts and splits as a new one does.
TEST(PageReuse, APageLoadedIntoASpareIsThePageLoadedAfresh) {
  HeaderSource source(8);
  Page reused(1, 0);
  std::vector<Record> decoded;  // as the reads' image: its buffers go round
  for (size_t size : {150u, 3u, 90u, 1u, 200u, 40u}) {
    SCOPED_TRACE(size);
    const uint8_t level = size % 2 == 0 ? 1 : 0;
    Model model;
    while (model.size() < size) model.insert(source.Next(model));
    std::vector<Record> records;
    std::vector<int32_t> children;
    std::vector<uint32_t> stored_children;
    decoded.resize(model.size());
    size_t i = 0;
    for (const std::string& h : model) {
      const std::string data = level ? "" : std::string(i % 7 * 9, 'd');
      records.emplace_back(h, data);
      decoded[i].bytes.assign(h + data);
      decoded[i].header_length = static_cast<uint16_t>(h.size());
      if (level) {
        children.push_back(static_cast<int32_t>(1000 + i));
        stored_children.push_back(static_cast<uint32_t>(1000 + i));
      }
      ++i;
    }
    Page fresh(2, level);
    fresh.Load(std::move(records), std::move(children));
    reused.Reset(2, level);
    EXPECT_TRUE(reused.Empty());
    reused.LoadFrom(&decoded, stored_children);
    EXPECT_EQ(reused.level(), level);
    EXPECT_EQ(reused.accounted_size(), fresh.accounted_size());
    EXPECT_EQ(reused.HeaderAt(reused.Root()), fresh.HeaderAt(fresh.Root()));
    EXPECT_EQ(reused.RecordStream(), fresh.RecordStream());
    std::vector<int32_t> got, want;
    reused.CollectChildren(&got);
    fresh.CollectChildren(&want);
    EXPECT_EQ(got, want);
    ExpectSearches(reused, model, &source, 100);
    for (int k = 0; k < 30; ++k)
      ASSERT_NO_FATAL_FAILURE(Insert(&reused, &model, source.Next(model)));
    ExpectSearches(reused, model, &source, 50);
    if (reused.Count() >= 2) {
      Page right(3, level);
      reused.SplitInto(&right);
      Model both = HeadersOf(reused);
      for (const std::string& h : HeadersOf(right)) both.insert(h);
      EXPECT_EQ(both, model);
    }
  }
}

// Two pages of headers that mostly end within the 8 bytes after the prefix, as a data
// record's and a memo segment's do, searched again and again between changes, so that the
// exact searches answer from a page's table: headers that differ only by trailing zero
// bytes (which the packed bytes' padding cannot tell apart) or by their last byte, probes
// a byte longer or shorter than a header. Now and then a header too long for the table, or
// one that shortens the prefix, makes the tree answer instead until it is erased. Inserts,
// erases, loads and splits between the searches; Find for two pages at once answers as Find
// does for each.
TEST(PageSearch, ShortHeadersSearchedBetweenChangesMatchASortedSet) {
  for (uint32_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(seed);
    HeaderSource source(seed);
    auto next = [&](const Model& present) {
      const uint32_t kind = source.Below(100);
      if (!present.empty() && kind < 30) {
        std::string h = source.Pick(present);
        if (h.size() > kStem.size() && source.Below(2)) {
          h.back() = static_cast<char>(h.back() + 1);
        } else {
          h.append(1, source.Below(2) ? '\0' : '\x01');
        }
        return h;
      }
      std::string h = kind < 97 ? kStem : kStem.substr(0, source.Below(12));
      for (uint32_t n = kind < 92 ? source.Below(9) : 9 + source.Below(4); n > 0; --n)
        h.push_back(static_cast<char>(source.Below(3) == 0 ? '\0' : source.Below(256)));
      return h;
    };
    std::unique_ptr<Page> pages[2] = {std::make_unique<Page>(1, 0), std::make_unique<Page>(2, 0)};
    Model models[2];
    int32_t numbers = 3;
    for (int step = 0; step < 300; ++step) {
      const uint32_t i = source.Below(2);
      Page& page = *pages[i];
      Model& model = models[i];
      const uint32_t kind = source.Below(100);
      if (model.size() < 3 || kind < 55) {
        ASSERT_NO_FATAL_FAILURE(Insert(&page, &model, next(model)));
      } else if (kind < 85) {
        ASSERT_NO_FATAL_FAILURE(EraseOne(&page, &model, &source));
      } else if (kind < 92) {
        std::vector<Record> records;
        for (const std::string& h : model) records.emplace_back(h, "data");
        page.Load(std::move(records), {});
      } else {
        // The right half replaces the other page.
        auto right = std::make_unique<Page>(numbers++, 0);
        page.SplitInto(right.get());
        models[1 - i] = HeadersOf(*right);
        model = HeadersOf(page);
        pages[1 - i] = std::move(right);
      }
      for (uint32_t j = 0; j < 2; ++j) {
        ExpectSearches(*pages[j], models[j], &source, 10);
        if (::testing::Test::HasFailure()) return;
      }
      for (int k = 0; k < 20; ++k) {
        std::string_view probes[2];
        std::string texts[2];
        for (uint32_t j = 0; j < 2; ++j) {
          texts[j] =
              models[j].empty() || source.Below(3) == 0 ? next(models[j]) : source.Pick(models[j]);
          probes[j] = texts[j];
        }
        const Page* const both[2] = {pages[0].get(), pages[1].get()};
        Page::Node found[2];
        Page::FindEach(both, probes, found);
        for (uint32_t j = 0; j < 2; ++j) {
          ASSERT_EQ(HeaderOr(*pages[j], found[j]), HeaderOr(*pages[j], pages[j]->Find(probes[j])))
              << testing::PrintToString(texts[j]);
          ASSERT_EQ(found[j] != Page::kNil, models[j].count(texts[j]) == 1);
        }
      }
    }
  }
}

// A page of data record headers (a table, a kind, a record number) taken to sizes from a
// few records to a few hundred and back: its exact table grows past the page's own memory,
// then shrinks into memory made for a larger one and grows again. Each size is searched
// twice over (the second time from the table) for every record and for the numbers between
// them, which are never present.
TEST(PageSearch, ExactTablesOfEverySizeFindWhatThePageHolds) {
  auto header = [](uint32_t number) {
    std::string h("\0\0\0\x07\xF3", 5);
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<char>(number >> shift));
    return h;
  };
  constexpr uint32_t kMost = 320;
  std::vector<uint32_t> order;  // the odd numbers, in a shuffled order
  for (uint32_t n = 0; n < kMost; ++n) order.push_back(2 * n + 1);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  Page page(1, 0);
  Model model;
  size_t next = 0;  // order[0, next) have been inserted, some erased since
  std::mt19937 rng(6);
  for (size_t count : {5, 30, 70, 140, 300, 40, 200, 10, 100}) {
    SCOPED_TRACE(count);
    while (model.size() < count) {
      if (next == order.size()) next = 0;
      const std::string h = header(order[next++]);
      if (model.count(h) == 0) {
        ASSERT_NO_FATAL_FAILURE(Insert(&page, &model, h));
      }
    }
    while (model.size() > count) {
      const std::string h = *std::next(model.begin(), static_cast<long>(rng() % model.size()));
      page.Erase(page.Find(h));
      model.erase(h);
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t n = 0; n <= 2 * kMost; ++n) {
        const std::string h = header(n);
        ASSERT_EQ(HeaderOr(page, page.Find(h)), model.count(h) ? h : "<none>") << n;
      }
    }
  }
}

// What EncodeRecordStream makes of the page's records.
std::string FreshStream(const Page& page) {
  std::vector<const Record*> records;
  page.Collect(&records, nullptr);
  std::string stream;
  EncodeRecordStream(records, &stream);
  return stream;
}

// A node with two children, or kNil.
Page::Node TwoChildNode(const Page& page, HeaderSource* source) {
  std::vector<Page::Node> found;
  for (Page::Node n = page.First(); n != Page::kNil; n = page.Next(n))
    if (page.LeftOf(n) != Page::kNil && page.RightOf(n) != Page::kNil) found.push_back(n);
  return found.empty() ? Page::kNil : found[source->Below(static_cast<uint32_t>(found.size()))];
}

// Pages driven through batches of inserts, erases (of the first, the last, a node with two
// children, any), child changes, loads, splits and root splits; after each batch each page's
// stream equals a fresh encoding of its records. The data lengths are few, so that
// neighbours often repeat a length and the flags vary, and some headers share more than
// 63 bytes.
TEST(PageStream, MatchesAFreshEncodingAfterEveryBatch) {
  const std::string long_stem = kStem + std::string(60, 'L');
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(seed);
    HeaderSource source(seed);
    std::vector<std::unique_ptr<Page>> pages;
    pages.push_back(std::make_unique<Page>(1, seed % 2));
    auto record = [&](const Model& present) {
      std::string h = source.Next(present);
      if (source.Below(8) == 0) h = long_stem + h.substr(std::min(h.size(), kStem.size()));
      static constexpr size_t kDataLengths[] = {0, 3, 3, 9};
      const size_t length = kDataLengths[source.Below(4)];
      return Record(h, std::string(length, static_cast<char>(source.Below(3))));
    };
    for (int batch = 0; batch < 400; ++batch) {
      for (uint32_t op = 0, ops = 1 + source.Below(6); op < ops; ++op) {
        Page& page = *pages[source.Below(static_cast<uint32_t>(pages.size()))];
        const uint32_t kind = source.Below(100);
        if (page.Count() < 3 || kind < 45) {
          page.Insert(record(HeadersOf(page)), static_cast<int32_t>(source.Below(50)));
        } else if (kind < 52) {
          page.Erase(page.First());
        } else if (kind < 59) {
          page.Erase(page.Last());
        } else if (kind < 70) {
          Page::Node n = TwoChildNode(page, &source);
          if (n != Page::kNil) page.Erase(n);
        } else if (kind < 80) {
          Model model = HeadersOf(page);
          page.Erase(page.Find(source.Pick(model)));
        } else if (kind < 85) {
          page.SetChild(page.Root(), static_cast<int32_t>(source.Below(50)));
        } else if (kind < 89) {
          // The page read again, as from disk: its own records or new ones.
          std::vector<const Record*> now;
          std::vector<int32_t> children;
          page.Collect(&now, &children);
          std::vector<Record> records;
          for (const Record* r : now) records.push_back(*r);
          if (source.Below(2) == 0) {
            Model model;
            records.clear();
            while (model.size() < 40) {
              Record r = record(model);
              if (model.insert(std::string(r.Header())).second) records.push_back(std::move(r));
            }
            std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
              return CompareHeaders(a.Header(), b.Header()) < 0;
            });
            children.assign(records.size(), 7);
          }
          page.Load(std::move(records), std::move(children));
        } else if (kind < 96 || pages.size() >= 4) {
          if (pages.size() >= 4) pages.erase(pages.begin());
          Page& split = *pages[source.Below(static_cast<uint32_t>(pages.size()))];
          if (split.Count() < 2) continue;
          const auto number = static_cast<int32_t>(pages.size()) + 1;
          pages.push_back(std::make_unique<Page>(number, split.level()));
          EXPECT_EQ(pages.back()->RecordStream(), "");  // an empty page's stream is current
          split.SplitInto(pages.back().get());
        } else {
          auto lower = std::make_unique<Page>(static_cast<int32_t>(pages.size()) + 1, page.level());
          EXPECT_EQ(lower->RecordStream(), "");
          const std::string before = page.RecordStream();
          page.MoveAllInto(lower.get());
          EXPECT_EQ(lower->RecordStream(), before);
          EXPECT_EQ(page.RecordStream(), "");
          pages.push_back(std::move(lower));
        }
      }
      for (const auto& page : pages) {
        ASSERT_EQ(page->RecordStream(), FreshStream(*page)) << "batch " << batch;
      }
    }
  }
}

}  // namespace
}  // namespace cantaro::vdb
