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

// What the settings are derived from: a locale's LC_TIME formats (strftime notation, as
// nl_langinfo gives T_FMT, T_FMT_AMPM, D_FMT and D_T_FMT) and AM/PM texts, all ANSI.
struct LocaleTimeFormats {
  std::string time_format;       // T_FMT
  std::string time_format_ampm;  // T_FMT_AMPM (used where T_FMT says %r)
  std::string date_format;       // D_FMT
  std::string date_time_format;  // D_T_FMT (the long date is its date part)
  std::string am;                // AM_STR
  std::string pm;                // PM_STR
};

// The settings those formats give: iTime 1 for a 24-hour hour (%H, %k), 0 for a 12-hour
// one (%I, %l); iTLzero 0 for an unpadded hour (%k, %l, %-H, %_H); sTime the text between
// hours and minutes; s1159/s2359 the AM/PM texts; sShortDate the date format and
// sLongDate the date part of the date-and-time format with month names written out
// (%d dd, %e d, %m MM, %b MMM, %B MMMM, %y yy, %Y yyyy, %a ddd, %A dddd; letters quoted).
// Whatever a format does not say keeps its default.
IntlSettings DeriveIntlSettings(const LocaleTimeFormats& formats);

// The settings derived from the process's LC_TIME (the "C" and "POSIX" locales give the
// defaults). Reads the locale each time it is called.
IntlSettings ReadIntlSettings();

// The locale's month names (1-12) and their abbreviations as ANSI text; empty when the
// locale has none.
std::string LocaleMonthName(int month);
std::string LocaleMonthAbbreviation(int month);

}  // namespace cantaro::platform
