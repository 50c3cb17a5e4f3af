#include "values/locale.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/locale.h"
#include "values/environment.h"
#include "values/error.h"

namespace cantaro::values {
namespace {

class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLocale(); }
  void TearDown() override { ResetLocale(); }
};

int Sign(int v) { return (v > 0) - (v < 0); }

TEST_F(LocaleTest, CompareTextWithAndWithoutCaseFolding) {
  struct Case {
    const char* a;
    const char* b;
    bool fold;
    int sign;
  };
  const Case cases[] = {
      {"abc", "abd", false, -1}, {"ab", "abc", false, -1}, {"", "", false, 0},
      {"abc", "ABC", false, 1},  {"abc", "ABC", true, 0},  {"abc", "ABD", true, -1},
      {"_", "a", false, -1},     {"_", "a", true, 1},      {"_", "A", false, 1},
      {"ab ", "ab", false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareText(c.a, c.b, c.fold)), c.sign) << c.a << " / " << c.b << c.fold;
  }
  EXPECT_EQ(CompareText("abX", "abY", 2, false), 0);  // only the first two characters
}

TEST_F(LocaleTest, DigraphsExpandBeforeComparing) {
  ApplyEnvironmentText(
      "ORVDIGRAPH=\xc6"
      "AE\n");
  EXPECT_EQ(CompareText("\xc6", "AE", false), 0);
  EXPECT_LT(CompareText("\xc6", "AF", false), 0);
  EXPECT_GT(CompareText("\xc6Z", "AEB", false), 0);
  EXPECT_LT(CompareText("\xc6", "AEA", false), 0);  // the text that ends first sorts first
  EXPECT_EQ(CompareText("\xc6x", "aex", true), 0);
  ApplyEnvironmentText("ORVCASE=\xc6,\xe6\n");
  EXPECT_EQ(CompareText("\xe6", "AE", true), 0);  // folded to the letter that opens it
}

TEST_F(LocaleTest, KeyTextIsLowerCasedExpandedAndWeighed) {
  // Case-insensitive keys lower-case first: the underscore sorts before either "A" or "a";
  // a key that respects case puts "A" before the underscore and "a" after it.
  auto key = [](std::string text, bool fold) {
    CollateKeyText(text.data(), text.size(), fold, false);
    return text;
  };
  EXPECT_EQ(key("ABc", true), key("abC", true));
  EXPECT_LT(key("_", true), key("A", true));
  EXPECT_LT(key("A", false), key("_", false));
  EXPECT_LT(key("_", false), key("a", false));

  ApplyEnvironmentText(
      "ORVCOLSEQ=ba\nORVDIGRAPH=\xc6"
      "ab\n");
  EXPECT_EQ(key("\xc6"
                "cd",
                false),
            "bac");  // expanded, cut back to 3, weighed
  std::string e_acute = "\xe9";
  WeighTextOem(e_acute.data(), e_acute.size());
  EXPECT_EQ(static_cast<unsigned char>(e_acute[0]), 0x82);  // CP437 code of e acute
}

// Without digraphs a key text is made in one pass: every byte comes out as lower-casing,
// OEM conversion and weighing one after the other make it, under a collating sequence
// and case pairs of the environment's.
TEST_F(LocaleTest, KeyTextInOnePassMatchesTheStepsOneAfterTheOther) {
  ApplyEnvironmentText("ORVCOLSEQ=ba_\nORVCASE=\xc6,\xe6\n");
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
  for (bool fold : {false, true}) {
    for (bool oem : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fold " << fold << ", oem " << oem);
      std::string fused = all, steps = all;
      CollateKeyText(fused.data(), fused.size(), fold, oem);
      if (fold) LowerText(steps.data(), steps.size());
      if (oem) {
        WeighTextOem(steps.data(), steps.size());
      } else {
        WeighText(steps.data(), steps.size());
      }
      EXPECT_EQ(fused, steps);
    }
  }
}

TEST_F(LocaleTest, DesktopDateFormats) {
  using K = DatePartKind;
  EXPECT_EQ(ShortDateFormatFrom("MM/dd/yy"),
            (DateFormat{{{K::kMonth, 2}, {K::kDay, 2}, {K::kYear, 2}}, '/'}));
  EXPECT_EQ(ShortDateFormatFrom("dd.MM.yyyy"),
            (DateFormat{{{K::kDay, 2}, {K::kMonth, 2}, {K::kYear, 4}}, '.'}));
  EXPECT_EQ(ShortDateFormatFrom("yyyy-M-d"),
            (DateFormat{{{K::kYear, 4}, {K::kMonth, 1}, {K::kDay, 1}}, '-'}));
  EXPECT_EQ(ShortDateFormatFrom("'x'"), ShortDateFormatFrom("MM/dd/yy"));
  EXPECT_EQ(LongDateFormatFrom("ddd', 'MMMM' 'dd', 'yyyy"),
            (DateFormat{{{K::kMonth, 4}, {K::kDay, 2}, {K::kYear, 4}}, ' '}));
  EXPECT_EQ(LongDateFormatFrom("dddd, d. MMMM yyyy"),
            (DateFormat{{{K::kDay, 1}, {K::kMonth, 4}, {K::kYear, 4}}, ' '}));
  EXPECT_EQ(LongDateFormatFrom("'day' hh:mm"), LongDateFormatFrom("ddd', 'MMMM' 'dd', 'yyyy"));

  platform::IntlSettings settings;
  settings.i_time = 1;
  settings.i_tlzero = 0;
  settings.s_time = ".";
  ResetLocale(settings);
  EXPECT_FALSE(Locale().short_time.twelve_hour);
  EXPECT_FALSE(Locale().short_time.leading_zero);
  EXPECT_FALSE(Locale().short_time.seconds);
  EXPECT_TRUE(Locale().long_time.seconds);
  EXPECT_EQ(Locale().long_time.separator, '.');
  EXPECT_TRUE(DefaultLocaleTables().short_time.twelve_hour);
  EXPECT_EQ(DefaultLocaleTables().short_time.am, "AM");
}

TEST_F(LocaleTest, DefaultTables) {
  const LocaleTables& tables = Locale();
  EXPECT_EQ(MonthName(9), "September");
  EXPECT_EQ(MonthAbbreviation(12), "Dec");
  EXPECT_EQ(MonthName(13), "");
  EXPECT_EQ(tables.case_partner['q'], 'Q');
  EXPECT_EQ(tables.case_partner[0xE0], 0);
  EXPECT_EQ(tables.char_class['5'], kClassDigit);
  EXPECT_EQ(tables.collating[200], 200);
  EXPECT_EQ(UpperText("abc\xe0z"), "ABC\xe0Z");
}

// Start-up runs once per process, so it runs in a child process of its own.
TEST(LocaleStartDeathTest, StartLocaleReadsTheDesktopThenTheMissingEnvironmentFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto start = [] {
    ResetLocale();
    MutableLocale().month_names[0] = "changed";
    StartLocale();
    platform::IntlSettings desktop = platform::ReadIntlSettings();
    bool ok = GetErrorCode() == 2 &&  // no environment file beside the test program
              Locale().month_names[0] == "January" &&
              Locale().short_date == ShortDateFormatFrom(desktop.s_short_date) &&
              Locale().long_time == TimeFormatFrom(desktop, true);
    MutableLocale().month_names[0] = "again";
    StartLocale();  // only once
    ok = ok && Locale().month_names[0] == "again";
    std::fprintf(stderr, ok ? "started\n" : "wrong\n");
    std::_Exit(0);
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "^started\n$");
}

}  // namespace
}  // namespace cantaro::values
