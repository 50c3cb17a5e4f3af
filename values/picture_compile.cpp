// Compiling picture texts into position templates.
#include <cctype>
#include <string>
#include <string_view>

#include "values/date.h"
#include "values/locale.h"
#include "values/picture.h"

namespace cantaro::values {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The character a separator or grouping choice shows: "_" a blank, the grave accent a
// comma, anything else itself.
char Shown(char c) {
  if (c == '_') return ' ';
  if (c == '`') return ',';
  return c;
}

// Reads a run of digits at `i`. Returns -1 when there is none; values above 999 are
// reported as 1000 so that callers reject them without overflowing.
int ReadNumber(std::string_view body, size_t& i) {
  if (i >= body.size() || !IsDigit(body[i])) return -1;
  int value = 0;
  while (i < body.size() && IsDigit(body[i])) {
    if (value < 1000) value = value * 10 + (body[i] - '0');
    ++i;
  }
  return value > 999 ? 1000 : value;
}

// Appends positions, refusing to grow past the largest width.
class Builder {
 public:
  explicit Builder(Picture& picture) : picture_(picture) {}
  void Add(char character, uint8_t code) {
    if (picture_.width >= kMaxPictureWidth) {
      overflow_ = true;
      return;
    }
    picture_.positions[picture_.width++] = PicturePosition{character, code};
  }
  bool Overflowed() const { return overflow_; }

