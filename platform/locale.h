// The desktop's international settings, derived from the process locale (LC_TIME).
#pragma once

#include <string>

namespace cantaro::platform {

// The settings of the desktop profile's section "intl", with these defaults where the
// locale says nothing: iTime 0 (12-hour clock), iTLzero 1, sTime ":", s1159 "AM",
// s2359 "PM", sShortDate "MM/dd/yy", sLongDate "ddd', 'MMMM' 'dd', 'yyyy".
// Texts are ANSI.
struct IntlSettings {
  int i_time = 0;
  int i_tlzero = 1;
  std::string s_time = ":";
  std::string s_1159 = "AM";
  std::string s_2359 = "PM";
  std::string s_short_date = "MM/dd/yy";
  std::string s_long_date = "ddd', 'MMMM' 'dd', 'yyyy";
};

// The settings derived from the process's LC_TIME (the "C" and "POSIX" locales give the
// defaults). Reads the locale each time it is called.
IntlSettings ReadIntlSettings();

// The locale's month names (1-12) and their abbreviations as ANSI text; empty when the
// locale has none.
std::string LocaleMonthName(int month);
std::string LocaleMonthAbbreviation(int month);

}  // namespace cantaro::platform
