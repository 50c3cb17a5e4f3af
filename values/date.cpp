/*
 * Converts between calendar dates or times of day and single integers, and builds ages, two-digit
 * years and packed bytes on top of that. DateToDay and DayToDate are inverses and share the same
 * four-year groups and the same correction for 1900, so a change to one needs the matching change
 * in the other. A two-digit year is widened through CurrentYear, which takes its year from Today
 * and keeps it for the life of the process.
 */
#include "values/date.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/debug_assert.h"
#include "platform/thread.h"

namespace cantaro::values {
namespace {

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kDaysInGroup = 1461;  // four years, one of them leap
constexpr int32_t kLastDayOf1900 = 36527;

// Expects a full year; two-digit years have to be expanded before this test.
bool ValidDate(int year, int month, int day) {
  return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= MonthLength(year, month);
}

// "today" from CANTARO_TODAY when it holds a number.
bool FixedToday(int32_t* day_number) {
  const char* text = std::getenv("CANTARO_TODAY");
  if (text == nullptr || *text == '\0') return false;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, *day_number);
  // The whole string must be a number that fits: trailing characters or an overflow make the
  // setting count as absent.
  return ec == std::errc() && ptr == end;
}

}  // namespace

// 1900 is the only exception to the rule of four, and 2000 is a leap year. The day arithmetic
// below relies on this same single exception.
bool IsLeapYear(int year) { return year % 4 == 0 && year != 1900; }

int MonthLength(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kMonthLengths[month - 1];
}

int32_t DateToDay(int year, int month, int day) {
  if (year >= 0 && year < 100) year = ExpandYear(year);
  if (!ValidDate(year, month, day)) return -1;
  // 1 January of kFirstYear gives 0 + 0 + 1 + 3 = 4. The division counts 1900 as a leap year for
  // every later year, hence the 1 taken off next.
  int32_t number = (year - kFirstYear) * kDaysInGroup / 4 + kDaysBefore[month - 1] + day + 3;
  if (year > 1900) number -= 1;
  if (month > 2 && IsLeapYear(year)) number += 1;
  return number;
}

std::optional<CalendarDate> DayToDate(int32_t day_number) {
  if (day_number < kFirstDayNumber || day_number > kLastDayNumber) return std::nullopt;
  // After 1900 every day is one earlier than the four-year groups count, 1900 not being
  // a leap year.
  int32_t n = day_number - (day_number > kLastDayOf1900 ? 3 : 4);
  int year = kFirstYear + 4 * (n / kDaysInGroup);
  int32_t rest = n % kDaysInGroup;
  int day_of_year;
  // The leap year is the last of its group, so its 366th day would divide into a fifth year (1460
  // / 365 = 4) and is handled apart.
  if (rest == kDaysInGroup - 1) {
    year += 3;
    day_of_year = 365;
  } else {
    year += rest / 365;
    day_of_year = rest % 365;
  }
  int month = 1;
  while (day_of_year >= MonthLength(year, month)) {
    day_of_year -= MonthLength(year, month);
    ++month;
  }
  return CalendarDate{year, month, day_of_year + 1};
}

int32_t DateWithCarries(int32_t month, int32_t day, int32_t year) {
  if (month < 1 || day < 1 || year < 0) return -1;
  // 64 bits leave room for the month carry on a very large year; the range test comes before the
  // narrowing cast.
  int64_t full_year = year < 100 ? ExpandYear(year) : year;
  full_year += (month - 1) / 12;
  // Month 14 of 2023 becomes month 2 of 2024. Surplus days are carried by counting on from the
  // first of the month, so 32 January is 1 February.
  month = (month - 1) % 12 + 1;
  if (full_year < kFirstYear || full_year > kLastYear) return -1;
  int32_t first = DateToDay(static_cast<int>(full_year), month, 1);
  if (first < 0) return -1;
  int64_t number = int64_t{first} + day - 1;
  return number > kLastDayNumber ? -1 : static_cast<int32_t>(number);
}

// Hundredths of a second since midnight plus 1, so 12:30:00.00 is 4500001. All zeros give 0
// instead of 1, although ValueToTime reads 1 as midnight and rejects 0.
int32_t TimeToValue(int hours, int minutes, int seconds, int hundredths) {
  if (hours == 0 && minutes == 0 && seconds == 0 && hundredths == 0) return 0;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      hundredths < 0 || hundredths > 99) {
    return -1;
  }
  return hours * 360000 + minutes * 6000 + seconds * 100 + hundredths + 1;
}

