// Display pictures: formatting and reading back, per kind, and the pictures that must not
// compile.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "values/date.h"
#include "values/locale.h"
#include "values/picture.h"

namespace cantaro::values {
namespace {

// Days count upwards from a fixed origin that the date table below places at 4 for 1 January 1801,
// so adding n moves n days on. 5 May is 61 days after 5 March (26 left in March, 30 of April, 5 of
// May), hence 72020 + 61 = 72081.
constexpr int32_t k5Mar1998 = 72020;
constexpr int32_t k5May1998 = 72081;

// A time of day is hundredths of a second since midnight plus one, which leaves 0 free to mean no
// time. Midnight is therefore 1, the last hundredth of the day is 8640000, and 13:30 is 13 *
// 360000 + 30 * 6000 + 1 = 4860001.
int32_t Time(int h, int m, int s) { return h * 360000 + m * 6000 + s * 100 + 1; }

// Gives each case a default locale and a fixed today, since month names, AM/PM texts and the
// century of two-digit years all feed into the expected strings.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two-digit years are read relative to 1998.
    setenv("CANTARO_TODAY", "72020", 1);
    // Several cases write to MutableLocale(), which is shared by the whole process, so the
    // defaults are restored before a case as well as after it.
    ResetLocale();
  }
  void TearDown() override { ResetLocale(); }
};

// Both values are text, so a row goes through the text form of FormatValue; the forms for
// integers, reals and decimals are covered separately.
struct FormatCase {
  const char* picture;
  const char* value;
  const char* expected;
};

// Wrapping the value in a string_view selects the text overload of FormatValue, which has to parse
// the number itself; that is why a value such as "1e2" can stand in the tables.
std::string Format(const char* picture, const char* value) {
  return FormatValue(std::string_view(value), CompilePicture(picture));
}

