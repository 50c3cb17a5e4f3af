// Display pictures: how a value is shown and how typed text is read back.
//
// A picture text ("@s30", "@d2", "N3", "pPage <<<#p") is compiled once into a position
// template; FormatValue fills the template from a value, DeformatText reads typed text
// back into a number text. Entry controls, list columns, report fields, picture-string
// variables and the FORMAT/DEFORMAT functions all use this one engine.
//
// Picture text: an optional leading "@", one kind letter (either case), the kind's body,
// and for numeric, scientific, date and time pictures an optional trailing "B" (blank
// when zero). 1 to 255 characters after the "@".
//
//   @Sn        string of n positions (1-255)
//   @N...      number: [currency "$" or "~text~"] [sign "-" or "("] [fill "0" "*" "_"]
//              size [grouping] [decimal indicator "." "`" "_" "v" and places]
//              [trailing sign "-" or ")"] [trailing currency] [B]
//   @E...      scientific: [fill] size [decimal indicator and places] [B]; the last five
//              positions are "E", the exponent sign and three exponent digits
//   @Dn        date 1-18: [fill] n [">"/"<" window] [separator "." "-" "_" "`"] [B]
//   @Tn        time 1-8: [fill] n [separator] [B]
//   @P...P     pattern: "#" digit, "<" digit blank while a leading zero, others literal
//   @K...K     key-in: as patterns, plus "@" letter, "^" upper-case letter, "_" any
//              character, "?" optional character, "|" stop, "\" makes the next literal
//
// "_" stands for a blank and the grave accent for a comma wherever a picture names a
// separator character.
//
// The functions here read the process-wide locale tables (values/locale.h) for month
// names, AM/PM texts and the desktop's formats (@D17, @D18, @T7, @T8) and are therefore,
// like the rest of the run-time, used by the thread that holds the run lock. They never
// post errors: a picture that does not compile gives an empty result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/decimal.h"

namespace cantaro::values {

inline constexpr int kMaxPictureWidth = 255;
inline constexpr int kMaxPictureText = 255;  // characters after the optional "@"

// The kind of a picture (low 3 bits of the kind byte).
enum class PictureKind : uint8_t {
  kNumeric = 0,
  kScientific = 1,
  kDate = 2,
  kTime = 3,
  kPattern = 4,
  kString = 5,
  kKeyIn = 6,
};

// The kind of value a picture stands for (3 bits above the kind). Picture-string
// variables choose their value kind by it.
enum class PictureClass : uint8_t {
  kText = 0,     // string and key-in pictures
  kInteger = 1,  // date and time pictures
  kReal = 2,     // scientific pictures
  kDecimal = 3,  // numeric and pattern pictures
};

// Position codes of the template.
inline constexpr uint8_t kPosLiteral = 0x00;
inline constexpr uint8_t kPosGrouping = 0x01;
inline constexpr uint8_t kPosDecimalPoint = 0x02;
inline constexpr uint8_t kPosDigitZero = 0x03;   // leading zero shown as the pair's character
inline constexpr uint8_t kPosDigitBlank = 0x04;  // leading zero shown as the fill (blank)
inline constexpr uint8_t kPosSign = 0x05;
inline constexpr uint8_t kPosCurrency = 0x06;
inline constexpr uint8_t kPosMonth = 0x07;
inline constexpr uint8_t kPosDay = 0x08;
inline constexpr uint8_t kPosYear = 0x09;
inline constexpr uint8_t kPosMonthName = 0x0A;
inline constexpr uint8_t kPosHour = 0x0B;
inline constexpr uint8_t kPosMinute = 0x0C;
inline constexpr uint8_t kPosSecond = 0x0D;
inline constexpr uint8_t kPosKeyLetter = 0x0E;    // "@"
inline constexpr uint8_t kPosKeyUpper = 0x0F;     // "^"
inline constexpr uint8_t kPosKeyAny = 0x10;       // "_"
inline constexpr uint8_t kPosKeyOptional = 0x11;  // "?"
inline constexpr uint8_t kPosSeparator = 0x13;
inline constexpr uint8_t kPosAmPm = 0x14;  // first character of AM/PM; the next position the second
inline constexpr uint8_t kPosExponentSign = 0x15;
inline constexpr uint8_t kPosImpliedPoint = 0x16;  // the units digit, with a point after it
inline constexpr uint8_t kPosKeyStop = 0x17;       // "|"

// Kind byte bits.
inline constexpr uint8_t kPictureKindMask = 0x07;
inline constexpr uint8_t kPictureClassShift = 3;
inline constexpr uint8_t kPictureBlankWhenZero = 0x80;

// One position of the template. For digit-like codes `character` is the fill shown for a
// suppressed leading digit; for literals, separators, currency and sign positions it is
// the character shown.
struct PicturePosition {
  char character = ' ';
  uint8_t code = kPosLiteral;
  friend bool operator==(const PicturePosition&, const PicturePosition&) = default;
};

// A compiled picture. Default-constructed (and after a failed compile) it is invalid:
// width 0, nothing to show. A plain value: copy it freely.
struct Picture {
  uint8_t kind_byte = 0;        // kind | class << 3 | blank-when-zero 0x80
  uint8_t width = 0;            // positions in use, 1-255 (0 = invalid)
  uint8_t century_window = 80;  // date pictures: the two-digit-year window
  bool keep_name_case = false;  // date pictures: month names shown as the table has them
  bool desktop_am_pm = false;   // time pictures: the desktop's AM/PM texts (@T7, @T8)
  std::array<PicturePosition, kMaxPictureWidth> positions{};

