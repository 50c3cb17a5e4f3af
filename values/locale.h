// The locale tables: month and AM/PM texts, collating sequence, case pairs, character
// classes, digraphs, and the desktop's date and time formats; text comparison and the
// services that key values are built with.
//
// The tables are process-wide. StartLocale fills them once at start-up from the desktop's
// international settings and the environment file (LoadEnvironment, environment.h); they
// change only through LoadEnvironment afterwards. Reading them needs no lock: only the
// thread holding the run lock runs application code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace cantaro::values {

// Character classes.
inline constexpr uint8_t kClassOther = 0;
inline constexpr uint8_t kClassUpper = 1;
inline constexpr uint8_t kClassLower = 2;
inline constexpr uint8_t kClassDigit = 4;

inline constexpr size_t kMonthNameLimit = 12;
inline constexpr size_t kMonthAbbreviationLimit = 3;
inline constexpr size_t kAmPmLimit = 2;
inline constexpr size_t kDigraphLimit = 16;

// One digraph: `code` sorts as the two characters `first`, `second`.
struct Digraph {
  char code = 0;
  char first = 0;
  char second = 0;
  friend bool operator==(const Digraph&, const Digraph&) = default;
};

// --- Desktop date and time formats (pictures @D17, @D18, @T7, @T8) -----------------------
//
// The picture compiler builds @D17/@D18/@T7/@T8 from these descriptions:
//
//   DateFormat.parts  the parts in display order (1 to 3 of them, each at most once).
//     kDay     digits of the day; `width` 2 = two digits ("dd": leading zero),
//              1 = "d" (the first of the two positions blank when it would be a zero)
//     kMonth   width 1/2 as for the day ("M", "MM"); width 3 = the month abbreviation
//              ("MMM"), 4 = the full month name ("MMMM", up to 12 positions)
//     kYear    width 2 ("yy") or 4 ("yyyy")
//   DateFormat.separator  the character placed between two parts: for the short format the
//              first character found between the part letters of sShortDate (outside
//              quotes), "/" when none; for the long format a blank (literal text of the
//              desktop format, quoted or not, is not shown, nor is the weekday).
//
//   TimeFormat  hours (leading_zero: first digit "0" when below 10, else a blank), the
//              separator, minutes, and for the long format (@T8) the separator and seconds;
//              with twelve_hour a blank and the two-position AM/PM indicator follow,
//              showing `am` or `pm` (the desktop's s1159 / s2359, each cut at 2).
enum class DatePartKind : uint8_t { kDay, kMonth, kYear };

struct DatePart {
  DatePartKind kind = DatePartKind::kDay;
  uint8_t width = 2;
  friend bool operator==(const DatePart&, const DatePart&) = default;
};

struct DateFormat {
  std::vector<DatePart> parts;
  char separator = '/';
  friend bool operator==(const DateFormat&, const DateFormat&) = default;
};

struct TimeFormat {
  bool leading_zero = true;
  bool twelve_hour = true;
  bool seconds = false;  // true for the long format (@T8)
  char separator = ':';
  std::string am = "AM";
  std::string pm = "PM";
  friend bool operator==(const TimeFormat&, const TimeFormat&) = default;
};

// The short date format from an sShortDate text ("MM/dd/yy"): the order of the "d", "M"
// and "y" runs, the separator, the year length. A text naming none of them gives the
// default "MM/dd/yy".
DateFormat ShortDateFormatFrom(std::string_view desktop_format);

// The long date format from an sLongDate text: day, month (name) and year in the order
// the text names them; "ddd"/"dddd" (weekday) and literal text are not shown. A text
// naming none of "y", "d", "M" gives the default "ddd', 'MMMM' 'dd', 'yyyy".
DateFormat LongDateFormatFrom(std::string_view desktop_format);

// Short (@T7) or long (@T8) time format from the desktop settings.
TimeFormat TimeFormatFrom(const platform::IntlSettings& settings, bool long_form);

