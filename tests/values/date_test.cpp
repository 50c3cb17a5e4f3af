/*
 * Checks the conversions between calendar dates or times of day and the integers that stand for
 * them, with the packed four-byte forms, two-digit years and ages in words. Days count from 4 (1
 * January 1801) to 109211 (31 December 2099), and times are hundredths of a second since midnight
 * plus 1. The first tests pin DateToDay to fixed numbers; later ones use it to build their
 * expected values, so a failure there should be looked at first. Bad input has its own result in
 * each direction: -1 when making a number, an empty optional when reading one, 0 when unpacking
 * bytes.
 */
#include "values/date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/thread.h"

namespace cantaro::values {
namespace {

struct DateCase {
  int year, month, day;
  int32_t number;
};

// The numbers have no gaps: 1801 has 365 days, so it ends at 4 + 364 = 368 and 1802 starts at 369.
// 1900 has no 29 February, so 28 February and 1 March are neighbours (36221, 36222), while 2000
// has one. Dates outside 1801 to 2099, or not in the calendar, give -1.
TEST(DateTest, DateToDayAtTheBoundariesAndInvalidDates) {
  const DateCase cases[] = {
      {1801, 1, 1, 4},      {2099, 12, 31, 109211}, {1801, 12, 31, 368},   {1802, 1, 1, 369},
      {1900, 2, 28, 36221}, {1900, 3, 1, 36222},    {1900, 12, 31, 36527}, {1901, 1, 1, 36528},
      {2000, 2, 29, 72746}, {2000, 3, 1, 72747},    {1998, 3, 5, 72020},   {1900, 2, 29, -1},
      {1999, 2, 29, -1},    {1800, 12, 31, -1},     {2100, 1, 1, -1},      {1999, 13, 1, -1},
      {1999, 0, 1, -1},     {1999, 4, 31, -1},      {1999, 4, 0, -1},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(DateToDay(c.year, c.month, c.day), c.number)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DateTest, EveryDayNumberRoundTripsAndFollowsTheDayBefore) {
  // The day before the first valid one, so that the first pass of the loop is checked as a change
  // of year.
  CalendarDate previous{1800, 12, 31};
  for (int32_t n = kFirstDayNumber; n <= kLastDayNumber; ++n) {
    auto date = DayToDate(n);
    ASSERT_TRUE(date) << n;
    ASSERT_EQ(DateToDay(date->year, date->month, date->day), n);
    bool next_day = date->year == previous.year && date->month == previous.month &&
                    date->day == previous.day + 1;
    // The day before must have been the last of its month, which also tests MonthLength: 1 March
    // 1900 may follow 28 February only because that month has 28 days.
    bool next_month = date->year == previous.year && date->month == previous.month + 1 &&
                      date->day == 1 && previous.day == MonthLength(previous.year, previous.month);
    bool next_year = date->year == previous.year + 1 && date->month == 1 && date->day == 1 &&
                     previous.month == 12 && previous.day == 31;
    ASSERT_TRUE(next_day || next_month || next_year) << n;
    previous = *date;
  }
  EXPECT_EQ(previous, (CalendarDate{2099, 12, 31}));
  // 3 and 109212 are the nearest numbers outside the range on either side.
  for (int32_t bad : {-1, 0, 3, 109212}) EXPECT_FALSE(DayToDate(bad)) << bad;
}

TEST(DateTest, LeapYears) {
  EXPECT_TRUE(IsLeapYear(1804));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1999));
  EXPECT_EQ(MonthLength(1900, 2), 28);
  EXPECT_EQ(MonthLength(2096, 2), 29);
}

// DateWithCarries takes month, day, year, while DateToDay takes year, month, day. Excess months
// and days move forward: month 25 of 1999 is January 2001, and 30 February 2000 is one day past
// the 29th, so 1 March. Nothing moves backward: a month or day of 0 gives -1, as does a result
// after 2099. The largest int must also end in -1 and not wrap round to a valid date.
TEST(DateTest, DateWithCarriesCarriesMonthsAndDays) {
  EXPECT_EQ(DateWithCarries(13, 1, 1999), DateToDay(2000, 1, 1));
  EXPECT_EQ(DateWithCarries(25, 1, 1999), DateToDay(2001, 1, 1));
  EXPECT_EQ(DateWithCarries(2, 30, 2000), DateToDay(2000, 3, 1));
  EXPECT_EQ(DateWithCarries(2, 29, 1900), DateToDay(1900, 3, 1));
  EXPECT_EQ(DateWithCarries(1, 366, 1999), DateToDay(2000, 1, 1));
  EXPECT_EQ(DateWithCarries(12, 32, 2099), -1);
  EXPECT_EQ(DateWithCarries(0, 1, 1999), -1);
  EXPECT_EQ(DateWithCarries(1, 0, 1999), -1);
  EXPECT_EQ(DateWithCarries(2147483647, 1, 1999), -1);
  EXPECT_EQ(DateWithCarries(1, 2147483647, 1999), -1);
}

// 9:05 is 9 * 360000 + 5 * 6000 + 1 = 3270001. Midnight is the exception: TimeToValue gives 0 for
// it, not 1, yet ValueToTime reads 1 as midnight and rejects 0, so midnight does not survive a
// round trip.
TEST(DateTest, TimeValues) {
  EXPECT_EQ(TimeToValue(0, 0, 0, 0), 0);
  EXPECT_EQ(TimeToValue(0, 0, 0, 1), 2);
  EXPECT_EQ(TimeToValue(23, 59, 59, 99), kLastTimeValue);
  EXPECT_EQ(TimeToValue(9, 5, 0, 0), 9 * 360000 + 5 * 6000 + 1);
  for (auto bad : {TimeToValue(24, 0, 0, 0), TimeToValue(0, 60, 0, 0), TimeToValue(0, 0, 60, 0),
                   TimeToValue(0, 0, 0, 100), TimeToValue(-1, 0, 0, 0)}) {
    EXPECT_EQ(bad, -1);
  }
  EXPECT_EQ(ValueToTime(1), (TimeOfDay{0, 0, 0, 0}));
  EXPECT_EQ(ValueToTime(kLastTimeValue), (TimeOfDay{23, 59, 59, 99}));
  EXPECT_EQ(ValueToTime(TimeToValue(13, 45, 30, 12)), (TimeOfDay{13, 45, 30, 12}));
  EXPECT_FALSE(ValueToTime(0));
  EXPECT_FALSE(ValueToTime(kLastTimeValue + 1));
}

// The second argument is how many years the window reaches back from the third. With 80 and 1998
// it runs from 1918 to 2017, so 17 becomes 2017 and 18 becomes 1918. A year given in full is
// returned unchanged.
TEST(DateTest, TwoDigitYearsFollowTheWindow) {
  EXPECT_EQ(ExpandYearFrom(17, 80, 1998), 2017);
  EXPECT_EQ(ExpandYearFrom(18, 80, 1998), 1918);
  EXPECT_EQ(ExpandYearFrom(98, 80, 1998), 1998);
  EXPECT_EQ(ExpandYearFrom(7, 19, 2026), 2007);  // window 19: 2007 to 2106
  EXPECT_EQ(ExpandYearFrom(6, 19, 2026), 2106);
  EXPECT_EQ(ExpandYearFrom(1998, 80, 2026), 1998);
  std::set<int> years;
  for (int yy = 0; yy < 100; ++yy) years.insert(ExpandYearFrom(yy, 80, 2026));
  // A hundred different results between 1946 and 2045 mean that each year of the window is reached
  // exactly once.
  EXPECT_EQ(years.size(), 100u);
  EXPECT_EQ(*years.begin(), 1946);
  EXPECT_EQ(*years.rbegin(), 2045);
}

TEST(DateTest, TodayFollowsCantaroTodayElseTheClock) {
  ASSERT_EQ(setenv("CANTARO_TODAY", "80000", 1), 0);
  EXPECT_EQ(Today(), 80000);
  unsetenv("CANTARO_TODAY");
  platform::LocalDateTime now = platform::Now();
  int32_t today = Today();
  // The clock is read before Today is called, so midnight may pass between the two; the next day
  // is therefore accepted too.
  EXPECT_TRUE(today == DateToDay(now.year, now.month, now.day) ||
              today == DateToDay(now.year, now.month, now.day) + 1);
  int32_t clock = Clock();
  EXPECT_GE(clock, 1);
  EXPECT_LE(clock, kLastTimeValue);
}

struct AgeCase {
  CalendarDate birth;
  CalendarDate base;
  const char* age;
};

// The unit changes with the distance. 15 January to 15 March 2000 is 16 + 29 + 15 = 60 days and is
// still given in days; five days more give months. 24 months are still months, 25 become 2 years.
// Only completed units count: one day short of 50 years is 49.
TEST(DateTest, AgeInDaysMonthsAndYears) {
  const AgeCase cases[] = {
      {{2000, 3, 5}, {2000, 3, 15}, "10 DAYS"},
      {{2000, 1, 15}, {2000, 3, 15}, "60 DAYS"},
      {{2000, 1, 10}, {2000, 3, 15}, "2 MOS"},
      {{1998, 3, 15}, {2000, 3, 15}, "24 MOS"},
      {{1998, 3, 16}, {2000, 3, 15}, "23 MOS"},
      {{1998, 2, 15}, {2000, 3, 15}, "2 YRS"},
      {{1950, 7, 1}, {2000, 6, 30}, "49 YRS"},
      {{2050, 1, 1}, {2000, 1, 1}, "50 YRS"},  // moved back a hundred years
  };
  for (const AgeCase& c : cases) {
    int32_t birth = DateToDay(c.birth.year, c.birth.month, c.birth.day);
    int32_t base = DateToDay(c.base.year, c.base.month, c.base.day);
    EXPECT_EQ(Age(birth, base), c.age) << c.age;
  }
  EXPECT_EQ(Age(0, DateToDay(2000, 1, 1)), kAgeInvalid);
  // Moving the birth back a hundred years gives 1 June 1850, still after the base date, so no age
  // can be given.
  EXPECT_EQ(Age(DateToDay(1950, 6, 1), DateToDay(1850, 1, 1)), kAgeInvalid);
}

TEST(DateTest, PackedDatesAndTimes) {
  auto packed = PackDate(DateToDay(1998, 3, 5));
  // The bytes are day, month, then the year with its low byte first: 1998 is 0x07CE.
  EXPECT_EQ(packed, (std::array<uint8_t, 4>{5, 3, 0xCE, 0x07}));
  EXPECT_EQ(UnpackDate(packed.data()), DateToDay(1998, 3, 5));
  EXPECT_EQ(PackDate(0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  const uint8_t bad[4] = {30, 2, 0xD0, 0x07};  // 30 February 2000
  EXPECT_EQ(UnpackDate(bad), 0);
  auto time = PackTime(TimeToValue(13, 45, 30, 12));
  // Times are packed from the smallest unit up: hundredths, seconds, minutes, hours. The bad time
  // below therefore has 61 in its minutes.
  EXPECT_EQ(time, (std::array<uint8_t, 4>{12, 30, 45, 13}));
  EXPECT_EQ(UnpackTime(time.data()), TimeToValue(13, 45, 30, 12));
  const uint8_t bad_time[4] = {0, 0, 61, 1};
  EXPECT_EQ(UnpackTime(bad_time), 0);
}

}  // namespace
}  // namespace cantaro::values