  bool IsValid() const { return width != 0; }
  PictureKind Kind() const { return static_cast<PictureKind>(kind_byte & kPictureKindMask); }
  PictureClass Class() const {
    return static_cast<PictureClass>((kind_byte >> kPictureClassShift) & 0x07);
  }
  bool BlankWhenZero() const { return (kind_byte & kPictureBlankWhenZero) != 0; }
  // Twice the width plus two; 0 when invalid.
  int CompiledLength() const { return IsValid() ? 2 * width + 2 : 0; }
};

// Compiles `text` into `out`. Returns the compiled length (twice the width plus two), or 0
// when the text is not a valid picture; `out` is then cleared (invalid). Invalid: an
// unknown kind letter, a missing size, a size or number of places above 255 (or a size
// of 0), "(" without ")", fixed parts wider than the size, a pattern or key-in picture
// without its closing letter or with an empty pattern, characters left over, a text of
// more than 255 characters after the "@".
[[nodiscard]] int CompilePicture(std::string_view text, Picture& out);

// The compiled picture of `text` (invalid when it does not compile).
Picture CompilePicture(std::string_view text);

// Formats a value through a picture: a string of exactly the picture's width, or an
// empty string when the picture is invalid.
//
// Numbers are shown by numeric, scientific and pattern pictures; date pictures take a day
// number and time pictures a time value (a real is truncated tolerantly, a decimal towards
// zero); a day number or time value that is no date or time shows blanks. String pictures
// show the value's text (a number as its text: integers in decimal, reals in the general
// form with 14 significant digits, decimals plainly). Key-in pictures show the value's
// characters in their input positions, left to right. A text given to a number picture is
// read as a number ("-12.5", "1e3"; anything after the number is ignored).
std::string FormatValue(int32_t value, const Picture& picture);
std::string FormatValue(double value, const Picture& picture);
std::string FormatValue(const Decimal& value, const Picture& picture);
std::string FormatValue(std::string_view value, const Picture& picture);

// Reads `text` back through `picture` and returns the number text the text stands for: a
// number ("-1234.50"), a day number (date pictures: 0 for no date, -1 for an invalid date)
// or a time value (time pictures: 0 for no time, -1 when out of range). String pictures,
// and the overload without a picture, read the text as a free number: a "-" as the very
// first character makes it negative, digits, the first "." and the first "e"/"E" with a
// sign directly after it are taken, all else skipped. An invalid picture gives "".
std::string DeformatText(std::string_view text, const Picture& picture);
std::string DeformatText(std::string_view text);
// The same with a picture text, compiled first ("" when it does not compile).
std::string DeformatText(std::string_view text, std::string_view picture_text);

}  // namespace cantaro::values