 private:
  Picture& picture_;
  bool overflow_ = false;
};

void SetKind(Picture& picture, PictureKind kind, PictureClass value_class, bool blank) {
  picture.kind_byte = static_cast<uint8_t>(
      static_cast<uint8_t>(kind) | (static_cast<uint8_t>(value_class) << kPictureClassShift) |
      (blank ? kPictureBlankWhenZero : 0));
}

// "$" or "~text~" at `i`. Returns false for a "~" without its closing "~" or with nothing
// between; leaves `text` empty when there is no currency at `i`.
bool ReadCurrency(std::string_view body, size_t& i, std::string& text) {
  if (i >= body.size()) return true;
  if (body[i] == '$') {
    text = "$";
    ++i;
    return true;
  }
  if (body[i] != '~') return true;
  size_t close = body.find('~', i + 1);
  if (close == std::string_view::npos || close == i + 1) return false;
  text = std::string(body.substr(i + 1, close - i - 1));
  i = close + 1;
  return true;
}

bool IsGroupingChoice(char c) { return c == '.' || c == '`' || c == '_' || c == 'v' || c == 'V'; }

// @N: [currency] [sign] [fill] size [grouping] [decimal indicator places] [trailing sign]
// [trailing currency].
bool CompileNumeric(std::string_view body, Picture& picture) {
  size_t i = 0;
  std::string lead_currency, trail_currency;
  if (!ReadCurrency(body, i, lead_currency)) return false;
  char lead_sign = 0;
  if (i < body.size() && (body[i] == '-' || body[i] == '(')) lead_sign = body[i++];
  char fill = 0;
  if (i < body.size() && (body[i] == '0' || body[i] == '*' || body[i] == '_')) fill = body[i++];
  int size = ReadNumber(body, i);
  if (size < 1 || size > kMaxPictureWidth) return false;
  char grouping_choice = 0;
  if (i < body.size() && IsGroupingChoice(body[i]) &&
      (i + 1 == body.size() || IsGroupingChoice(body[i + 1]))) {
    grouping_choice = body[i++];
  }
  char point_choice = 0;
  int places = 0;
  if (i < body.size() && IsGroupingChoice(body[i])) {
    point_choice = body[i++];
    places = ReadNumber(body, i);
    if (places < 0) places = 0;
    if (places > 255) return false;
    if (places == 0) point_choice = 0;
  }
  char trail_sign = 0;
  if (i < body.size() && body[i] == '-' && lead_sign == 0) trail_sign = body[i++];
  if (i < body.size() && body[i] == ')' && lead_sign == '(') trail_sign = body[i++];
  if (lead_sign == '(' && trail_sign != ')') return false;
  if (lead_currency.empty() && !ReadCurrency(body, i, trail_currency)) return false;
  if (i != body.size()) return false;

  const bool implied = point_choice == 'v' || point_choice == 'V';
  const int fixed = static_cast<int>(lead_currency.size() + trail_currency.size()) +
                    (lead_sign ? 1 : 0) + (trail_sign ? 1 : 0) +
                    (point_choice && !implied ? 1 : 0) + places;
  if (fixed > size) return false;
  const int integer_positions = size - fixed;
  // An implied point sits on the units digit, so it needs one; and a picture must show at
  // least one digit.
  if (implied && integer_positions < 1) return false;
  if (integer_positions + places < 1) return false;

  // Grouping: an explicit choice wins ("v" meaning none); without one, zero and blank fill
  // have none, other pictures group with "," (with "." when the point is the grave accent).
  char separator = 0;
  if (grouping_choice) {
    if (grouping_choice != 'v' && grouping_choice != 'V') separator = Shown(grouping_choice);
  } else if (fill != '0' && fill != '_') {
    separator = point_choice == '`' ? '.' : ',';
  }
  const uint8_t digit_code = fill == '0' ? kPosDigitZero : kPosDigitBlank;
  const char digit_fill = fill == '0' ? '0' : fill == '*' ? '*' : ' ';

  Builder out(picture);
  for (char c : lead_currency) out.Add(c, kPosCurrency);
  if (lead_sign) out.Add(lead_sign, kPosSign);
  // The integer region from the left; position k counts from the units digit (k = 0).
  // Reading from the right it is digit, digit, digit, separator, digit ...
  for (int k = integer_positions - 1; k >= 0; --k) {
    if (separator && k % 4 == 3) {
      out.Add(separator, kPosGrouping);
      continue;
    }
    if (k == 0) {
      out.Add('0', implied && places > 0 ? kPosImpliedPoint : kPosDigitZero);
    } else {
      out.Add(digit_fill, digit_code);
    }
  }
  if (point_choice && !implied) out.Add(Shown(point_choice), kPosDecimalPoint);
  for (int p = 0; p < places; ++p) out.Add('0', kPosDigitZero);
  if (trail_sign) out.Add(trail_sign, kPosSign);
  for (char c : trail_currency) out.Add(c, kPosCurrency);
  SetKind(picture, PictureKind::kNumeric, PictureClass::kDecimal, false);
  return !out.Overflowed();
}

// @E: size [decimal indicator places]; the last five positions are "E", the exponent sign
// and three digits. Negative values show "-" immediately before the units digit.
bool CompileScientific(std::string_view body, Picture& picture) {
  size_t i = 0;
  int size = ReadNumber(body, i);
  if (size < 1 || size > kMaxPictureWidth) return false;
  char point_choice = 0;
  int places = 0;
  if (i < body.size() && IsGroupingChoice(body[i])) {
    point_choice = body[i++];
    places = ReadNumber(body, i);
    if (places < 0) places = 0;
    if (places > 255) return false;
    if (places == 0) point_choice = 0;
  }
  if (i != body.size()) return false;
  const bool implied = point_choice == 'v' || point_choice == 'V';
  const int integer_positions = size - 5 - places - (point_choice && !implied ? 1 : 0);
  if (integer_positions < 1) return false;
  Builder out(picture);
  for (int k = integer_positions - 1; k >= 1; --k) out.Add(' ', kPosDigitBlank);
  out.Add('0', implied && places > 0 ? kPosImpliedPoint : kPosDigitZero);
  if (point_choice && !implied) out.Add(Shown(point_choice), kPosDecimalPoint);
  for (int p = 0; p < places; ++p) out.Add('0', kPosDigitZero);
  out.Add('E', kPosLiteral);
  out.Add('+', kPosExponentSign);
  for (int d = 0; d < 3; ++d) out.Add('0', kPosDigitZero);
  SetKind(picture, PictureKind::kScientific, PictureClass::kReal, false);
  return !out.Overflowed();
}

// Date layouts: "M"/"D" a month/day digit whose leading zero is blank, "m"/"d"/"y" zero-
// filled digits, "N" a month-name letter, "/", "," and " " separators.
constexpr std::string_view kDateLayouts[] = {
    "",           "Mm/dd/yy",   "Mm/dd/yyyy", "NNN Dd,yyyy", "NNNNNNNNNNNN Dd, yyyy",
    "Dd/mm/yy",   "Dd/mm/yyyy", "Dd NNN yy",  "Dd NNN yyyy", "yy/mm/dd",
    "yyyy/mm/dd", "yymmdd",     "yyyymmdd",   "Mm/yy",       "Mm/yyyy",
    "yy/mm",      "yyyy/mm",
};

// The layout of a desktop date format (@D17, @D18) in the letters above.
std::string DesktopDateLayout(const DateFormat& format) {
  std::string layout;
  for (size_t p = 0; p < format.parts.size(); ++p) {
    if (p > 0) layout += format.separator;
    const DatePart& part = format.parts[p];
    switch (part.kind) {
      case DatePartKind::kDay: layout += part.width == 1 ? "Dd" : "dd"; break;
      case DatePartKind::kMonth:
        if (part.width == 1) layout += "Mm";
        else if (part.width == 2) layout += "mm";
        else if (part.width == 3) layout += "NNN";
        else layout += std::string(kMonthNameLimit, 'N');
        break;
      case DatePartKind::kYear: layout += part.width == 4 ? "yyyy" : "yy"; break;
    }
  }
  return layout;
}

// [fill] number: the fill character ("0", "_" as a blank, "*"), or 0 when none.
char ReadFill(std::string_view body, size_t& i) {
  if (i < body.size() && (body[i] == '0' || body[i] == '_' || body[i] == '*')) {
    // "0" followed by a digit is a fill; a lone "0" would be the number 0, which no
    // date or time picture has, so it is a fill too and the picture then lacks its number.
    return Shown(body[i++]);
  }
  return 0;
}

char ReadSeparator(std::string_view body, size_t& i) {
  if (i < body.size() && (body[i] == '.' || body[i] == '-' || body[i] == '_' || body[i] == '`'))
    return Shown(body[i++]);
  return 0;
}

// @D: [fill] number [">" or "<" window] [separator].
bool CompileDate(std::string_view body, Picture& picture) {
  size_t i = 0;
  const char fill = ReadFill(body, i);
  const int number = ReadNumber(body, i);
  if (number < 1 || number > 18) return false;
  int window = kDefaultCenturyWindow;
  if (i < body.size() && (body[i] == '>' || body[i] == '<')) {
    const char direction = body[i++];
    const int n = ReadNumber(body, i);
    // The window is a two-digit span; a larger number is no window.
    if (n < 0 || n > 99) return false;
    window = direction == '<' ? n : (n == 0 ? 19 : 99 - n);
  }
  const char separator = ReadSeparator(body, i);
  if (i != body.size()) return false;

  std::string layout;
  if (number == 17) layout = DesktopDateLayout(Locale().short_date);
  else if (number == 18) layout = DesktopDateLayout(Locale().long_date);
  else layout = std::string(kDateLayouts[number]);
  if (layout.empty()) return false;

  Builder out(picture);
  for (char c : layout) {
    char character = ' ';
    uint8_t code = kPosLiteral;
    switch (c) {
      case 'M':
        character = ' ';
        code = kPosMonth;
        break;
      case 'm':
        character = '0';
        code = kPosMonth;
        break;
      case 'D':
        character = ' ';
        code = kPosDay;
        break;
      case 'd':
        character = '0';
        code = kPosDay;
        break;
      case 'y':
        character = '0';
        code = kPosYear;
        break;
      case 'N':
        character = ' ';
        code = kPosMonthName;
        break;
      default:
        character = separator ? separator : c;
        code = kPosSeparator;
        break;
    }
    if (fill && code != kPosSeparator) character = fill;
    out.Add(character, code);
  }
  picture.century_window = static_cast<uint8_t>(window);
  picture.keep_name_case = number == 4 || number == 18;
  SetKind(picture, PictureKind::kDate, PictureClass::kInteger, false);
  return !out.Overflowed();
}

// Time layouts: "H" an hour digit whose leading zero is blank, "h" "m" "s" zero-filled
// digits, ":" a separator, "A" the two-position AM/PM indicator, "_" a fixed blank.
constexpr std::string_view kTimeLayouts[] = {
    "", "Hh:mm", "Hhmm", "Hh:mmA", "Hh:mm:ss", "Hhmmss", "Hh:mm:ssA",
};

std::string DesktopTimeLayout(const TimeFormat& format) {
  std::string layout = format.leading_zero ? "hh" : "Hh";
  layout += ':';
  layout += "mm";
  if (format.seconds) layout += ":ss";
  if (format.twelve_hour) layout += "_A";
  return layout;
}

// @T: [fill] number [separator].
bool CompileTime(std::string_view body, Picture& picture) {
  size_t i = 0;
  const char fill = ReadFill(body, i);
  const int number = ReadNumber(body, i);
  if (number < 1 || number > 8) return false;
  const char separator = ReadSeparator(body, i);
  if (i != body.size()) return false;

  std::string layout;
  char desktop_separator = ':';
  if (number == 7 || number == 8) {
    const TimeFormat& format = number == 7 ? Locale().short_time : Locale().long_time;
    layout = DesktopTimeLayout(format);
    desktop_separator = format.separator;
  } else {
    layout = std::string(kTimeLayouts[number]);
  }
  Builder out(picture);
  for (char c : layout) {
    switch (c) {
      case 'H': out.Add(fill ? fill : ' ', kPosHour); break;
      case 'h': out.Add(fill ? fill : '0', kPosHour); break;
      case 'm': out.Add(fill ? fill : '0', kPosMinute); break;
      case 's': out.Add(fill ? fill : '0', kPosSecond); break;
      case ':': out.Add(separator ? separator : desktop_separator, kPosSeparator); break;
      case 'A':
        out.Add(' ', kPosAmPm);
        out.Add(' ', kPosLiteral);
        break;
      default: out.Add(' ', kPosLiteral); break;
    }
  }
  picture.desktop_am_pm = number == 7 || number == 8;
  SetKind(picture, PictureKind::kTime, PictureClass::kInteger, false);
  return !out.Overflowed();
}

// @P...P and @K...K: the body ends with the kind letter; the pattern between is not empty.
bool CompilePattern(std::string_view body, char kind_letter, Picture& picture) {
  if (body.size() < 2) return false;
  if (std::toupper(static_cast<unsigned char>(body.back())) != kind_letter) return false;
  std::string_view pattern = body.substr(0, body.size() - 1);
  const bool key_in = kind_letter == 'K';
  Builder out(picture);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '#') {
      out.Add('0', kPosDigitZero);
    } else if (c == '<') {
      out.Add(' ', kPosDigitBlank);
    } else if (!key_in) {
      out.Add(c, kPosLiteral);
    } else if (c == '\\' && i + 1 < pattern.size()) {
      out.Add(pattern[++i], kPosLiteral);
    } else if (c == '@') {
      out.Add(' ', kPosKeyLetter);
    } else if (c == '^') {
      out.Add(' ', kPosKeyUpper);
    } else if (c == '_') {
      out.Add(' ', kPosKeyAny);
    } else if (c == '?') {
      out.Add(' ', kPosKeyOptional);
    } else if (c == '|') {
      // The stop marks where the rest may be left empty; it shows as a blank.
      out.Add(' ', kPosKeyStop);
    } else {
      out.Add(c, kPosLiteral);
    }
  }
  SetKind(picture, key_in ? PictureKind::kKeyIn : PictureKind::kPattern,
          key_in ? PictureClass::kText : PictureClass::kDecimal, false);
  return !out.Overflowed();
}

