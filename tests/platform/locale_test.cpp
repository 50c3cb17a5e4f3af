// The desktop's international settings derived from LC_TIME formats and from a real locale.
#include "platform/locale.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/platform/temp_dir.h"

// Declared at global scope because the same declaration inside the namespace would name a
// different variable from the C library's.
extern char** environ;

namespace cantaro::platform {
namespace {

// The results one row expects. In the rows below i_time is 1 for a 24-hour clock, and i_tlzero is
// 0 where the hour is not padded with a zero.
struct Expected {
  int i_time, i_tlzero;
  const char *s_time, *s_1159, *s_2359, *short_date, *long_date;
};

struct FormatCase {
  const char* name;
  LocaleTimeFormats formats;
  Expected expected;
};

// Conversions become picture letters and literal letters are quoted: "%A %e. %Bta %Y %H.%M.%S"
// gives "dddd d. MMMM'ta' yyyy", with the time part dropped. "%k:%M" is a 24-hour clock without a
// leading zero. A long format that yields no date falls back to "ddd', 'MMMM' 'dd', 'yyyy", and
// malformed conversions must end in the same values as empty strings.
const FormatCase kFormatCases[] = {
    {"UsEnglish",
     {"%r", "%I:%M:%S %p", "%m/%d/%Y", "%a %d %b %Y %r %Z", "AM", "PM"},
     {0, 1, ":", "AM", "PM", "MM/dd/yyyy", "ddd dd MMMM yyyy"}},
    {"German",
     {"%T", "", "%d.%m.%Y", "%a %d %b %Y %T %Z", "", ""},
     {1, 1, ":", "AM", "PM", "dd.MM.yyyy", "ddd dd MMMM yyyy"}},
    {"FinnishDotTime",
     {"%H.%M.%S", "", "%d.%m.%Y", "%A %e. %Bta %Y %H.%M.%S", "", ""},
     {1, 1, ".", "AM", "PM", "dd.MM.yyyy", "dddd d. MMMM'ta' yyyy"}},
    {"UnpaddedHours",
     {"%l:%M:%S %p", "", "%-m/%-d/%y", "", "a.m.", "p.m."},
     {0, 0, ":", "a.m.", "p.m.", "M/d/yy", "ddd', 'MMMM' 'dd', 'yyyy"}},
    {"SpacePadded24Hour",
     {"%k:%M", "", "%F", "%x", "", ""},
     {1, 0, ":", "AM", "PM", "yyyy-MM-dd", "ddd', 'MMMM' 'dd', 'yyyy"}},
    {"QuotedLiterals",
     {"%Hh%M", "", "%d de %B de %Y", "", "", ""},
     {1, 1, "h", "AM", "PM", "dd 'de' MMMM 'de' yyyy", "ddd', 'MMMM' 'dd', 'yyyy"}},
    {"NothingSaid",
     {"", "", "", "", "", ""},
     {0, 1, ":", "AM", "PM", "MM/dd/yy", "ddd', 'MMMM' 'dd', 'yyyy"}},
    {"Garbage",
     {"%", "%%%", "%q%Q", "%E", "", ""},
     {0, 1, ":", "AM", "PM", "MM/dd/yy", "ddd', 'MMMM' 'dd', 'yyyy"}},
};

// GoogleTest finds this through the argument's namespace and prints the row's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class DeriveIntlTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DeriveIntlTest, FromFormats) {
  const FormatCase& c = GetParam();
  IntlSettings s = DeriveIntlSettings(c.formats);
  EXPECT_EQ(s.i_time, c.expected.i_time);
  EXPECT_EQ(s.i_tlzero, c.expected.i_tlzero);
  EXPECT_EQ(s.s_time, c.expected.s_time);
  EXPECT_EQ(s.s_1159, c.expected.s_1159);
  EXPECT_EQ(s.s_2359, c.expected.s_2359);
  EXPECT_EQ(s.s_short_date, c.expected.short_date);
  EXPECT_EQ(s.s_long_date, c.expected.long_date);
}

// The row names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Locales, DeriveIntlTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadIntl, CLocaleGivesTheDefaults) {
  // The locale belongs to the whole process, so it is set here and not taken over from whatever
  // ran before.
  setlocale(LC_TIME, "C");
  IntlSettings s = ReadIntlSettings();
  IntlSettings defaults;
  EXPECT_EQ(s.i_time, defaults.i_time);
  EXPECT_EQ(s.s_short_date, "MM/dd/yy");
  EXPECT_EQ(s.s_long_date, "ddd', 'MMMM' 'dd', 'yyyy");
  EXPECT_EQ(LocaleMonthName(1), "January");
  EXPECT_EQ(LocaleMonthAbbreviation(12), "Dec");
  // Months count from 1 to 12, and a number just outside gives an empty string.
  EXPECT_EQ(LocaleMonthName(0), "");
  EXPECT_EQ(LocaleMonthName(13), "");
}

// A real locale, compiled into a private folder with localedef (skipped where the tool or
// the locale sources are missing), read through the process's LC_TIME.
TEST(ReadIntl, GermanLocaleEndToEnd) {
  testing::TempDir dir;
  std::string out = dir.File("de_DE.ISO-8859-1");
  // The argument vector takes pointers to non-const characters, which string literals do not
  // convert to, hence the arrays.
  char arg0[] = "localedef", arg1[] = "-i", arg2[] = "de_DE", arg3[] = "-f", arg4[] = "ISO-8859-1";
  char* argv[] = {arg0, arg1, arg2, arg3, arg4, out.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so anything but 0 means that the tool was not
  // started.
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) != 0) {
    GTEST_SKIP() << "localedef is not available";
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit status 1 from localedef means warnings with the locale still written, so only higher
  // values skip the test.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) GTEST_SKIP() << "locale sources missing";
  // The C library looks in this folder for locale names, so the variable must be set before
  // setlocale runs.
  setenv("LOCPATH", dir.path().c_str(), 1);
  if (setlocale(LC_TIME, "de_DE.ISO-8859-1") == nullptr) GTEST_SKIP() << "locale not loadable";
  IntlSettings s = ReadIntlSettings();
  EXPECT_EQ(s.i_time, 1);
  EXPECT_EQ(s.s_time, ":");
  EXPECT_EQ(s.s_short_date, "dd.MM.yyyy");
  EXPECT_EQ(LocaleMonthName(3), "M\xE4rz");  // ANSI, converted from the locale's code set
  // The process goes back to the C locale before the folder with the compiled one is removed.
  setlocale(LC_TIME, "C");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace cantaro::platform
