// Field lists, compact integers, the song declaration's bytes and clearing of buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "access/clear.h"
#include "app/song_file.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::access {
namespace {

namespace ft = vdb::field_type;

TEST(CompactInteger, DecodesAndEncodesTheDocumentedForms) {
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t value;
  };
  // Read from these bytes, the first byte holds a sign bit, a two-bit count of further bytes and
  // five value bits; the further bytes follow, high byte first. So 0x22 0x00 is one further byte
  // and 2 * 256 = 512, and 0x9F is the sign bit with 31. The pairs 8191 and 8192 straddle the
  // 13-bit limit of the two-byte form, and the last case fills all 29 value bits.
  const Case cases[] = {
      {{0x1E}, 30},
      {{0x20, 0x50}, 80},
      {{0x22, 0x00}, 512},
      {{0x00}, 0},
      {{0x9F}, -31},
      {{0x3F, 0xFF}, 8191},
      {{0x40, 0x20, 0x00}, 8192},
      {{0x7F, 0xFF, 0xFF, 0xFF}, (int64_t{1} << 29) - 1},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    auto value = vdb::ReadCompact(c.bytes, pos);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.value);
    // The position must end just past the integer, as a caller reads the next item from there.
    EXPECT_EQ(pos, c.bytes.size());
    std::vector<uint8_t> out;
    vdb::AppendCompact(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
  // 0x42 announces two further bytes but only one follows, so the reader must give no value
  // instead of running off the end.
  std::vector<uint8_t> truncated = {0x42, 0x01};
  size_t pos = 0;
  EXPECT_FALSE(vdb::ReadCompact(truncated, pos).has_value());
}

TEST(SongDeclaration, FieldListIsTheDocumentedBytesAndDecodes) {
  std::vector<uint8_t> built = vdb::FieldListBuilder()
                                   .Add(ft::kString, "SNG:ARTIST", 30)
                                   .Add(ft::kString, "SNG:TITLE", 30)
                                   .Add(ft::kString, "SNG:ALBUM", 30)
                                   .Add(ft::kString, "SNG:MEDIA", 20)
                                   .Add(ft::kString, "SNG:FILENUMBER", 10)
                                   .Add(ft::kLong, "SNG:RELEASEDATE")
                                   .Finish(124);
  // Stops the test on a wrong size, since the memcmp below reads 103 bytes from the built list.
  ASSERT_EQ(built.size(), 103u);
  EXPECT_EQ(0, std::memcmp(built.data(), app::SongFieldList(), 103));

  vdb::FieldList list;
  ASSERT_EQ(vdb::ParseFieldList(app::SongFieldList(), 103, &list), vdb::FieldListError::kNone);
  EXPECT_EQ(list.record_size, 124u);
  ASSERT_EQ(list.entries.size(), 6u);
  // Each offset is the sum of the sizes before it, as in 90 + 20 = 110; the last field ends at 120
  // + 4 = 124, the record size.
  const uint32_t offsets[] = {0, 30, 60, 90, 110, 120};
  const uint32_t sizes[] = {30, 30, 30, 20, 10, 4};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list.entries[i].offset, offsets[i]);
    EXPECT_EQ(list.entries[i].TotalSize(), sizes[i]);
  }
  EXPECT_EQ(*list.entries[4].name, "SNG:FILENUMBER");
  EXPECT_EQ(+app::SongFile()->attributes, 0x3C);
  EXPECT_EQ(uint32_t{app::SongFile()->record_length}, 124u);
}

TEST(FieldList, RejectsTruncatedAndUngroupedLists) {
  std::vector<uint8_t> list = vdb::FieldListBuilder().Add(ft::kString, "A", 5).Finish(5);
  vdb::FieldList out;
  // Tries each proper prefix, from the empty list to one byte short.
  for (size_t n = 0; n < list.size(); ++n)
    EXPECT_NE(vdb::ParseFieldList(list.data(), n, &out), vdb::FieldListError::kNone) << n;
  std::vector<uint8_t> ungrouped = list;
  // The first byte is the type of the leading group entry, so a string type there leaves the
  // fields without a group.
  ungrouped[0] = ft::kString;
  EXPECT_EQ(vdb::ParseFieldList(ungrouped.data(), ungrouped.size(), &out),
            vdb::FieldListError::kNoLeadingGroup);
  // A name without its terminator inside the declared length.
  std::vector<uint8_t> unterminated = list;
  unterminated.back() = 'x';
  EXPECT_EQ(vdb::ParseFieldList(unterminated.data(), unterminated.size(), &out),
            vdb::FieldListError::kMalformed);
}

TEST(ClearRecord, SetsEveryTypeToItsEmptyValue) {
  std::vector<uint8_t> list = vdb::FieldListBuilder()
                                  .Add(ft::kString, "S", 3)
                                  .Add(ft::kCString, "C", 3)
                                  .Add(ft::kPString, "P", 3)
                                  .Add(ft::kLong, "L")
                                  .AddDecimal(ft::kPDecimal, "D", 3, 0)
                                  .AddDecimal(ft::kDecimal, "E", 3, 0)
                                  .Add(ft::kShort, "A", 0, std::nullopt, 2)
                                  .Finish(21);
  // One byte longer than the record, and filled with a nonzero pattern so that a byte left
  // unwritten shows.
  uint8_t buffer[22];
  std::memset(buffer, 0x5A, sizeof buffer);
  ASSERT_TRUE(ClearRecord(buffer, 21, list.data()));
  // The packed decimal's three digits and sign take two bytes, 0x00 0x0F, with the sign in the
  // last half-byte. The sizes add up to 3 + 3 + 3 + 4 + 2 + 2 + 2 * 2 = 21.
  const uint8_t expected[21] = {' ', ' ', ' ',  0,    0, 0, 0, 0, 0, 0, 0,
                                0,   0,   0x00, 0x0F, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(buffer, expected, 21));
  EXPECT_EQ(buffer[21], 0x5A);  // nothing beyond the record
}

TEST(ClearRecord, SongRecordBecomesBlankWithNoDate) {
  app::SongRecord song;
  std::memset(&song, 'x', sizeof song);
  ASSERT_TRUE(ClearRecord(reinterpret_cast<uint8_t*>(&song), sizeof song, app::SongFieldList()));
  // The length is given because the blank field is padded with spaces and has no terminator.
  EXPECT_EQ(std::string(song.artist, 30), std::string(30, ' '));
  EXPECT_EQ(std::string(song.file_number, 10), std::string(10, ' '));
  EXPECT_EQ(song.release_date, 0);
}

}  // namespace
}  // namespace cantaro::access