std::optional<TimeOfDay> ValueToTime(int32_t time_value) {
  if (time_value < 1 || time_value > kLastTimeValue) return std::nullopt;
  int32_t v = time_value - 1;
  TimeOfDay time;
  time.hours = v / 360000;
  v %= 360000;
  time.minutes = v / 6000;
  v %= 6000;
  time.seconds = v / 100;
  time.hundredths = v % 100;
  return time;
}

// Picks the century that puts the year between current_year - window and current_year - window +
// 99. With 2024 and a window of 80 that is 1944 to 2043: 43 has the difference -19 and stays 2043,
// while 44 has -20 and drops to 1944.
int ExpandYearFrom(int yy, int window, int current_year) {
  if (yy < 0 || yy > 99) return yy;
  int century = current_year - current_year % 100;
  int difference = current_year % 100 - yy;
  int year = century + yy;
  if (difference <= window - 100) year -= 100;
  if (difference > window) year += 100;
  return year;
}

int ExpandYear(int yy, int window) { return ExpandYearFrom(yy, window, CurrentYear()); }

int32_t Today() {
  int32_t fixed;
  if (FixedToday(&fixed)) return fixed;
  platform::LocalDateTime now = platform::Now();
  // The clock must supply a full year: a two-digit one would send DateToDay through ExpandYear
  // back into CurrentYear, whose static may still be initialising.
  int32_t day = DateToDay(now.year, now.month, now.day);
  return day < 0 ? 0 : day;
}

int CurrentYear() {
  static const int year = [] {
    // A fixed day outside the calendar range gives no date, and the clock's year is used instead.
    if (auto date = DayToDate(Today())) return date->year;
    return platform::Now().year;
  }();
  return year;
}

int32_t Clock() {
  platform::LocalDateTime now = platform::Now();
  // Midnight gives 1 here, not the 0 of TimeToValue.
  return now.hour * 360000 + now.minute * 6000 + now.second * 100 + now.millisecond / 10 + 1;
}

std::string Age(int32_t birth, int32_t base) {
  auto base_date = DayToDate(base);
  auto birth_date = DayToDate(birth);
  if (!base_date || !birth_date) return kAgeInvalid;
  if (birth > base) {
    // A two-digit birth year read into the wrong century: try a hundred years earlier.
    // 29 February becomes 28 February when the earlier year is not a leap year.
    int year = birth_date->year - 100;
    int day = std::min(birth_date->day, MonthLength(year, birth_date->month));
    birth = DateToDay(year, birth_date->month, day);
    birth_date = DayToDate(birth);
    if (!birth_date || birth > base) return kAgeInvalid;
  }
  int32_t days = base - birth;
  if (days < 61) return std::to_string(days) + " DAYS";
  int months = (base_date->year - birth_date->year) * 12 + (base_date->month - birth_date->month);
  // The last month counts only once its day is reached: from 15 March 2020 to 10 March 2023 is 35
  // months, reported as 2 YRS.
  if (base_date->day < birth_date->day) --months;
  if (months <= 24) return std::to_string(months) + " MOS";
  return std::to_string(months / 12) + " YRS";
}

std::string Age(int32_t birth) { return Age(birth, Today()); }

std::array<uint8_t, 4> PackDate(int32_t day_number) {
  auto date = DayToDate(day_number);
  if (!date) return {0, 0, 0, 0};
  // The year is stored low byte first: 2024 becomes 232 and 7.
  return {static_cast<uint8_t>(date->day), static_cast<uint8_t>(date->month),
          static_cast<uint8_t>(date->year & 0xFF), static_cast<uint8_t>(date->year >> 8)};
}

int32_t UnpackDate(const uint8_t bytes[4]) {
  CANTARO_ASSERT(bytes != nullptr);
  int year = bytes[2] | (bytes[3] << 8);
  // Testing before the conversion keeps a stored year below 100 from being expanded, and gives 0
  // for a bad date where DateToDay would give -1.
  if (!ValidDate(year, bytes[1], bytes[0])) return 0;
  return DateToDay(year, bytes[1], bytes[0]);
}

std::array<uint8_t, 4> PackTime(int32_t time_value) {
  auto time = ValueToTime(time_value);
  if (!time) return {0, 0, 0, 0};
  return {static_cast<uint8_t>(time->hundredths), static_cast<uint8_t>(time->seconds),
          static_cast<uint8_t>(time->minutes), static_cast<uint8_t>(time->hours)};
}

int32_t UnpackTime(const uint8_t bytes[4]) {
  CANTARO_ASSERT(bytes != nullptr);
  int32_t value = TimeToValue(bytes[3], bytes[2], bytes[1], bytes[0]);
  return value < 0 ? 0 : value;
}

}  // namespace cantaro::values