// @Sn.
bool CompileString(std::string_view body, Picture& picture) {
  size_t i = 0;
  const int size = ReadNumber(body, i);
  if (size < 1 || size > kMaxPictureWidth || i != body.size()) return false;
  Builder out(picture);
  for (int p = 0; p < size; ++p) out.Add(' ', kPosLiteral);
  SetKind(picture, PictureKind::kString, PictureClass::kText, false);
  return true;
}

bool CompileInto(std::string_view text, Picture& picture) {
  if (!text.empty() && text.front() == '@') text.remove_prefix(1);
  if (text.empty() || text.size() > static_cast<size_t>(kMaxPictureText)) return false;
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  std::string_view body = text.substr(1);
  bool blank = false;
  if ((kind == 'N' || kind == 'E' || kind == 'D' || kind == 'T') && !body.empty() &&
      (body.back() == 'B' || body.back() == 'b')) {
    blank = true;
    body.remove_suffix(1);
  }
  bool ok = false;
  switch (kind) {
    case 'N': ok = CompileNumeric(body, picture); break;
    case 'E': ok = CompileScientific(body, picture); break;
    case 'D': ok = CompileDate(body, picture); break;
    case 'T': ok = CompileTime(body, picture); break;
    case 'P': ok = CompilePattern(body, 'P', picture); break;
    case 'K': ok = CompilePattern(body, 'K', picture); break;
    case 'S': ok = CompileString(body, picture); break;
    default: return false;
  }
  if (ok && blank) picture.kind_byte |= kPictureBlankWhenZero;
  return ok && picture.width > 0;
}

}  // namespace

int CompilePicture(std::string_view text, Picture& out) {
  out = Picture{};
  if (!CompileInto(text, out)) {
    out = Picture{};
    return 0;
  }
  return out.CompiledLength();
}

Picture CompilePicture(std::string_view text) {
  Picture picture;
  (void)CompilePicture(text, picture);
  return picture;
}

}  // namespace cantaro::values
