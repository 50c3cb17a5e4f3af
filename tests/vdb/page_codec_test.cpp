// Byte-level examples of the page format: compression, record stream, page images, and
// damaged input.
#include "vdb/storage/page_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace cantaro::vdb {
namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

TEST(Compression, RunOfFourBecomesLiteralRepeatAndEmptyTail) {
  std::string out;
  ASSERT_TRUE(CompressStream(Bytes({0x41, 0x41, 0x41, 0x41}), &out));
  EXPECT_EQ(out, Bytes({0x01, 0x41, 0x03, 0x00}));
  std::string back;
  ASSERT_TRUE(ExpandStream(out, 4, &back).ok());
  EXPECT_EQ(back, Bytes({0x41, 0x41, 0x41, 0x41}));
}

TEST(Compression, RunsBelowFourStayLiteral) {
  std::string out;
  EXPECT_FALSE(CompressStream(Bytes({0x41, 0x41, 0x41, 0x42, 0x42, 0x43}), &out));
  EXPECT_TRUE(out.empty());
  // Literals before and after a run are counted with it.
  ASSERT_TRUE(CompressStream(Bytes({1, 2, 2, 2, 2, 2, 3, 4}), &out));
  EXPECT_EQ(out, Bytes({0x02, 1, 2, 0x04, 0x02, 3, 4}));
}

TEST(Compression, CountsOf128AndMoreTakeTwoBytes) {
  std::string stream(129, 'x');
  std::string out;
  ASSERT_TRUE(CompressStream(stream, &out));
  EXPECT_EQ(out, Bytes({0x01, 'x', 0x80, 0x01, 0x00}));
  std::string literals;
  for (int i = 0; i < 128; ++i) literals.push_back(static_cast<char>(i % 2 ? 'a' : 'b'));
  ASSERT_TRUE(CompressStream(literals + "zzzz", &out));
  EXPECT_EQ(out.substr(0, 2), Bytes({0x81, 0x01}));  // 129 literals
}

TEST(Compression, RandomStreamsRoundTrip) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string s;
    int n = static_cast<int>(rng() % 3000);
    while (static_cast<int>(s.size()) < n) {
      char c = static_cast<char>(rng() % 4);
      s.append(rng() % 3 == 0 ? rng() % 300 : 1, c);
    }
    std::string packed, back;
    if (!CompressStream(s, &packed)) continue;
    ASSERT_TRUE(ExpandStream(packed, s.size(), &back).ok());
    EXPECT_EQ(back, s);
  }
}

// The rule written out run by run: each maximal run of 4 or more equal bytes becomes a
// group. The compressor looks for runs many positions at a time, and must find exactly
// these, wherever they fall against its blocks of positions and the stream's end.
std::string CompressRunByRun(const std::string& s) {
  auto count = [](std::string* out, size_t v) {
    do {
      out->push_back(static_cast<char>((v & 0x7F) | (v > 0x7F ? 0x80 : 0)));
      v >>= 7;
    } while (v != 0);
  };
  std::string out;
  size_t pending = 0;
  bool any = false;
  for (size_t p = 0; p < s.size();) {
    size_t k = 1;
    while (p + k < s.size() && s[p + k] == s[p]) ++k;
    if (k >= 4) {
      count(&out, p + 1 - pending);
      out.append(s, pending, p + 1 - pending);
      count(&out, k - 1);
      pending = p + k;
      any = true;
    }
    p += k;
  }
  if (!any) return {};
  count(&out, s.size() - pending);
  out.append(s, pending, std::string::npos);
  return out;
}

TEST(Compression, FindsTheSameRunsAsARunByRunScan) {
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string s;
    size_t n = rng() % (round < 1000 ? 40 : 600);
    while (s.size() < n) {
      // Mostly distinct text with pairs and triples, sometimes a longer run.
      size_t len = rng() % 8 == 0 ? 1 + rng() % 20 : 1 + rng() % 3;
      s.append(len, static_cast<char>('a' + rng() % 3));
    }
    s.resize(n);
    std::string expected = CompressRunByRun(s), packed;
    bool compressed = CompressStream(s, &packed);
    ASSERT_EQ(compressed, !expected.empty()) << "round " << round;
    ASSERT_EQ(packed, expected) << "round " << round;
    // A limit refuses exactly the results longer than it.
    if (!expected.empty()) {
      size_t limit = rng() % (expected.size() + 2);
      bool fits = CompressStream(s, &packed, limit);
      EXPECT_EQ(fits, expected.size() <= limit) << "round " << round;
      EXPECT_EQ(packed, fits ? expected : std::string()) << "round " << round;
    }
  }
}

