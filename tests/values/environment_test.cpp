#include "values/environment.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/path.h"
#include "values/error.h"
#include "values/locale.h"
#include "values/messages.h"

namespace cantaro::values {
namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLocale(); }
  void TearDown() override { ResetLocale(); }
  static const LocaleTables& L() { return Locale(); }
};

TEST_F(EnvironmentTest, SampleFileSetsEveryKeyAndSkipsMalformedLines) {
  ASSERT_TRUE(LoadEnvironment(CANTARO_TEST_DATA "/sample.env"));
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(L().month_names[0], "Janvier");
  EXPECT_EQ(L().month_names[1], "Fevrier");
  EXPECT_EQ(L().month_names[2], "Mars");
  EXPECT_EQ(L().month_names[3], "April");        // only the listed months change
  EXPECT_EQ(L().month_abbreviations[2], "MAR");  // key blanks removed, cut at 3
  EXPECT_EQ(L().month_abbreviations[3], "Apr");
  EXPECT_EQ(L().am_text, "vo");
  EXPECT_EQ(L().pm_text, "na");
  EXPECT_EQ(L().collating['z'], 'x');
  EXPECT_EQ(L().collating['y'], 'y');
  EXPECT_EQ(L().collating['x'], 'z');
  EXPECT_EQ(UpperText("\xe0\xe9"), "\xc0\xc9");
  ASSERT_EQ(L().digraphs.size(), 2u);
  EXPECT_EQ(L().digraphs[1], (Digraph{'\xd8', 'O', 'E'}));
  EXPECT_EQ(MessageText(kMsgButtonBase), "&Ja");
  EXPECT_FALSE(MessageText(kMsgButtonBase + 1));
  EXPECT_EQ(MessageText(kMsgButtonBase + 2), "&Nein");
  EXPECT_EQ(MessageText(35), "Song gone, really gone");
  EXPECT_EQ(MessageText(36), "Invalid Data File");  // after Ctrl-Z
  PostError(35);
  EXPECT_EQ(GetErrorText().substr(0, 23), "Song gone, really gone ");
}

TEST_F(EnvironmentTest, MissingFilePostsFileNotFoundAndChangesNothing) {
  EXPECT_FALSE(LoadEnvironment("/nonexistent-folder/none.ENV"));
  EXPECT_EQ(GetErrorCode(), 2);
  EXPECT_FALSE(LoadEnvironment(CANTARO_TEST_DATA "/none.ENV"));
  EXPECT_EQ(GetErrorCode(), 2);
  EXPECT_EQ(L().month_names[0], "January");
  EXPECT_EQ(L().collating, DefaultLocaleTables().collating);
}

TEST_F(EnvironmentTest, LineRulesKeysValuesAndLimits) {
  ApplyEnvironmentText(
      "orvmonth=one\n"
      "ORVMON=\tab  ,cd\t\n"
      "ORVMONTHXXXXXXXXXXXXXXXXXXXXXXXXX=too long key\n"  // 32 characters
      "ORVMONTH\n"                                        // no "="
      "ORV MONTH = ,Twelve-Letter-Plus\r"                 // blanks in the key
      "ORVAMPM=\"a,m\",\"p\"\"\"\n");                     // quoted items
  EXPECT_EQ(L().month_names[0], "one");
  EXPECT_EQ(L().month_names[1], "Twelve-Lette");
  EXPECT_EQ(L().month_abbreviations[0], "ab");
  EXPECT_EQ(L().month_abbreviations[1], "cd");
  EXPECT_EQ(L().am_text, "a,");
  EXPECT_EQ(L().pm_text, "p\"");
  std::string long_value(300, 'q');
  ApplyEnvironmentText("ORVMSG900=" + long_value);
  EXPECT_EQ(MessageText(900)->size(), kEnvironmentValueLimit);
  ApplyEnvironmentText("ORVMSG901=   \n");  // an empty text keeps the built-in one
  EXPECT_FALSE(MessageText(901));
}

