// Formatting dates and times.
#include <string>

#include "values/date.h"
#include "values/locale.h"
#include "values/picture_parts.h"

namespace cantaro::values::picture_detail {
namespace {

// The length of the run of positions with the code of position `i`.
int RunLength(const Picture& picture, int i) {
  int end = i;
  while (end < picture.width && picture.positions[end].code == picture.positions[i].code) ++end;
  return end - i;
}

// Writes `value` into a run of `length` digit positions starting at `i`: the low digits,
// zero-padded; a leading zero (never the last digit) shows the position's fill.
void PutDigits(const Picture& picture, int i, int length, int value, std::string& out) {
  std::string digits(length, '0');
  for (int k = length - 1; k >= 0; --k, value /= 10)
    digits[k] = static_cast<char>('0' + value % 10);
  bool leading = true;
  for (int k = 0; k < length; ++k) {
    if (leading && digits[k] == '0' && k + 1 < length) {
      out += picture.positions[i + k].character;
    } else {
      leading = false;
      out += digits[k];
    }
  }
}

}  // namespace

const std::string& AmText(const Picture& picture) {
  return picture.desktop_am_pm ? Locale().short_time.am : Locale().am_text;
}

const std::string& PmText(const Picture& picture) {
  return picture.desktop_am_pm ? Locale().short_time.pm : Locale().pm_text;
}

// Month-name positions show the name one letter a position (upper-cased unless the picture
// keeps the table's case); positions the name does not fill produce nothing, so the rest
// moves left and the field ends in blanks.
std::string FormatDate(int32_t day_number, const Picture& picture) {
  const std::string blanks(picture.width, ' ');
  const auto date = DayToDate(day_number);
  if (!date) return blanks;
  std::string out;
  for (int i = 0; i < picture.width;) {
    const PicturePosition& pos = picture.positions[i];
    const int run = RunLength(picture, i);
    switch (pos.code) {
      case kPosMonth: PutDigits(picture, i, run, date->month, out); break;
      case kPosDay: PutDigits(picture, i, run, date->day, out); break;
      case kPosYear: PutDigits(picture, i, run, date->year, out); break;
      case kPosMonthName: {
        std::string name = MonthName(date->month);
        if (!picture.keep_name_case) name = UpperText(name);
        out += name.substr(0, static_cast<size_t>(run));
        break;
      }
      default:
        for (int k = 0; k < run; ++k) out += picture.positions[i + k].character;
        break;
    }
    i += run;
  }
  out.resize(picture.width, ' ');
  return out;
}

// In 12-hour form (pictures with the AM/PM indicator) hours from 12 show as PM, with 12
// subtracted above 12, and hour 0 as 12 AM.
std::string FormatTime(int32_t time_value, const Picture& picture) {
  const std::string blanks(picture.width, ' ');
  const auto time = ValueToTime(time_value);
  if (!time) return blanks;
  bool twelve_hour = false;
  for (int i = 0; i < picture.width; ++i)
    if (picture.positions[i].code == kPosAmPm) twelve_hour = true;
  int hours = time->hours;
  const bool pm = hours >= 12;
  if (twelve_hour) {
    if (hours > 12) hours -= 12;
    if (hours == 0) hours = 12;
  }
  std::string out;
  for (int i = 0; i < picture.width;) {
    const PicturePosition& pos = picture.positions[i];
    if (pos.code == kPosAmPm) {
      const std::string& text = pm ? PmText(picture) : AmText(picture);
      out += text.empty() ? ' ' : text[0];
      if (i + 1 < picture.width) out += text.size() > 1 ? text[1] : ' ';
      i += 2;
      continue;
    }
    const int run = RunLength(picture, i);
    switch (pos.code) {
      case kPosHour: PutDigits(picture, i, run, hours, out); break;
      case kPosMinute: PutDigits(picture, i, run, time->minutes, out); break;
      case kPosSecond: PutDigits(picture, i, run, time->seconds, out); break;
      default:
        for (int k = 0; k < run; ++k) out += picture.positions[i + k].character;
        break;
    }
    i += run;
  }
  out.resize(picture.width, ' ');
  return out;
}

}  // namespace cantaro::values::picture_detail