// --- The tables -----------------------------------------------------------------------------

struct LocaleTables {
  std::array<std::string, 12> month_names;          // "January" ... (at most 12 chars)
  std::array<std::string, 12> month_abbreviations;  // "Jan" ... (at most 3 chars)
  std::string am_text = "AM";                       // at most 2 chars
  std::string pm_text = "PM";
  std::array<uint8_t, 256> collating{};      // sort weight of each character code
  std::array<uint8_t, 256> oem_collating{};  // the same for OEM text (OEM files' keys)
  std::array<uint8_t, 256> case_partner{};   // other-case letter, 0 for others
  std::array<uint8_t, 256> char_class{};     // kClassUpper / kClassLower / kClassDigit / 0
  std::vector<Digraph> digraphs;             // at most 16, ANSI
  std::vector<Digraph> oem_digraphs;         // the same converted to the OEM set
  bool oem = false;                          // environment texts are OEM (ORVCHARSET)
  DateFormat short_date;                     // @D17
  DateFormat long_date;                      // @D18
  TimeFormat short_time;                     // @T7
  TimeFormat long_time;                      // @T8
  platform::IntlSettings desktop;            // the settings the formats came from
};

// The tables with their defaults: English month names and abbreviations, "AM"/"PM",
// identity collating sequences, ASCII case pairs and classes (digits class 4), no digraphs,
// OEM flag off, and the formats of the default desktop settings.
LocaleTables DefaultLocaleTables();

// The process-wide tables (defaults until StartLocale or LoadEnvironment change them).
const LocaleTables& Locale();
LocaleTables& MutableLocale();

// Resets the process-wide tables to DefaultLocaleTables() (then the formats from
// `settings`) and drops the message overrides. Used by StartLocale and by tests.
void ResetLocale(const platform::IntlSettings& settings = platform::IntlSettings{});

// Start-up of the locale, once per program: the formats and AM/PM defaults from
// platform::ReadIntlSettings(), then the environment file EnvironmentFileName() through
// LoadEnvironment (a missing file posts error 2 and changes nothing else). Later calls do
// nothing.
void StartLocale();

// The month name / abbreviation of month 1-12 ("" out of range).
const std::string& MonthName(int month);
const std::string& MonthAbbreviation(int month);

// --- Comparison and key services ---------------------------------------------------------

// Compares two texts by the collating sequence, character by character; the first
// difference of weights decides, and a text that ends first sorts first. With
// `fold_case`, a lower-case letter (class 2) is replaced by its case partner before it is
// weighed. With digraphs defined, a character that opens a digraph is replaced by its two
// characters first. Returns negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b, bool fold_case);

// The same over the first `length` characters of each (shorter texts compare as they are).
int CompareText(const char* a, const char* b, size_t length, bool fold_case);

// Lower-cases `size` bytes in place: each upper-case letter (class 1) becomes its case
// partner. (Key values are always lower-cased; CompareText folds the other way.)
void LowerText(char* text, size_t size);
// Upper-cases in place: each lower-case letter (class 2) becomes its case partner.
void UpperText(char* text, size_t size);
std::string LowerText(std::string_view text);
std::string UpperText(std::string_view text);

// Expands the digraphs of `text` in place: each character that opens a digraph becomes
// its two characters, and the result is cut back to `size`. Nothing changes when no
// digraphs are defined.
void ExpandDigraphs(char* text, size_t size);

// Replaces each of `size` bytes by its weight in the collating sequence.
void WeighText(char* text, size_t size);

// Converts `size` bytes from ANSI to OEM and replaces each by its weight in the OEM
// collating sequence.
void WeighTextOem(char* text, size_t size);

// A key component of text: lower-cased when `fold_case`, digraphs expanded (cut back to
// `size`), then weighed (WeighText, or WeighTextOem for an OEM file). In place.
void CollateKeyText(char* text, size_t size, bool fold_case, bool oem_file);

}  // namespace cantaro::values