TEST_F(EnvironmentTest, CollatingSequenceLists) {
  ApplyEnvironmentText("ORVCOLSEQ=dcbad\n");  // the repeated "d" is dropped
  EXPECT_EQ(L().collating['d'], 'a');
  EXPECT_EQ(L().collating['c'], 'b');
  EXPECT_EQ(L().collating['a'], 'd');
  EXPECT_EQ(L().collating['e'], 'e');
  EXPECT_EQ(L().oem_collating['d'], 'a');
  EXPECT_GT(CompareText("a", "b", false), 0);

  // The complete order of 222 characters: here 32-126 reversed, then 128-254 reversed.
  // Quoted, since it ends in a blank; its quote is doubled.
  std::string order;
  for (int c = 126; c >= 32; --c) order += static_cast<char>(c);
  for (int c = 254; c >= 128; --c) order += static_cast<char>(c);
  std::string quoted = "\"";
  for (char c : order) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  ApplyEnvironmentEntry("ORVCOLSEQ", quoted);
  EXPECT_EQ(L().collating['~'], 32);
  EXPECT_EQ(L().collating[' '], 126);
  EXPECT_EQ(L().collating[254], 128);
  EXPECT_EQ(L().collating[128], 254);
  EXPECT_EQ(L().collating[127], 127);
  EXPECT_EQ(L().collating[10], 10);

  ApplyEnvironmentText("ORVCOLSEQ=\n");
  EXPECT_EQ(L().collating, DefaultLocaleTables().collating);
}

TEST_F(EnvironmentTest, WindowsSettingsComeFromTheDesktop) {
  platform::IntlSettings settings;
  settings.s_1159 = "vm";
  settings.s_2359 = "nm";
  ResetLocale(settings);
  MutableLocale().oem = true;
  ASSERT_TRUE(LoadEnvironment("windows"));
  EXPECT_EQ(L().am_text, "vm");
  EXPECT_EQ(L().pm_text, "nm");
  EXPECT_FALSE(L().oem);
  // The desktop order is a permutation of 2-254; 0, 1 and 255 keep their codes.
  std::array<bool, 256> used{};
  for (int c = 2; c <= 254; ++c) {
    uint8_t weight = L().collating[c];
    ASSERT_TRUE(weight >= 2 && weight <= 254) << c;
    EXPECT_FALSE(used[weight]) << c;
    used[weight] = true;
  }
  EXPECT_EQ(L().collating[255], 255);
  EXPECT_LT(L().collating['a'], L().collating['b']);
  EXPECT_EQ(LowerText("ABC\xc0"), "abc\xe0");  // desktop letters include the accented ones
}

TEST_F(EnvironmentTest, CaseTablesFromTwoItemsOnlyTakeTheUpperHalf) {
  ApplyEnvironmentText("ORVCASE=\xc0Z\xc9,\xe0z\xe9\n");
  EXPECT_EQ(L().char_class[0xC0], kClassUpper);
  EXPECT_EQ(L().char_class[0xE9], kClassLower);
  EXPECT_EQ(L().case_partner['Z'], 'z');  // ASCII pairs stay
  EXPECT_EQ(LowerText("\xc0Z\xc9"), "\xe0z\xe9");
  ApplyEnvironmentText("ORVCASE=WINDOWS\nORVCASE=\n");
  EXPECT_EQ(L().char_class, DefaultLocaleTables().char_class);
  EXPECT_EQ(L().char_class['7'], kClassDigit);
}

TEST_F(EnvironmentTest, DigraphItems) {
  struct Case {
    const char* line;
    size_t count;
  };
  const Case cases[] = {
      {"ORVDIGRAPH=\xc6"
       "AE\xd8OE",
       2},  // two in one item
      {"ORVDIGRAPH=\"\xc6"
       "AE,\xd8OE\"",
       2},  // a comma between them inside an item
      {"ORVDIGRAPH=\xc6"
       "AE\xd8O",
       1},  // incomplete tail
      {"ORVDIGRAPH=\xc6"
       "AE,,\xd8OE",
       1},  // an empty item ends the list
      {"ORVDIGRAPH=", 0},
      {"ORVDIGRAPH=aAAbBBcCCdDDeEEfFFgGGhHHiIIjJJkKKlLLmMMnNNoOOpPPqQQrRR", 16},
  };
  for (const Case& c : cases) {
    ApplyEnvironmentText(c.line);
    EXPECT_EQ(L().digraphs.size(), c.count) << c.line;
    EXPECT_EQ(L().oem_digraphs.size(), c.count) << c.line;
  }
}

