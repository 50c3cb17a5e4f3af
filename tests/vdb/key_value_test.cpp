// Key values: the encoding of every stored field type (byte-level), descending
// components, case folding and collation, OEM files, and the blank test of optional keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/locale.h"
#include "vdb/records/key_value.h"
#include "vdb/records/table.h"

namespace cantaro::vdb {
namespace {

// Takes ints so that bytes from 0x80 up need no cast where they are listed, and keeps zero bytes,
// which would end a string built from a plain literal.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// A table of one field of `type` and `size` at offset 0, and a one-component key on it.
struct OneField {
  VdbTable table;
  VdbKey key;
  // The size serves as field size, record length and key length alike, so a value built from this
  // key is one encoded component and nothing else. The 0 in the component is an index into
  // `table.fields`.
  OneField(uint8_t type, uint32_t size, uint32_t key_attributes = 0, bool descending = false,
           bool oem = false) {
    VdbField f;
    f.type = type;
    f.offset = 0;
    f.total_size = size;
    f.string_size = size;
    table.fields.push_back(f);
    table.record_length = size;
    table.attributes = oem ? kFileOem : 0;
    key.attributes = key_attributes;
    key.components.push_back({0, descending});
    key.key_length = size;
  }
  // Only a pointer is handed on, without a length, so `field_bytes` must hold at least the `size`
  // bytes given to the constructor.
  std::string Value(const std::string& field_bytes) {
    return BuildKeyValue(table, key, reinterpret_cast<const uint8_t*>(field_bytes.data()));
  }
  bool Blank(const std::string& field_bytes) {
    return KeyIsBlank(table, key, reinterpret_cast<const uint8_t*>(field_bytes.data()));
  }
};

// The locale is state shared by the whole process, and one test below changes its collating table
// and digraphs. Resetting it on both sides keeps the tests independent of their order and leaves
// nothing behind for other suites.
class KeyValueTest : public ::testing::Test {
 protected:
  void SetUp() override { values::ResetLocale(); }
  void TearDown() override { values::ResetLocale(); }
};

// Copies the integer as it lies in memory, so the bytes come out low byte first on a little-endian
// host, which the expected keys rely on.
std::string Le32(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// The length of `field` also becomes the size of the field and of the key.
struct Case {
  const char* name;
  uint8_t type;
  std::string field;
  bool descending;
  std::string key;
};

// Keys are compared byte by byte, so numbers are turned high byte first and the sign bit is
// flipped: short -2 is stored FE FF, reversed FF FE, and keyed 7F FE. Negative floats and decimals
// have all their bits inverted instead, since their magnitude grows as the value falls: -1.0f is
// BF 80 00 00 reversed and 40 7F FF FF as a key. A descending component inverts the finished bytes
// once more, which for a negative float brings back the reversed bytes.
TEST_F(KeyValueTest, NumbersEncodeToSortableBytes) {
  float minus_one_f = -1.0f, one_f = 1.0f;
  double two = 2.0;
  std::string f_minus(4, '\0'), f_plus(4, '\0'), d_two(8, '\0');
  std::memcpy(f_minus.data(), &minus_one_f, 4);
  std::memcpy(f_plus.data(), &one_f, 4);
  std::memcpy(d_two.data(), &two, 8);
  const std::vector<Case> cases = {
      {"byte", 1, Bytes({0x9C}), false, Bytes({0x9C})},
      {"short -2", 2, Bytes({0xFE, 0xFF}), false, Bytes({0x7F, 0xFE})},
      {"ushort 0x1234", 3, Bytes({0x34, 0x12}), false, Bytes({0x12, 0x34})},
      {"long -1", 6, Le32(-1), false, Bytes({0x7F, 0xFF, 0xFF, 0xFF})},
      {"long 0", 6, Le32(0), false, Bytes({0x80, 0x00, 0x00, 0x00})},
      {"long 1", 6, Le32(1), false, Bytes({0x80, 0x00, 0x00, 0x01})},
      {"long -1 desc", 6, Le32(-1), true, Bytes({0x80, 0x00, 0x00, 0x00})},
      {"long 0 desc", 6, Le32(0), true, Bytes({0x7F, 0xFF, 0xFF, 0xFF})},
      {"long 1 desc", 6, Le32(1), true, Bytes({0x7F, 0xFF, 0xFF, 0xFE})},
      {"ulong", 7, Bytes({0x01, 0x02, 0x03, 0x84}), false, Bytes({0x84, 0x03, 0x02, 0x01})},
      {"float -1", 8, f_minus, false, Bytes({0x40, 0x7F, 0xFF, 0xFF})},
      {"float +1", 8, f_plus, false, Bytes({0xBF, 0x80, 0x00, 0x00})},
      {"float -1 desc keeps the reversed bytes", 8, f_minus, true, Bytes({0xBF, 0x80, 0x00, 0x00})},
      {"double 2", 9, d_two, false, Bytes({0xC0, 0, 0, 0, 0, 0, 0, 0})},
      {"decimal 123", 10, Bytes({0x01, 0x23}), false, Bytes({0x81, 0x23})},
      {"decimal -123", 10, Bytes({0xF1, 0x23}), false, Bytes({0x7E, 0xDC})},
      {"decimal -123 desc", 10, Bytes({0xF1, 0x23}), true, Bytes({0x81, 0x23})},
      {"group as is", 22, Bytes({0x05, 0xFF, 0x00}), false, Bytes({0x05, 0xFF, 0x00})},
  };
  for (const Case& c : cases) {
    OneField t(c.type, static_cast<uint32_t>(c.field.size()), 0, c.descending);
    EXPECT_EQ(t.Value(c.field), c.key) << c.name;
  }
}

// Checks the order itself, not the bytes. The pair 255 and 256 would fail if the stored
// low-byte-first form were compared, as FF 00 00 00 is above 00 01 00 00. std::string compares its
// characters as unsigned, so a key starting with 80 sorts above one starting with 7F.
TEST_F(KeyValueTest, SignedValuesSortInValueOrder) {
  OneField t(6, 4);
  std::vector<int32_t> ordered = {INT32_MIN, -70000, -1, 0, 1, 255, 256, INT32_MAX};
  for (size_t i = 1; i < ordered.size(); ++i)
    EXPECT_LT(t.Value(Le32(ordered[i - 1])), t.Value(Le32(ordered[i]))) << ordered[i];
  // The first half-byte holds the sign, F for negative, which leaves five digits in three bytes.
  OneField d(10, 3);  // packed decimal, 5 digits
  EXPECT_LT(d.Value(Bytes({0xF9, 0x99, 0x99})), d.Value(Bytes({0xF0, 0x00, 0x01})));  // -99999 < -1
  EXPECT_LT(d.Value(Bytes({0xF0, 0x00, 0x01})), d.Value(Bytes({0x00, 0x00, 0x00})));
  EXPECT_LT(d.Value(Bytes({0x00, 0x00, 0x00})), d.Value(Bytes({0x00, 0x00, 0x10})));
}

TEST_F(KeyValueTest, TextsAreFoldedAndCollated) {
  OneField nocase(18, 5, kKeyNoCase);
  EXPECT_EQ(nocase.Value("Abba "), nocase.Value("aBBA "));
  EXPECT_EQ(nocase.Value("Abba "), "abba ");  // identity collation: the folded text
  // Underscore (0x5F) sorts before letters once they are lower-cased...
  EXPECT_LT(nocase.Value("_x   "), nocase.Value("Ax   "));
  EXPECT_LT(nocase.Value("_x   "), nocase.Value("ax   "));
  // ...but between capital and small letters when case counts.
  OneField exact(18, 5);
  EXPECT_LT(exact.Value("Ax   "), exact.Value("_x   "));
  EXPECT_LT(exact.Value("_x   "), exact.Value("ax   "));
  // Zero-terminated and counted texts: the characters, then zeros to the field size.
  OneField cstr(19, 5, kKeyNoCase);
  // The "zz" behind the terminator must not reach the key, or two equal texts with different
  // leftovers would get different keys.
  EXPECT_EQ(cstr.Value(Bytes({'H', 'i', 0, 'z', 'z'})), Bytes({'h', 'i', 0, 0, 0}));
  OneField pstr(20, 5);
  // The length byte 2 limits the characters taken and is itself left out of the key.
  EXPECT_EQ(pstr.Value(Bytes({2, 'O', 'k', 'x', 'x'})), Bytes({'O', 'k', 0, 0, 0}));
  // A collating sequence of the run-time's weighs every character of the component.
  values::MutableLocale().collating['b'] = 'z';
  // With b and z exchanged, "abz" is keyed as "azb". `exact` was built before the change and still
  // follows it, so the locale is consulted when a value is built; it also has no case folding, so
  // collation does not depend on that attribute.
  values::MutableLocale().collating['z'] = 'b';
  EXPECT_EQ(exact.Value("abz  "), "azb  ");
  // Digraphs expand and are cut back to the field size.
  values::MutableLocale().digraphs.push_back({static_cast<char>(0xDF), 's', 's'});
  // The exchange of b and z is still in force here, so the sample text avoids both letters.
  OneField eszett(18, 4);
  EXPECT_EQ(eszett.Value("a\xDF"
                         "cd"),
            "assc");  // "asscd" cut back to 4
}

TEST_F(KeyValueTest, OemFilesCollateTheOemText) {
  OneField oem(18, 3, 0, false, /*oem=*/true);
  // e acute is 0xE9 in the ANSI set and 0x82 in code page 437.
  EXPECT_EQ(oem.Value("\xE9"
                      "a "),
            Bytes({0x82, 'a', ' '}));
  // The same bytes without the OEM attribute stay as they are, which shows that the table's
  // attribute alone causes the conversion.
  OneField ansi(18, 3);
  EXPECT_EQ(ansi.Value("\xE9"
                       "a "),
            Bytes({0xE9, 'a', ' '}));
}

TEST_F(KeyValueTest, OptionalKeysSkipBlankComponents) {
  struct Blank {
    uint8_t type;
    std::string blank, not_blank;
  };
  // What counts as blank depends on the type: a zero-terminated or counted text is blank when it
  // has no characters, whatever bytes follow, while a counted text of one space is not. A long is
  // blank at zero, and -1 is not.
  const std::vector<Blank> cases = {
      {18, "    ", "  x "},
      {22, "    ", "\0\0\0\0"},
      {19, Bytes({0, 'x', 'y', 'z'}), "a\0\0\0"},
      {20, Bytes({0, 'x', 'y', 'z'}), Bytes({1, ' ', 0, 0})},
      {6, Le32(0), Le32(-1)},
  };
  for (const Blank& c : cases) {
    OneField optional(c.type, 4, kKeyOptional);
    EXPECT_TRUE(optional.Blank(c.blank)) << int(c.type);
    EXPECT_FALSE(optional.Blank(c.not_blank)) << int(c.type);
    // Without `kKeyOptional` the same blank contents do not make the key blank.
    OneField required(c.type, 4);
    EXPECT_FALSE(required.Blank(c.blank)) << int(c.type);
  }
}

TEST_F(KeyValueTest, ComponentsFollowEachOtherInKeyOrder) {
  VdbTable table;
  VdbField text;
  text.type = 18;
  text.offset = 0;
  text.total_size = 3;
  VdbField number;
  number.type = 6;
  number.offset = 3;
  number.total_size = 4;
  table.fields = {text, number};
  VdbKey key;
  key.attributes = kKeyNoCase;
  // Components name fields by index, and their order here, not the order in the record, decides
  // the key. The number comes first although it lies behind the text: 1 encodes as 80 00 00 01,
  // inverted to 7F FF FF FE, followed by the folded text. The key length is 4 + 3 = 7.
  key.components = {{1, true}, {0, false}};
  key.key_length = 7;
  std::string image = "ABC" + Le32(1);
  EXPECT_EQ(BuildKeyValue(table, key, reinterpret_cast<const uint8_t*>(image.data())),
            Bytes({0x7F, 0xFF, 0xFF, 0xFE, 'a', 'b', 'c'}));
}

TEST_F(KeyValueTest, EntriesOfAValueLieBetweenTheSearchKeys) {
  VdbKey dups;
  dups.number = 2;
  dups.attributes = kKeyDuplicates;
  // An entry is the table number in four bytes, high byte first, then the key number in one byte,
  // the value, and, for a key with duplicates, the last argument in four bytes. That tail keeps
  // entries of equal value apart.
  std::string entry = KeyEntryHeaderOf(1, dups, "abc", 7);
  // The explicit length 12 is needed because the literal contains zero bytes.
  EXPECT_EQ(entry, std::string("\0\0\0\1\2abc\0\0\0\7", 12));
  // The two search headers enclose the entries of one value, so a scan can start at either end of
  // its duplicates. The upper one must still lie below the next value's first entry, here "abd"
  // with 0.
  EXPECT_LT(KeySearchHeader(1, dups, "abc", false), entry);
  EXPECT_GT(KeySearchHeader(1, dups, "abc", true), entry);
  EXPECT_LT(KeySearchHeader(1, dups, "abc", true), KeyEntryHeaderOf(1, dups, "abd", 0));
  VdbKey unique;
  unique.number = 0;
  // A key without duplicates carries no tail: the 7 does not appear, and the header is 4 + 1 + 3 =
  // 8 bytes.
  EXPECT_EQ(KeyEntryHeaderOf(1, unique, "abc", 7), std::string("\0\0\0\1\0abc", 8));
}

}  // namespace
}  // namespace cantaro::vdb