// The number in a picture is the whole width, with sign, currency, separators and decimals
// included. A value that does not fit shows # in the digit positions and keeps the separators in
// place.
TEST_F(PictureTest, FormatsNumbers) {
  // Rounding comes before the check for room and before the choice of sign. 99999.5 in @n6 becomes
  // 100000, which needs seven positions with its comma and overflows. -0.04 with one decimal
  // becomes 0.0 and loses its minus. In @n10v2 the point takes no position, so 12.34 shows as
  // 1234.
  const FormatCase cases[] = {
      {"N3", "7", "  7"},
      {"N3", "100", "100"},
      {"N3", "1234", "###"},
      {"@n-12.2", "-1234.5", "   -1,234.50"},
      {"@n-12.2", "1234.5", "    1,234.50"},
      {"@n12.2", "0.5", "        0.50"},
      {"@n12.2", "1234.565", "    1,234.57"},   // half away from zero
      {"@n12.2", "-1234.565", "    1,234.57"},  // no sign position: no sign
      {"@n-6.1", "-0.04", "   0.0"},            // rounds to zero: no sign
      {"@n6", "99999.5", "##,###"},             // the carry adds a digit that does not fit
      {"@n$10.2", "12.5", "    $12.50"},
      {"@n$-10.2", "-12.5", "   $-12.50"},
      {"@n*10.2", "12.5", "*****12.50"},
      {"@n*10.2", "1234", "**1,234.00"},
      {"@n010", "12", "0000000012"},
      {"@n-010", "-12", "-000000012"},
      {"@n_6", "1234", "  1234"},
      {"@n(10.2)", "-12.5", "   (12.50)"},
      {"@n(10.2)", "12.5", "    12.50 "},
      {"@n10.2-", "-12.5", "    12.50-"},
      {"@n12`2", "1234.5", "    1.234,50"},
      {"@n12_.2", "1234567.5", "1 234 567.50"},
      {"@n10v2", "12.34", "      1234"},
      {"@n10.2~ DM~", "12.5", "  12.50 DM"},
      {"@n~EUR~8", "5", "    EUR5"},
      {"@n6B", "0", "      "},
      {"@n6", "0", "     0"},
      {"@n3", "1e2", "100"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(Format(c.picture, c.value), c.expected) << c.picture << " of " << c.value;
}

TEST_F(PictureTest, FormatsFromEachValueForm) {
  // One position of the ten belongs to the sign, and it stays blank for positive values even when
  // the digits overflow.
  const Picture money = CompilePicture("@n-10.2");
  EXPECT_EQ(FormatValue(int32_t{-42}, money), "    -42.00");
  EXPECT_EQ(FormatValue(2.675, money), "      2.68");  // the decimal 2.675, not its binary noise
  // A real far beyond any digit count must overflow like a slightly too long number, not run past
  // the positions.
  EXPECT_EQ(FormatValue(1e40, money), " ##,###.##");
  // The half rounds away from zero to -0.01, which is not zero, so the minus stays; compare -0.04
  // with one decimal above.
  EXPECT_EQ(FormatValue(Decimal::FromText("-0.005"), money), "     -0.01");
  // A string picture takes the value's own text and pads it on the right, without any numeric
  // layout.
  EXPECT_EQ(FormatValue(2.5, CompilePicture("@s5")), "2.5  ");
  EXPECT_EQ(FormatValue(int32_t{k5Mar1998}, CompilePicture("@d2")), " 3/05/1998");
  // A day number held in a double must show the same date as the integer, because a caller may
  // have computed it in floating point.
  EXPECT_EQ(FormatValue(double{k5Mar1998}, CompilePicture("@d2")), " 3/05/1998");
}

// The exponent takes five positions, E, its sign and three digits, so -5 needs the seven
// characters -5E+000 and overflows @e6, while 0E+000 would just fit.
TEST_F(PictureTest, FormatsScientific) {
  const FormatCase cases[] = {
      {"@e12.2", "1234.5", "   1.23E+003"},
      {"@e12.2", "-0.00123", "  -1.23E-003"},
      {"@e9", "0", "   0E+000"},
      {"@e9b", "0", "         "},
      {"@e6", "-5", "######"},  // no room for the sign
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(Format(c.picture, c.value), c.expected) << c.picture << " of " << c.value;
}

// The result keeps the full width of the picture even for a day without a date. Days 4 (1 January
// 1801) and 109211 (31 December 2099) are the ends of the range, and 0 and 109212 show as blanks.
TEST_F(PictureTest, FormatsDates) {
  struct Case {
    const char* picture;
    int32_t day;
    const char* expected;
  };
  // The name in @d4 has room for twelve letters, but a shorter name is followed directly by the
  // day and the unused positions move to the end, so May leaves nine blanks there. A leading 0 or
  // * in the picture replaces the blank before a one-digit day or month, and a trailing character
  // replaces the separator, with ` standing for a comma.
  const Case cases[] = {
      {"@d1", k5Mar1998, " 3/05/98"},
      {"@d2", k5Mar1998, " 3/05/1998"},
      {"@d3", k5Mar1998, "MAR  5,1998"},
      {"@d4", k5May1998, "May  5, 1998         "},
      {"@d4", k5Mar1998, "March  5, 1998       "},
      {"@d5", k5Mar1998, " 5/03/98"},
      {"@d6", k5Mar1998, " 5/03/1998"},
      {"@d7", k5Mar1998, " 5 MAR 98"},
      {"@d8", k5Mar1998, " 5 MAR 1998"},
      {"@d9", k5Mar1998, "98/03/05"},
      {"@d10", k5Mar1998, "1998/03/05"},
      {"@d11", k5Mar1998, "980305"},
      {"@d12", k5Mar1998, "19980305"},
      {"@d13", k5Mar1998, " 3/98"},
      {"@d14", k5Mar1998, " 3/1998"},
      {"@d15", k5Mar1998, "98/03"},
      {"@d16", k5Mar1998, "1998/03"},
      {"@d17", k5Mar1998, "03/05/98"},  // the default desktop short format MM/dd/yy
      {"@d01", k5Mar1998, "03/05/98"},
      {"@d*2", k5Mar1998, "*3/*5/1998"},
      {"@d1-", k5Mar1998, " 3-05-98"},
      {"@d10.", k5Mar1998, "1998.03.05"},
      {"@d6_", k5Mar1998, " 5 03 1998"},
      {"@d3`", k5Mar1998, "MAR, 5,1998"},
      {"@d2", 4, " 1/01/1801"},
      {"@d2", 109211, "12/31/2099"},
      {"@d2", 0, "          "},
      {"@d2", 109212, "          "},
      {"@d2b", 0, "          "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatValue(c.day, CompilePicture(c.picture)), c.expected)
        << c.picture << " of " << c.day;
}

// Midnight is the value 1 and shows as 0:00, whereas 0 is no time and shows blanks, as does
// 8640001, one past the last hundredth of the day. On the 12-hour clock hour 0 shows as 12 AM and
// hour 12 as 12 PM.
TEST_F(PictureTest, FormatsTimes) {
  struct Case {
    const char* picture;
    int32_t time;
    const char* expected;
  };
  const Case cases[] = {
      {"@t1", Time(9, 5, 0), " 9:05"},
      {"@t2", Time(9, 5, 0), " 905"},
      {"@t3", Time(13, 30, 0), " 1:30PM"},
      {"@t3", Time(0, 5, 0), "12:05AM"},
      {"@t3", Time(12, 0, 0), "12:00PM"},
      {"@t4", Time(13, 30, 15), "13:30:15"},
      {"@t5", Time(13, 30, 15), "133015"},
      {"@t6", Time(13, 30, 15), " 1:30:15PM"},
      {"@t7", Time(13, 30, 0), "01:30 PM"},  // default desktop: 12-hour clock, leading zero
      {"@t8", Time(13, 30, 15), "01:30:15 PM"},
      {"@t01", Time(9, 5, 0), "09:05"},
      {"@t1.", Time(9, 5, 0), " 9.05"},
      {"@t1", Time(0, 0, 0), " 0:00"},
      {"@t1", 0, "     "},
      {"@t1", 8640001, "     "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatValue(c.time, CompilePicture(c.picture)), c.expected)
        << c.picture << " of " << c.time;
}

// In a @p picture < is a digit position that shows a blank for a leading zero and # one that shows
// the zero, so 7 gives " 07" through <##. Other characters are copied as they are.
TEST_F(PictureTest, FormatsPatternsStringsAndKeyIns) {
  const std::string forty(40, 'x');
  // A string longer than its picture is cut on the right, and a shorter one is filled with blanks,
  // so both results are 30 characters long.
  EXPECT_EQ(Format("@s30", forty.c_str()), std::string(30, 'x'));
  EXPECT_EQ(Format("@S30", "abc"), "abc" + std::string(27, ' '));
  // A @p picture rounds to a whole number and has no place for a sign, so -7.6 shows as 8. Key-in
  // pictures take characters from the left instead: ^ turns a letter to upper case, and a
  // backslash makes the next character literal, so \### begins with a real # and leaves two digit
  // positions.
  const FormatCase cases[] = {
      {"@p<<#p", "7", "  7"},
      {"@p<##p", "7", " 07"},
      {"pPage <<<#p", "3", "Page    3"},
      {"@P###-##-####P", "123456789", "123-45-6789"},
      {"@p##p", "123", "##"},
      {"@p<#p", "-7.6", " 8"},
      {"@k###-##k", "12345", "123-45"},
      {"@k^^^k", "abc", "ABC"},
      {"@k\\###k", "12", "#12"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(Format(c.picture, c.value), c.expected) << c.picture << " of " << c.value;
}

// A refused picture must come back cleared as well as return 0, because callers go on to format
// with the same object.
TEST_F(PictureTest, RejectsInvalidPictures) {
  // The list covers missing or unknown kinds, widths of 0 and 256, unbalanced brackets, unclosed
  // patterns and currency texts, date and time numbers outside 1 to 18 and 1 to 8, and trailing
  // characters that no rule accepts.
  const char* invalid[] = {
      "",      "@",        "@x10",    "@n",    "@n(10.2", "@n-10)",  "@n0",
      "@n256", "@n10.256", "@n$-3.2", "@n2v2", "@s",      "@s0",     "@s256",
      "@s10x", "@e4",      "@d",      "@d0",   "@d19",    "@d1<100", "@d1x",
      "@t0",   "@t9",      "@p###",   "@pp",   "@k##",    "@n~~10",  "@n~EUR10",
  };
  for (const char* text : invalid) {
    // The width is set beforehand so that a compile that returned 0 but left the object alone
    // would fail the IsValid check.
    Picture picture;
    picture.width = 9;  // must be cleared
    EXPECT_EQ(CompilePicture(text, picture), 0) << text;
    EXPECT_FALSE(picture.IsValid()) << text;
    // With no valid picture there is no width to fill, so both directions give an empty string
    // rather than blanks or the raw value.
    EXPECT_EQ(FormatValue(std::string_view("1"), picture), "") << text;
    EXPECT_EQ(DeformatText("1", text), "") << text;
  }
  // 255 characters after the "@" compile; 256 do not.
  const std::string longest = "@p" + std::string(253, '#') + "p";
  Picture picture;
  // A successful compile returns 2 * width + 2. The two p delimiters count towards the 255
  // characters but take no display position, so the width is 253 and the result 508.
  EXPECT_EQ(CompilePicture(longest, picture), 2 * 253 + 2);
  EXPECT_EQ(CompilePicture("@p" + std::string(254, '#') + "p", picture), 0);
}

// Pins the compiled form itself, which the formatting cases reach only through its effects: the
// return value, the position codes, the class of value and the century window.
TEST_F(PictureTest, CompiledLayout) {
  Picture picture;
  // Width 7 gives 2 * 7 + 2 = 16. The seven positions are one for the sign, three integer digits,
  // the point and two decimals; three integer digits need no separator.
  ASSERT_EQ(CompilePicture("@n-7.2B", picture), 16);
  EXPECT_EQ(picture.Kind(), PictureKind::kNumeric);
  EXPECT_EQ(picture.Class(), PictureClass::kDecimal);
  EXPECT_TRUE(picture.BlankWhenZero());
  // The last integer digit has the code that shows zeros, while the two before it blank them. That
  // is how 0.5 shows as 0.50 and not as .50.
  const uint8_t codes[] = {kPosSign,         kPosDigitBlank, kPosDigitBlank, kPosDigitZero,
                           kPosDecimalPoint, kPosDigitZero,  kPosDigitZero};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(picture.positions[i].code, codes[i]) << i;
  // The window is how many years before the current one the hundred years begin. A > counts the
  // years ahead instead, so >5 is stored as 99 - 5 = 94.
  EXPECT_EQ(CompilePicture("@d1>5", picture), 18);
  EXPECT_EQ(picture.century_window, 94);
  EXPECT_EQ(picture.Class(), PictureClass::kInteger);
  // Zero after > does not follow the subtraction, which would give 99; it stores 19.
  EXPECT_EQ(CompilePicture("@d1>0", picture), 18);
  EXPECT_EQ(picture.century_window, 19);
  // A < gives the years back directly, so 30 is stored unchanged.
  EXPECT_EQ(CompilePicture("@d1<30", picture), 18);
  EXPECT_EQ(picture.century_window, 30);
  EXPECT_EQ(CompilePicture("@e12.2", picture), 26);
  EXPECT_EQ(picture.Class(), PictureClass::kReal);
  // The closing k is a delimiter, so a single # makes a width of 1 and a result of 2 * 1 + 2 = 4.
  EXPECT_EQ(CompilePicture("@k#k", picture), 4);
  EXPECT_EQ(picture.Class(), PictureClass::kText);
}

// The expected text is an owned string because the date and time tables build it with
// std::to_string; a const char* into such a temporary would dangle once the table is built.
struct DeformatCase {
  const char* picture;  // nullptr: no picture
  const char* text;
  std::string expected;
};

// Results are compared as text, not as numbers, so leading zeros matter. Blank digit positions can
// come back as zeros: "  7" through N3 gives 007, while the shorter text "12" stays 12.
TEST_F(PictureTest, ReadsNumbersBack) {
  // Without a picture the digits are gathered from the text: currency and commas go, a second
  // point is dropped (1.2.3 gives 1.23), and a minus after a letter is no sign. With a picture the
  // layout supplies what the text lacks, so @n10v2 puts the unseen point back and brackets turn
  // into a minus.
  const DeformatCase cases[] = {
      {nullptr, "$1,234.50", "1234.50"},
      {nullptr, "-12.5e-3x", "-12.5e-3"},
      {nullptr, "1.2.3", "1.23"},
      {nullptr, "a-1", "1"},
      {"@s10", "-7 pigs", "-7"},
      {"@n-12.2", "   -1,234.50", "-01234.50"},
      {"@n(10.2)", "   (12.50)", "-012.50"},
      {"@n10.2-", "    12.50-", "-00012.50"},
      {"@n10.2-", "   +12.50 ", "0012.50"},
      {"@n10v2", "      1234", "000012.34"},
      {"N3", "  7", "007"},
      {"N3", "12", "12"},
      {"@e12.2", "   1.23E-003", "0001.23e-003"},
      {"@p<<#p", "  7", "007"},
      {"@P###-##-####P", "123-45-6789", "123456789"},
      {"@k@@-##k", "ab-12", "ab12"},
  };
  // The null test has to come before the string_view is built, because constructing one from a
  // null pointer is undefined.
  for (const DeformatCase& c : cases) {
    const std::string got =
        c.picture ? DeformatText(c.text, std::string_view(c.picture)) : DeformatText(c.text);
    EXPECT_EQ(got, c.expected) << (c.picture ? c.picture : "(none)") << " of \"" << c.text << "\"";
  }
}

// The result is a day number as text. 0 means that nothing was entered, and -1 that something was
// entered but is no date, such as 30 February or an unknown month; callers need the two apart.
TEST_F(PictureTest, ReadsDatesBack) {
  // A typed date need not fill its positions (3/5/98 reads like 3/05/98) and month names match in
  // either case. A layout without a day reads as the first of the month, so @d13 gives 72020 - 4 =
  // 72016.
  const DeformatCase cases[] = {
      {"@d1", "3/5/98", std::to_string(k5Mar1998)},
      {"@d1", " 3/05/98", std::to_string(k5Mar1998)},
      {"@d2", " 3/05/1998", std::to_string(k5Mar1998)},
      {"@d3", "MAR  5,1998", std::to_string(k5Mar1998)},
      {"@d3", "mar  5,1998", std::to_string(k5Mar1998)},
      {"@d4", "May  5, 1998         ", std::to_string(k5May1998)},
      {"@d4", "March  5, 1998       ", std::to_string(k5Mar1998)},
      {"@d7", " 5 MAR 98", std::to_string(k5Mar1998)},
      {"@d8", " 5 XYZ 1998", "-1"},
      {"@d10", "1998/03/05", std::to_string(k5Mar1998)},
      {"@d12", "19980305", std::to_string(k5Mar1998)},
      {"@d13", " 3/98", std::to_string(k5Mar1998 - 4)},  // day 1
      {"@d1", "2/30/98", "-1"},
      {"@d1", "        ", "0"},
      {"@d1", "", "0"},
  };
  for (const DeformatCase& c : cases)
    EXPECT_EQ(DeformatText(c.text, std::string_view(c.picture)), c.expected)
        << c.picture << " of \"" << c.text << "\"";
}

// A month name typed padded to its positions, as a positional reading lays it out, reads
// back as well as the name followed directly by the rest of the date.
std::string PaddedName(int32_t day, const char* picture, const std::string& name,
                       size_t positions) {
  // The formatted text has the short name followed at once by the day, and blanks are inserted to
  // move the day to its fixed column. For May in 12 positions nine are added, and the cut to 21
  // characters drops the nine that stood at the end.
  const Picture compiled = CompilePicture(picture);
  std::string text = FormatValue(day, compiled);
  const size_t at = text.find(name);
  // If the name does not occur the plain text is returned, which the caller's ASSERT_NE then
  // reports, so a wrong name cannot pass unnoticed.
  if (at == std::string::npos) return text;
  // The subtraction is unsigned, so the name must not be longer than the positions given.
  text.insert(at + name.size(), positions - name.size(), ' ');
  return text.substr(0, compiled.width);  // the blanks the short name left at the end go
}

TEST_F(PictureTest, ReadsMonthNamesPaddedToTheirFullWidth) {
  // A two-digit day has no leading blank of its own, so all the blanks between name and day come
  // from the padding.
  const int32_t k15May1998 = k5May1998 + 10;
  const int32_t k5Sep1998 = DateToDay(1998, 9, 5);
  struct Case {
    const char* picture;
    int32_t day;
    const char* name;
  };
  const Case cases[] = {{"@d4", k5May1998, "May"},
                        {"@d4", k15May1998, "May"},
                        {"@d4", k5Sep1998, "September"},
                        {"@d18", k5May1998, "May"},
                        {"@d18", k5Sep1998, "September"}};
  for (const Case& c : cases) {
    const std::string padded = PaddedName(c.day, c.picture, c.name, 12);
    // Without a difference between the two texts the row would only repeat the compact reading.
    ASSERT_NE(padded, FormatValue(c.day, CompilePicture(c.picture))) << c.picture;
    EXPECT_EQ(DeformatText(padded, std::string_view(c.picture)), std::to_string(c.day))
        << c.picture << " of \"" << padded << "\"";
  }
  // The padded reading must still check the day: 35 is refused instead of being shortened to a day
  // that exists.
  EXPECT_EQ(DeformatText("May          35, 1998", std::string_view("@d4")), "-1");
  // A name shorter than the three positions of @d8.
  MutableLocale().month_names[4] = "Mo";
  // The full name and the abbreviation are both changed, because showing a month and reading it
  // may draw on different ones. Index 4 is May, as the months count from zero.
  MutableLocale().month_abbreviations[4] = "Mo";
  // The missing third letter moves to the end as a blank, so the width stays 11. Both the compact
  // text and the one with the blank after the name must then read back.
  EXPECT_EQ(FormatValue(k5May1998, CompilePicture("@d8")), " 5 MO 1998 ");
  EXPECT_EQ(DeformatText(" 5 MO 1998 ", std::string_view("@d8")), std::to_string(k5May1998));
  EXPECT_EQ(DeformatText(" 5 MO  1998", std::string_view("@d8")), std::to_string(k5May1998));
}

// Two-digit years fall in the hundred years that the picture's window selects. (The
// current year is read once per process; ctest runs each case alone, with 1998.)
TEST_F(PictureTest, TwoDigitYearsFollowTheWindow) {
  // The year is taken from CurrentYear and not assumed to be 1998, because an earlier case in the
  // same process may already have fixed it.
  const int year = CurrentYear();
  struct Case {
    const char* picture;
    int yy;
    int window;
  };
  // The rows sit close to the edges of their windows, where a shift of one year changes the
  // century: with 80 years back from 1998 the window runs from 1918 to 2017, so 17 and 18 lie a
  // hundred years less one apart.
  const Case cases[] = {{"@d1", 17, 80},    {"@d1", 18, 80},  {"@d1<10", 85, 10},
                        {"@d1<10", 90, 10}, {"@d1>5", 3, 94}, {"@d1>0", 25, 19}};
  for (const Case& c : cases) {
    const std::string text = "1/1/" + std::to_string(c.yy);
    // The expected century comes from ExpandYearFrom with the window written in the row, which
    // ties the picture's parsing to that function whatever the current year.
    const int full = ExpandYearFrom(c.yy, c.window, year);
    EXPECT_EQ(DeformatText(text, std::string_view(c.picture)),
              std::to_string(DateToDay(full, 1, 1)))
        << c.picture << " of " << text;
  }
  // These literal years do not go through ExpandYearFrom, so an error there cannot hide by
  // appearing on both sides; they hold for 1998 alone.
  if (year == 1998) {
    EXPECT_EQ(DeformatText("1/1/17", std::string_view("@d1")),
              std::to_string(DateToDay(2017, 1, 1)));
    EXPECT_EQ(DeformatText("1/1/18", std::string_view("@d1")),
              std::to_string(DateToDay(1918, 1, 1)));
  }
}

// As with dates, -1 marks an impossible time such as hour 25 or minute 75. Midnight typed as
// 12:00AM gives 1, the real time, while 0:00 through @t1 gives 0, no time.
TEST_F(PictureTest, ReadsTimesBack) {
  const DeformatCase cases[] = {
      {"@t1", " 9:05", std::to_string(Time(9, 5, 0))},
      {"@t1", "9:05", std::to_string(Time(9, 5, 0))},
      {"@t3", " 1:30PM", std::to_string(Time(13, 30, 0))},
      {"@t3", "12:05AM", std::to_string(Time(0, 5, 0))},
      {"@t3", "12:00AM", "1"},  // midnight entered
      {"@t3", "12:00PM", std::to_string(Time(12, 0, 0))},
      {"@t4", "13:30:15", std::to_string(Time(13, 30, 15))},
      {"@t1", " 0:00", "0"},
      {"@t1", "25:00", "-1"},
      {"@t1", " 9:75", "-1"},
  };
  for (const DeformatCase& c : cases)
    EXPECT_EQ(DeformatText(c.text, std::string_view(c.picture)), c.expected)
        << c.picture << " of \"" << c.text << "\"";
}

// What a picture shows, it reads back.
TEST_F(PictureTest, RoundTripsEveryDateAndTimeLayout) {
  for (int n = 1; n <= 18; ++n) {
    const std::string text = "@d" + std::to_string(n);
    const Picture picture = CompilePicture(text);
    ASSERT_TRUE(picture.IsValid()) << text;
    // Layouts 13 to 16 show only month and year, so their sample day is already the first of
    // March, 72016.
    const int32_t day = (n >= 13 && n <= 16) ? k5Mar1998 - 4 : k5Mar1998;
    // The second date has the last day of a 31-day month and a two-digit year, 05, that belongs to
    // the next century.
    for (int32_t d : {day, DateToDay(2005, 12, 31)}) {
      // For the layouts without a day the date falls back to the first of its month: 31 December
      // loses 30 days.
      const int32_t expected = (n >= 13 && n <= 16) ? d - (DayToDate(d)->day - 1) : d;
      EXPECT_EQ(DeformatText(FormatValue(d, picture), picture), std::to_string(expected)) << text;
    }
  }
  for (int n = 1; n <= 8; ++n) {
    const std::string text = "@t" + std::to_string(n);
    const Picture picture = CompilePicture(text);
    ASSERT_TRUE(picture.IsValid()) << text;
    // These four layouts show seconds; the others lose them.
    const bool seconds = n == 4 || n == 5 || n == 6 || n == 8;
    // The samples are the hour after midnight, an afternoon hour and the hour after noon, the
    // three places where a 12-hour clock can go wrong.
    for (int32_t t : {Time(0, 5, 7), Time(13, 30, 15), Time(12, 0, 59)}) {
      // The 1 is taken off before the seconds are worked out, since a time is stored one too high.
      // Time(0, 5, 7) is 30701, its 7 seconds are worth 700, and 30001 is left, which is 0:05:00.
      const int32_t expected = seconds ? t : t - ((t - 1) / 100 % 60) * 100;
      EXPECT_EQ(DeformatText(FormatValue(t, picture), picture), std::to_string(expected)) << text;
    }
  }
}

TEST_F(PictureTest, MonthNamesFollowTheLocale) {
  MutableLocale().month_names[2] = "Marzo";
  MutableLocale().month_abbreviations[2] = "Mrz";
  EXPECT_EQ(FormatValue(k5Mar1998, CompilePicture("@d4")), "Marzo  5, 1998       ");
  // The short layouts show the first three letters of the full name in capitals, MAR from Marzo,
  // and not the abbreviation Mrz.
  EXPECT_EQ(FormatValue(k5Mar1998, CompilePicture("@d3")), "MAR  5,1998");
  // Reading accepts the abbreviation too, in capitals, although formatting does not produce it
  // here.
  EXPECT_EQ(DeformatText("MRZ  5,1998", std::string_view("@d3")), std::to_string(k5Mar1998));
  MutableLocale().pm_text = "p";
  // The layout keeps two positions for the AM/PM text, so a one-letter text leaves a blank at the
  // end and the width stays 7.
  EXPECT_EQ(FormatValue(Time(13, 30, 0), CompilePicture("@t3")), " 1:30p ");
  EXPECT_EQ(DeformatText(" 1:30p ", std::string_view("@t3")), std::to_string(Time(13, 30, 0)));
}

// Arbitrary picture texts never crash, and a picture that compiles always formats to
// exactly its width.
TEST_F(PictureTest, ArbitraryTextsFormatToTheirWidth) {
  // The characters are those with a meaning in some picture plus a few without one, so random
  // bodies often come close to valid pictures.
  const std::string alphabet = "@NnEeDdTtPpSsKkBb0123456789$~-()*_.`vV<>#^?|\\ xZ";
  // The fixed seed makes a failing text come up again at the same round on the next run.
  uint32_t state = 12345;
  // The comma operator advances the state first and then returns 15 of its upper bits. The low
  // bits of such a generator repeat after short cycles and would make % 2 alternate regularly.
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  int compiled = 0;
  for (int round = 0; round < 20000; ++round) {
    // A kind letter and a random body, often closed as patterns are.
    std::string text = next() % 2 ? "@" : "";
    // Among the nine letters x is no kind, so some texts must be refused for that alone.
    const char kind = "NEDTPSKnx"[next() % 9];
    text += kind;
    const int length = next() % 10;
    for (int i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
    // Patterns need their kind letter repeated at the end; a purely random last character would
    // seldom supply it.
    if (next() % 2) text += kind;
    Picture picture;
    const int result = CompilePicture(text, picture);
    if (result == 0) {
      EXPECT_FALSE(picture.IsValid()) << text;
      continue;
    }
    ++compiled;
    // The return value and the stored width must agree, since callers may size from either.
    ASSERT_EQ(result, 2 * picture.width + 2) << text;
    // The values bring zero, a sign with decimals, a valid day, a number too long for many widths
    // and a text without digits to every kind of picture.
    for (const char* value : {"0", "-1234.567", "72020", "99999999999", "abc"}) {
      const std::string shown = FormatValue(std::string_view(value), picture);
      // The width holds on overflow and for unreadable values too. The readings that follow have
      // no expected result; they run to show that any text can be read without a crash.
      ASSERT_EQ(shown.size(), picture.width) << text << " of " << value;
      (void)DeformatText(shown, picture);
      (void)DeformatText(value, picture);
    }
    // A number of 300 digits tests the real form, where a digit buffer sized for ordinary values
    // would overrun.
    ASSERT_EQ(FormatValue(-1e300, picture).size(), picture.width) << text;
  }
  // If compiling refused everything the loop would check nothing and still pass.
  EXPECT_GT(compiled, 1000);  // the alphabet does make valid pictures
}

}  // namespace
}  // namespace cantaro::values
