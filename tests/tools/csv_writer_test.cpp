// What vdbtool's export writes for a field, checked against the plain definition: the
// text converted to UTF-8 whole, then quoted as CSV. The writer works eight bytes at a
// time and the trimming of blank tails in blocks, so the cases put the bytes that matter
// at every place in and around a word and a block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "tools/vdbtool/csv.h"
#include "tools/vdbtool/fields.h"
#include "values/date.h"

namespace cantaro::tools {
namespace {

std::string Written(std::string_view ansi) {
  std::string out(CsvFieldRoom(ansi.size()), '\x7f');
  out.resize(static_cast<size_t>(PutCsvField(out.data(), ansi) - out.data()));
  return out;
}

TEST(CsvWriter, EveryByteThatMattersAtEveryPlaceOfAWord) {
  // Björk's ö, Sigur Rós's ó, a euro sign (three bytes in UTF-8), a quote, a comma, CR, LF.
  const std::vector<std::string> specials = {"\xf6", "\xf3", "\x80", "\"", ",", "\r", "\n"};
  for (size_t length = 0; length <= 19; ++length) {
    const std::string plain(length, 'a');
    EXPECT_EQ(Written(plain), plain);
    for (const std::string& special : specials) {
      for (size_t at = 0; at < length; ++at) {
        std::string text = plain;
        text.replace(at, 1, special);
        EXPECT_EQ(Written(text), CsvField(platform::AnsiToUtf8(text)))
            << "length " << length << ", byte " << at;
        // A second one further on, so that a word holds two (or the next word one).
        for (size_t second = at + 1; second < length; second += 3) {
          std::string two = text;
          two.replace(second, 1, "\xe4");
          EXPECT_EQ(Written(two), CsvField(platform::AnsiToUtf8(two)));
        }
      }
    }
  }
  const std::string songs = "\"Ärzte\", Sigur Rós, Björk\r\n\"\"";
  const std::string ansi = platform::Utf8ToAnsi(songs);
  EXPECT_EQ(Written(ansi), CsvField(songs));
  std::string row = "x,";
  AppendCsvField(row, ansi);
  EXPECT_EQ(row, "x," + CsvField(songs));
}

TEST(CsvWriter, AMemoEndsAtItsLastCharacterThatIsNoBlank) {
  vdb::VdbTable table;
  table.memos.resize(1);
  vdb::VdbMemo& memo = table.memos[0];
  memo.size = 2000;
  const Column column{"SNG:NOTES", -1, 0, 0, false};
  // Texts ending just before, at and after the edges of eight bytes and of 256.
  for (size_t length : {0, 1, 7, 8, 9, 255, 256, 257, 263, 1999, 2000}) {
    for (const std::string& inner : {std::string(), std::string(" "), std::string("  \0 ", 4)}) {
      memo.buffer.assign(2000, ' ');
      std::string text(length, 'n');
      if (length >= 2 + inner.size()) text.replace(1, inner.size(), inner);
      if (length > 0) text[0] = '\xd6';
      std::copy(text.begin(), text.end(), memo.buffer.begin());
      EXPECT_EQ(ColumnText(table, column, nullptr, DateForm::kIso), text) << length;
      // A blank inside the text stays; trailing blanks and NULs go.
      if (length > 0 && length < 2000) {
        memo.buffer[length] = '\0';
        EXPECT_EQ(ColumnText(table, column, nullptr, DateForm::kIso), text) << length;
      }
    }
  }
}

TEST(CsvWriter, ReleaseDatesAsTheCalendarHasThem) {
  for (int32_t day : {4, 5, 31, 60, 61, 36525, 72020, 73051, 109211}) {
    const auto date = values::DayToDate(day);
    ASSERT_TRUE(date);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", date->year, date->month, date->day);
    EXPECT_EQ(IsoDate(day), expected);
  }
  EXPECT_EQ(IsoDate(0), "");
  EXPECT_EQ(IsoDate(-7), "-7");  // no date: the number itself
}

}  // namespace
}  // namespace cantaro::tools
