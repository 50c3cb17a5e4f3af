// ANSI, OEM and UTF-8 conversions; classification, case and order of ANSI text.
#include "platform/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

namespace cantaro::platform {
namespace {

// The byte `c` in code page `to` for byte `c` in `from`, asked of iconv directly (no
// transliteration), or nullopt when `to` lacks the character.
std::optional<unsigned char> IconvByte(const char* from, const char* to, unsigned char c) {
  // iconv_open takes the target encoding first, so the arguments go in the reverse of this
  // function's own order.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(c), out[8];
  char* src = &in;
  char* dst = out;
  size_t src_left = 1, dst_left = sizeof out;
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  // iconv reports an unconvertible byte as -1. The second test works out the bytes written (8
  // minus what is left) and accepts a result only when it is exactly one byte.
  if (r == static_cast<size_t>(-1) || sizeof out - dst_left != 1) return std::nullopt;
  return static_cast<unsigned char>(out[0]);
}

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST(AnsiUtf8, EveryHighByteRoundTrips) {
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // never end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string utf8 = AnsiToUtf8(Byte(b));
    // Code points from 0x80 up take at least two bytes in UTF-8, so a byte copied through
    // unconverted is caught here.
    EXPECT_GE(utf8.size(), 2u) << b;
    EXPECT_EQ(Utf8ToAnsi(utf8), Byte(b)) << b;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(AnsiUtf8, KnownCharacters) {
  EXPECT_EQ(AnsiToUtf8("\x80"), "\u20AC");  // euro sign
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\u00E9");
  EXPECT_EQ(AnsiToUtf8("\x8A\x9F"), "\u0160\u0178");  // S caron, Y diaeresis
  EXPECT_EQ(AnsiToUtf8("\x81"), "\u0081");            // undefined in the code page
  EXPECT_EQ(Utf8ToAnsi("\u201Cq\u201D"), "\x93q\x94");
}

TEST(AnsiUtf8, BadAndForeignUtf8BecomesQuestionMarks) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"not in ANSI", "a\u4E2Db", "a?b"},
      {"truncated", "ab\xC3", "ab?"},
      {"stray continuation", "\x80x", "?x"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"emoji", "\U0001F3B5", "?"},
      {"embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.in), c.out) << c.name;
}

TEST(AnsiOem, EveryByteConvertsAsTheCodePagesAllow) {
  int round_trips = 0;
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    unsigned char ansi = static_cast<unsigned char>(b);
    // Only characters found in both code pages are compared and counted here; 0xE9, for example,
    // must become 0x82 and come back as 0xE9.
    if (auto oem = IconvByte("CP1252", "CP437", ansi)) {
      EXPECT_EQ(static_cast<unsigned char>(AnsiToOemChar(static_cast<char>(ansi))), *oem);
      EXPECT_EQ(static_cast<unsigned char>(OemToAnsiChar(static_cast<char>(*oem))), ansi);
      ++round_trips;
    }
    if (auto back = IconvByte("CP437", "CP1252", ansi)) {  // `ansi` as an OEM byte here
      EXPECT_EQ(static_cast<unsigned char>(OemToAnsiChar(static_cast<char>(b))), *back);
    }
  }
  // IconvByte also returns nullopt when iconv does not know a code page, so without this minimum
  // the loop could pass having compared nothing.
  EXPECT_GT(round_trips, 50);  // the accented letters, currency and punctuation they share
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(AnsiToOem(ascii), ascii);
  EXPECT_EQ(OemToAnsi(ascii), ascii);
}

TEST(AnsiOem, MissingCharactersGetTheNearestOrUnderscore) {
  // The literals are split because a hex escape takes in every hex digit that follows: unsplit,
  // the "a" would become part of the number.
  EXPECT_EQ(AnsiToOem("\xC7"
                      "a\xE9"),
            "\x80"
            "a\x82");                           // Ç a é
  EXPECT_EQ(AnsiToOem("\x8A"), "S");            // Š: no caron in CP437
  EXPECT_EQ(AnsiToOem("\x80"), "_");            // the euro sign has no single stand-in
  EXPECT_EQ(OemToAnsi("\xC4\xB3\xDA"), "-|+");  // box drawing
  EXPECT_EQ(OemToAnsi("\xB0"), "_");            // a shade block
  std::string text = "\x80\x81\x8D\xFF";
  // Conversion keeps the length even for bytes with no counterpart, which the in-place overload
  // below relies on.
  EXPECT_EQ(AnsiToOem(text).size(), text.size());
  char buffer[] = "\xE9t\xE9";
  // The length 3 leaves out the terminating NUL, which EXPECT_STREQ still needs.
  AnsiToOem(buffer, 3);
  EXPECT_STREQ(buffer, "\x82t\x82");
  OemToAnsi(buffer, 3);
  EXPECT_STREQ(buffer, "\xE9t\xE9");
}

TEST(AnsiOem, OtherOemCodePage) {
  ASSERT_TRUE(SetOemCodePage("CP850"));
  EXPECT_EQ(AnsiToOem("\xF8"), "\x9B");  // ø: in CP850, not in CP437
  EXPECT_FALSE(SetOemCodePage("NO-SUCH-CODE-PAGE"));
  EXPECT_FALSE(SetOemCodePage(""));
  EXPECT_EQ(AnsiToOem("\xF8"), "\x9B");  // unchanged by the refused switch
  // The chosen code page outlives the call that sets it, so CP437 is put back for the other tests
  // that expect its bytes.
  ASSERT_TRUE(SetOemCodePage("CP437"));
  EXPECT_EQ(AnsiToOem("\xF8"), "o");
}

TEST(AnsiClass, LettersCaseAndDigits) {
  struct Case {
    unsigned char c;
    bool alpha, upper, lower;
    unsigned char to_upper, to_lower;
  };
  // The odd rows matter most. 0xFF pairs with 0x9F, not with a byte 0x20 away; 0xDF and 0xB5 are
  // lower case but map to themselves; 0xAA is a letter of neither case; 0xD7 and 0xF7 lie among
  // the accented letters yet are not letters.
  const Case cases[] = {
      {'a', true, false, true, 'A', 'a'},      {'Z', true, true, false, 'Z', 'z'},
      {0xE9, true, false, true, 0xC9, 0xE9},   {0xC9, true, true, false, 0xC9, 0xE9},
      {0x9A, true, false, true, 0x8A, 0x9A},   {0x8C, true, true, false, 0x8C, 0x9C},
      {0xFF, true, false, true, 0x9F, 0xFF},   {0xDF, true, false, true, 0xDF, 0xDF},
      {0xB5, true, false, true, 0xB5, 0xB5},   {0xAA, true, false, false, 0xAA, 0xAA},
      {0xD7, false, false, false, 0xD7, 0xD7}, {0xF7, false, false, false, 0xF7, 0xF7},
      {'5', false, false, false, '5', '5'},    {0xB2, false, false, false, 0xB2, 0xB2},
      {'-', false, false, false, '-', '-'},    {0x00, false, false, false, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(IsAlpha(c.c), c.alpha);
    EXPECT_EQ(IsUpper(c.c), c.upper);
    EXPECT_EQ(IsLower(c.c), c.lower);
    EXPECT_EQ(ToUpper(c.c), c.to_upper);
    EXPECT_EQ(ToLower(c.c), c.to_lower);
  }
  EXPECT_TRUE(IsDigit('0') && IsDigit('9'));
  EXPECT_FALSE(IsDigit(0xB2));
  for (int c = 0; c < 256; ++c) {  // case pairs are consistent both ways
    auto u = static_cast<unsigned char>(c);
    // Lower-case letters without a capital in the code page, such as 0xDF, are left out, as they
    // have no pair to return through.
    if (IsLower(u) && ToUpper(u) != u) {
      EXPECT_EQ(ToLower(ToUpper(u)), u) << c;
    }
    if (IsUpper(u)) {
      EXPECT_TRUE(IsLower(ToLower(u))) << c;
    }
  }
}

TEST(AnsiOrder, DesktopCompareGivesDictionaryOrder) {
  // The list is strictly ascending. Digits compare as text ("10" before "9"), and case and accents
  // only break ties between equal base letters, so "A" and "\xC1" precede "ab", and "Zeta"
  // precedes "zoo".
  const std::vector<std::string> sorted = {
      "",   " ",  "-", "1",       "10",          "9",    "a",       "A",    "\xE1", "\xC1", "\xE6",
      "ab", "Ab", "b", "Beatles", "beatles,the", "cote", "c\xF4te", "Zeta", "zoo",  "\xDE"};
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(DesktopCompare(sorted[i], sorted[i]), 0) << sorted[i];
    // Comparing every pair, not just neighbours, also exposes an order that is not transitive.
    for (size_t j = i + 1; j < sorted.size(); ++j) {
      EXPECT_LT(DesktopCompare(sorted[i], sorted[j]), 0) << sorted[i] << " < " << sorted[j];
      EXPECT_GT(DesktopCompare(sorted[j], sorted[i]), 0) << sorted[j] << " > " << sorted[i];
    }
  }
}

}  // namespace
}  // namespace cantaro::platform