TEST(Compression, DamagedStreamsAreRefused) {
  std::string back;
  EXPECT_FALSE(ExpandStream(Bytes({0x05, 1, 2}), 5, &back).ok());              // literals cut
  EXPECT_FALSE(ExpandStream(Bytes({0x00, 0x05}), 5, &back).ok());              // repeat of nothing
  EXPECT_FALSE(ExpandStream(Bytes({0x01, 7, 0x09}), 5, &back).ok());           // beyond expected
  EXPECT_FALSE(ExpandStream(Bytes({0x80, 0x80, 0x80, 0x80}), 5, &back).ok());  // endless count
  EXPECT_FALSE(ExpandStream(Bytes({0x01, 7}), 5, &back).ok());                 // input ends
}

Record DataRecord(uint32_t table, uint32_t number, std::string image) {
  std::string h;
  Append32Be(&h, table);
  h.push_back(static_cast<char>(0xF3));
  Append32Be(&h, number);
  return Record(h, image);
}

TEST(RecordStream, LeafWithEmptyRecordAndTwoDataRecords) {
  Record empty;
  Record a = DataRecord(1, 2, "\xAA\xAA\xAA\xAA");
  Record b = DataRecord(1, 3, "\xAA\xAA\xAA\xAA");
  std::string stream;
  EncodeRecordStream({&empty, &a, &b}, &stream);
  EXPECT_EQ(stream, Bytes({0xC0, 0x00, 0x00, 0x00, 0x00,                                //
                           0xC0, 0x0D, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF3,  //
                           0x00, 0x00, 0x00, 0x02, 0xAA, 0xAA, 0xAA, 0xAA,              //
                           0x08, 0x03, 0xAA, 0xAA, 0xAA, 0xAA}));
  std::vector<Record> back;
  ASSERT_TRUE(DecodeRecordStream(stream, 3, &back).ok());
  EXPECT_EQ(back, (std::vector<Record>{empty, a, b}));
}

TEST(RecordStream, SharedPrefixIsCappedAt63) {
  std::string prefix(100, 'k');
  Record a(prefix + "a", "");
  Record b(prefix + "b", "");
  std::string stream;
  EncodeRecordStream({&a, &b}, &stream);
  EXPECT_EQ(static_cast<uint8_t>(stream[5 + a.Length()]), 63);
  std::vector<Record> back;
  ASSERT_TRUE(DecodeRecordStream(stream, 2, &back).ok());
  EXPECT_EQ(back[1], b);
}

