// Day numbers, time values and their conversions; the current date and time.
//
// A day number is a signed 32-bit count of days: 4 is 1 January 1801, 109211 is
// 31 December 2099; only 4..109211 are dates, 0 means "no date". A time value is
// hundredths of a second since midnight plus one: 1 is 00:00:00.00, 8640000 is
// 23:59:59.99; 0 means "no time". Both sort, subtract and store as plain numbers.
//
// Leap years: divisible by 4 and not 1900 (the only other century year in range is 2000).
//
// Packed forms (record field types 0x04 and 0x05):
//   packed date  byte 0 day, byte 1 month, bytes 2-3 year (16-bit little-endian)
//   packed time  byte 0 hundredths, 1 seconds, 2 minutes, 3 hours
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cantaro::values {

inline constexpr int32_t kFirstDayNumber = 4;       // 1 January 1801
inline constexpr int32_t kLastDayNumber = 109211;   // 31 December 2099
inline constexpr int32_t kLastTimeValue = 8640000;  // 23:59:59.99
inline constexpr int kFirstYear = 1801;
inline constexpr int kLastYear = 2099;
inline constexpr int kDefaultCenturyWindow = 80;

struct CalendarDate {
  int year = 0;   // 1801-2099
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

bool IsLeapYear(int year);

// Length of `month` (1-12) in `year`; 0 for a month out of range.
int MonthLength(int year, int month);

// The day number of a date, -1 when invalid. A year below 100 is first expanded with
// the window 80 (ExpandYear).
int32_t DateToDay(int year, int month, int day);

// The date of a day number; nullopt outside 4..109211.
std::optional<CalendarDate> DayToDate(int32_t day_number);

// The DATE function: month, day, year with carries. A year below 100 is expanded; months
// above 12 carry into following years, days beyond the month's length into following
// months (a month or day below 1 is invalid). -1 when the result is no valid date.
int32_t DateWithCarries(int32_t month, int32_t day, int32_t year);

// The time value of the parts: 0 when all four are 0, -1 when a part is out of range
// (hours 0-23, minutes and seconds 0-59, hundredths 0-99).
int32_t TimeToValue(int hours, int minutes, int seconds, int hundredths);

// The parts of a time value; nullopt (the "zeros and -1" result) below 1 or above 8640000.
std::optional<TimeOfDay> ValueToTime(int32_t time_value);

// The full year of a two-digit year `yy` (0-99) with the century window `window`: two-
// digit years cover the hundred years from Y - window to Y - window + 99, Y being the
// current year. Years of 100 and above are returned unchanged.
int ExpandYear(int yy, int window = kDefaultCenturyWindow);

// The same with an explicit current year (what ExpandYear uses after reading the clock).
int ExpandYearFrom(int yy, int window, int current_year);

// Today as a day number. The environment variable CANTARO_TODAY (a day number) fixes it,
// so that results are reproducible; otherwise the local date of the platform clock.
int32_t Today();

// The current year used for two-digit years: taken from Today() on first use and kept.
int CurrentYear();

// The local time now as a time value (the milliseconds divided by 10 give hundredths).
int32_t Clock();

// The AGE function: age of `birth` on `base` (both day numbers) as a number followed by
// " DAYS" (below 61 days), " MOS" (at most 24 whole months) or " YRS". A birth date after
// the base is moved back 100 years first; when it is still after the base, or either date
// is invalid, the result is kAgeInvalid.
std::string Age(int32_t birth, int32_t base);
std::string Age(int32_t birth);                        // base = Today()
inline constexpr const char* kAgeInvalid = "*******";  // a field of "*" (7 wide)

// Packed forms. Packing a day number that is no date (0 or out of range) gives four zero
// bytes; unpacking an invalid packed date gives 0. Likewise for times.
std::array<uint8_t, 4> PackDate(int32_t day_number);
int32_t UnpackDate(const uint8_t bytes[4]);
std::array<uint8_t, 4> PackTime(int32_t time_value);
int32_t UnpackTime(const uint8_t bytes[4]);

}  // namespace cantaro::values
