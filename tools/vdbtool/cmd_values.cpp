// The value commands: format and deformat through a picture, day numbers and time values.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/vdbtool/command.h"
#include "values/date.h"
#include "values/locale.h"
#include "values/picture.h"

namespace cantaro::tools {
namespace {

using values::Picture;

// A whole number argument, within the 32-bit range; a '+' may stand before it.
bool ParseInteger(std::string_view text, int32_t& value) {
  // One '+' is taken off here because std::from_chars accepts none, so "+5" gives 5 and "++5" is
  // refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t wide = 0;
  // The tools:: is needed: the name alone would find only this two-argument function, which hides
  // the one declared in command.h.
  if (!tools::ParseInteger(text, INT32_MIN, INT32_MAX, &wide)) return false;
  value = static_cast<int32_t>(wide);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number text: blanks, an optional sign, digits with an optional ".", an optional
// exponent, blanks.
bool IsNumberText(std::string_view text) {
  // Each step moves i past one part of the text, which is a number only if i reaches its end: "1
  // 2" stops at the 2 and fails.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "-" and "." do
  // not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    // An exponent letter without digits, as in "1e", refuses the whole text.
    if (exponent_digits == 0) return false;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i == text.size();
}

// failure is filled only when the picture does not compile; the callers return it as it is.
bool Compile(const std::string& text, Picture& picture, CommandResult& failure) {
  if (values::CompilePicture(text, picture) == 0) {
    failure = Fail("the picture \"" + text + "\" does not compile");
    return false;
  }
  return true;
}

// The locale as the program starts it: desktop settings, then the environment file.
void StartValues() { values::StartLocale(); }

}  // namespace

// Only a text picture takes any value; for the others the value must pass IsNumberText before it
// is formatted, so "12x" gives a usage error.
CommandResult RunFormat(const CommandArgs& args) {
  StartValues();
  Picture picture;
  CommandResult failure;
  if (!Compile(args[0], picture, failure)) return failure;
  const bool text_picture = picture.Class() == values::PictureClass::kText;
  if (!text_picture && !IsNumberText(args[1]))
    return Fail("the value \"" + args[1] + "\" is not a number");
  return Line(values::FormatValue(std::string_view(args[1]), picture));
}

// The text is not checked first: whatever DeformatText returns is the result, and an empty one
// still prints as an empty line.
CommandResult RunDeformat(const CommandArgs& args) {
  StartValues();
  Picture picture;
  CommandResult failure;
  if (!Compile(args[0], picture, failure)) return failure;
  return Line(values::DeformatText(args[1], picture));
}

// The arguments are checked here only as 32-bit whole numbers; month and day go to DateToDay as
// given.
CommandResult RunDay(const CommandArgs& args) {
  int32_t year = 0, month = 0, day = 0;
  if (!ParseInteger(args[0], year) || !ParseInteger(args[1], month) || !ParseInteger(args[2], day))
    return Fail("YEAR, MONTH and DAY must be whole numbers");
  return Line(std::to_string(values::DateToDay(year, month, day)));
}

CommandResult RunDate(const CommandArgs& args) {
  int32_t day_number = 0;
  if (!ParseInteger(args[0], day_number)) return Fail("DAYNUMBER must be a whole number");
  const auto date = values::DayToDate(day_number);
  // A day number without a date prints -1 and still counts as success, with exit code 0.
  if (!date) return Line("-1");
  return Line(std::to_string(date->year) + " " + std::to_string(date->month) + " " +
              std::to_string(date->day));
}

CommandResult RunTime(const CommandArgs& args) {
  int32_t parts[4] = {};
  for (int i = 0; i < 4; ++i)
    if (!ParseInteger(args[i], parts[i]))
      return Fail("HOURS, MINUTES, SECONDS and HUNDREDTHS must be whole numbers");
  return Line(std::to_string(values::TimeToValue(parts[0], parts[1], parts[2], parts[3])));
}

CommandResult RunClock(const CommandArgs& args) {
  int32_t value = 0;
  if (!ParseInteger(args[0], value)) return Fail("VALUE must be a whole number");
  const auto time = values::ValueToTime(value);
  // As in RunDate, a value that gives no time prints -1 with exit code 0.
  if (!time) return Line("-1");
  return Line(std::to_string(time->hours) + " " + std::to_string(time->minutes) + " " +
              std::to_string(time->seconds) + " " + std::to_string(time->hundredths));
}

}  // namespace cantaro::tools