// The order of two records is checked from the bytes they share on: a writer shares as
// much as it can, a damaged or foreign stream less, or bytes past a header into the data.
TEST(RecordStream, OrderIsCheckedWhateverTheSharedCount) {
  // A record after `previous` that shares `shared` bytes with it.
  auto encode = [](const Record& r, size_t shared) {
    std::string out(1, static_cast<char>(0xC0 | shared));
    Append16(&out, static_cast<uint16_t>(r.Length()));
    Append16(&out, r.header_length);
    out += r.bytes.substr(shared);
    return out;
  };
  struct Case {
    const char* name;
    Record previous, next;
    size_t shared;
    bool in_order;
  };
  const Case cases[] = {
      {"longer after its prefix", Record("ab", ""), Record("abc", ""), 2, true},
      {"prefix after the longer", Record("abc", ""), Record("ab", ""), 2, false},
      {"equal, shared into the data", Record("ab", "zz"), Record("ab", "zz"), 4, false},
      {"in order, nothing shared", Record("abc", ""), Record("abd", ""), 0, true},
      {"out of order, less shared", Record("abd", ""), Record("abc", ""), 1, false},
      {"longer header over the data", Record("a", "bc"), Record("ab", ""), 2, true},
      {"shorter header over the data", Record("ab", "c"), Record("a", "bc"), 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = encode(c.previous, 0) + encode(c.next, c.shared);
    std::vector<Record> back;
    const Status s = DecodeRecordStream(stream, 2, &back);
    if (c.in_order) {
      ASSERT_TRUE(s.ok());
      EXPECT_EQ(back[1], c.next);
    } else {
      EXPECT_EQ(s, Status::Internal(kCheckRecordOrder));
    }
  }
}

TEST(RecordStream, OutOfOrderOrOverlongInputIsRefused) {
  Record a("b", "1"), b("a", "2");
  std::string stream;
  EncodeRecordStream({&a, &b}, &stream);
  std::vector<Record> back;
  EXPECT_EQ(DecodeRecordStream(stream, 2, &back), Status::Internal(kCheckRecordOrder));
  stream.clear();
  EncodeRecordStream({&b}, &stream);
  EXPECT_EQ(DecodeRecordStream(stream, 2, &back), Status::Internal(kCheckPageFill));  // too few
  stream += "x";
  EXPECT_EQ(DecodeRecordStream(stream, 1, &back), Status::Internal(kCheckPageFill));  // trailing
  // A shared count larger than the previous record.
  EXPECT_FALSE(DecodeRecordStream(Bytes({0xC0, 1, 0, 1, 0, 'a', 0x05, 'b'}), 2, &back).ok());
}

uint16_t Accounted(const std::vector<Record>& records, bool index) {
  uint32_t a = kAccountedBase;
  for (const Record& r : records) a += static_cast<uint32_t>(r.Length()) + 5 + (index ? 4 : 0);
  return static_cast<uint16_t>(a);
}

std::vector<const Record*> Pointers(const std::vector<Record>& records) {
  std::vector<const Record*> p;
  for (const Record& r : records) p.push_back(&r);
  return p;
}

TEST(PageImage, UncompressibleLeafIsStoredExpanded) {
  std::vector<Record> records{Record(), DataRecord(1, 2, "abc"), DataRecord(1, 3, "def")};
  std::string page;
  EncodedSizes sizes;
  ASSERT_TRUE(
      EncodePage(512 + 256 * 7, 0, Accounted(records, false), Pointers(records), {}, &page, &sizes)
          .ok());
  EXPECT_EQ(page.size(), 256u);
  EXPECT_EQ(sizes.stored, sizes.expanded);
  EXPECT_EQ(Get32(page.data()), 512u + 256 * 7);
  EXPECT_EQ(static_cast<uint8_t>(page.back()), 0xB0);
  PageImage image;
  ASSERT_TRUE(DecodePage(page, &image).ok());
  EXPECT_EQ(image.records, records);
}

TEST(PageImage, CompressedOnlyWhenAUnitIsSaved) {
  // 240 zero bytes of data compress well but the page fits one unit either way.
  std::vector<Record> small{Record(), DataRecord(1, 2, std::string(200, '\0'))};
  std::string page;
  EncodedSizes sizes;
  ASSERT_TRUE(EncodePage(512, 0, Accounted(small, false), Pointers(small), {}, &page, &sizes).ok());
  EXPECT_EQ(sizes.stored, sizes.expanded);
  // 2000 zero bytes: compressed into one unit instead of eight.
  std::vector<Record> big{Record(), DataRecord(1, 2, std::string(2000, '\0'))};
  ASSERT_TRUE(EncodePage(512, 0, Accounted(big, false), Pointers(big), {}, &page, &sizes).ok());
  EXPECT_LT(sizes.stored, sizes.expanded);
  EXPECT_EQ(page.size(), 256u);
  PageImage image;
  ASSERT_TRUE(DecodePage(page, &image).ok());
  EXPECT_EQ(image.records, big);
}

TEST(PageImage, IndexPageCarriesChildren) {
  std::vector<Record> seps{Record(), Record("\x01\x02", ""), Record("\x05", "")};
  std::string page;
  ASSERT_TRUE(EncodePage(512, 1, Accounted(seps, true), Pointers(seps), {4, 9, 1}, &page).ok());
  PageImage image;
  ASSERT_TRUE(DecodePage(page, &image).ok());
  EXPECT_EQ(image.level, 1);
  EXPECT_EQ(image.children, (std::vector<uint32_t>{4, 9, 1}));
  EXPECT_EQ(image.records, seps);
}

TEST(PageImage, SizeChecks) {
  std::vector<Record> records{Record(), DataRecord(1, 2, "abc")};
  std::string page;
  // Accounted size below the expanded size.
  EXPECT_EQ(EncodePage(512, 0, 20, Pointers(records), {}, &page),
            Status::Internal(kCheckAccounted));
  // More than 59 units.
  std::string noise;
  std::mt19937 rng(3);
  for (int i = 0; i < 15100; ++i) noise.push_back(static_cast<char>(rng()));
  std::vector<Record> huge{Record(), DataRecord(1, 2, noise)};
  EXPECT_EQ(EncodePage(512, 0, 0xFFFF, Pointers(huge), {}, &page),
            Status::Internal(kCheckPageTooLarge));
  // An index page needs a child for every record.
  std::vector<Record> seps{Record(), Record("\x05", "")};
  EXPECT_EQ(EncodePage(512, 1, Accounted(seps, true), Pointers(seps), {4}, &page),
            Status::Internal(kCheckPageHeader));
}

// Every single-byte change and every truncation of a valid page decodes or is refused
// cleanly (the sanitizers catch any read out of bounds).
TEST(PageImage, DamagedImagesNeverReadOutOfBounds) {
  std::vector<Record> records{Record()};
  for (uint32_t i = 2; i < 40; ++i)
    records.push_back(DataRecord(1, i, std::string(i % 7 + 3, 'q')));
  std::string page;
  ASSERT_TRUE(EncodePage(512, 0, Accounted(records, false), Pointers(records), {}, &page).ok());
  std::mt19937 rng(11);
  int refused = 0;
  for (size_t at = 0; at < page.size(); ++at) {
    std::string bad = page;
    bad[at] = static_cast<char>(bad[at] ^ (1 + rng() % 255));
    PageImage image;
    if (!DecodePage(bad, &image).ok()) ++refused;
  }
  EXPECT_GT(refused, 20);
  PageImage image;
  EXPECT_FALSE(DecodePage(page.substr(0, 100), &image).ok());
}

}  // namespace
}  // namespace cantaro::vdb