TEST_F(EnvironmentTest, OemValuesAreConvertedExceptTheCollatingSequence) {
  // CP437 0x81 is u with diaeresis (ANSI 0xFC), 0x82 e acute (ANSI 0xE9).
  ApplyEnvironmentText(
      "ORVCHARSET=oem\nORVMONTH=\x81"
      "ber\nORVCOLSEQ=\x81\x82\n");
  EXPECT_TRUE(L().oem);
  EXPECT_EQ(L().month_names[0],
            "\xfc"
            "ber");
  // The list is taken as OEM text for the OEM table and converted for the ANSI one: in
  // OEM codes it is in order already, in ANSI codes u-umlaut now sorts before e-acute.
  EXPECT_EQ(L().oem_collating[0x81], 0x81);
  EXPECT_EQ(L().oem_collating[0x82], 0x82);
  EXPECT_EQ(L().collating[0xFC], 0xE9);
  EXPECT_EQ(L().collating[0xE9], 0xFC);
  ApplyEnvironmentText("ORVCHARSET=ANSI\n");
  EXPECT_FALSE(L().oem);
}

TEST_F(EnvironmentTest, DamagedTextNeverBreaksTheTables) {
  // Random bytes, with many "=", quotes, commas and key prefixes among them.
  std::mt19937 random(12345);
  const std::string keys[] = {"ORVMONTH=",   "ORVMON=",    "ORVCOLSEQ=", "ORVCASE=",    "ORVAMPM=",
                              "ORVDIGRAPH=", "ORVBUTTON=", "ORVMSG7=",   "ORVCHARSET=", ""};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int line = 0; line < 20; ++line) {
      text += keys[random() % std::size(keys)];
      int length = static_cast<int>(random() % 400);
      for (int i = 0; i < length; ++i) {
        const char favourites[] = "\",= \t\r\n\x1a";
        text += random() % 4 == 0 ? favourites[random() % (sizeof favourites - 1)]
                                  : static_cast<char>(random() % 256);
      }
      text += '\n';
    }
    ApplyEnvironmentText(text);
    for (const std::string& name : L().month_names) ASSERT_LE(name.size(), kMonthNameLimit);
    for (const std::string& name : L().month_abbreviations) ASSERT_LE(name.size(), 3u);
    ASSERT_LE(L().am_text.size(), kAmPmLimit);
    ASSERT_LE(L().digraphs.size(), kDigraphLimit);
    ASSERT_LE(MessageText(7).value_or("").size(), kEnvironmentValueLimit);
    ASSERT_GE(CompareText(std::string(1, 'a'), "", true), 1);
  }
}

TEST_F(EnvironmentTest, EnvironmentFileNameReplacesOnlyTheFileNamesExtension) {
  std::string name = EnvironmentFileName();
  EXPECT_EQ(platform::DirectoryPart(name), platform::DirectoryPart(platform::ExecutablePath()));
  // The test program's name has no extension: ".ENV" is appended.
  EXPECT_EQ(platform::FileNamePart(name),
            platform::FileNamePart(platform::ExecutablePath()) + ".ENV");
  // A dot in a directory name is no extension.
  EXPECT_EQ(platform::ReplaceExtension("/home/u/.local/bin/cantaro", ".ENV"),
            "/home/u/.local/bin/cantaro.ENV");
  EXPECT_EQ(platform::ReplaceExtension("/opt/cantaro.app/cantaro.exe", ".ENV"),
            "/opt/cantaro.app/cantaro.ENV");
}

}  // namespace
}  // namespace cantaro::values
