// DeformatText: reading typed text back through a picture.
//
// The text is walked against the positions: position i reads the character at i + shift,
// the shift starting at 0; the walk ends when the positions or the text run out. Date and
// time digit fields end early at a non-digit, which then lowers the shift so that the
// same character is read again by the next position ("3/5/98" through @D1).
#include <string>

#include "values/date.h"
#include "values/locale.h"
#include "values/picture.h"
#include "values/picture_parts.h"

namespace cantaro::values {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLetter(char c) {
  const uint8_t cls = Locale().char_class[static_cast<uint8_t>(c)];
  return cls == kClassUpper || cls == kClassLower;
}

// The fields a date or time picture reads.
struct Fields {
  int month = 0, day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
  bool am_marked = false;
  bool has_day_field = false;
  int* For(uint8_t code) {
    switch (code) {
      case kPosMonth: return &month;
      case kPosDay: return &day;
      case kPosYear: return &year;
      case kPosHour: return &hours;
      case kPosMinute: return &minutes;
      case kPosSecond: return &seconds;
      default: return nullptr;
    }
  }
};

// The month whose abbreviation the text at `at` starts with (case folded, by the
// collation), 13 when none does.
int MonthFromName(std::string_view text, size_t at) {
  for (int month = 1; month <= 12; ++month) {
    const std::string& abbreviation = MonthAbbreviation(month);
    if (abbreviation.empty()) continue;
    const std::string_view typed = text.substr(at, abbreviation.size());
    if (CompareText(typed, abbreviation, true) == 0) return month;
  }
  return 13;
}

class Walker {
 public:
  // With `follow_short_names` a month name shorter than its positions moves the rest of
  // the reading left (the layout a formatted date has); without, every name position
  // reads its own character (the name padded to its full width).
  Walker(std::string_view text, const Picture& picture, bool follow_short_names = true)
      : text_(text), picture_(picture), follow_short_names_(follow_short_names) {
    for (int i = 0; i < picture.width; ++i)
      if (picture.positions[i].code == kPosDay) fields_.has_day_field = true;
  }

  void Run() {
    uint8_t previous_code = 0xFF;
    int* field = nullptr;
    bool field_ended = false;
    bool name_ended = false;
    for (int i = 0; i < picture_.width; ++i) {
      const uint8_t code = picture_.positions[i].code;
      const bool run_start = code != previous_code;
      previous_code = code;
      const long at = static_cast<long>(i) + shift_;
      if (at < 0 || at >= static_cast<long>(text_.size())) break;
      const char c = text_[static_cast<size_t>(at)];
      if (int* target = fields_.For(code)) {
        if (run_start) {
          field = target;
          *field = 0;
          field_ended = false;
        }
        if (field_ended) {
          --shift_;  // the ended field reads nothing more
        } else if (IsDigit(c)) {
          if (*field < 100000) *field = *field * 10 + (c - '0');
        } else if (*field != 0) {
          field_ended = true;
          --shift_;
        }
        continue;
      }
      switch (code) {
        case kPosDigitBlank:
          if (c == ' ') {
            taken_ += '0';
            break;
          }
          [[fallthrough]];
        case kPosDigitZero:
        case kPosGrouping:
        case kPosSign:
          if (c == '-' || c == '(') negative_ = true;
          else if (c == '+') negative_ = false;
          else if (IsDigit(c)) taken_ += c;
          break;
        case kPosDecimalPoint: taken_ += '.'; break;
        case kPosImpliedPoint:
          // The units digit, then the point it implies.
          if (IsDigit(c)) taken_ += c;
          else if (c == ' ') taken_ += '0';
          taken_ += '.';
          break;
        case kPosExponentSign:
          taken_ += 'e';
          taken_ += c == '-' ? '-' : '+';
          break;
        case kPosKeyLetter:
        case kPosKeyUpper:
        case kPosKeyAny:
        case kPosKeyOptional: taken_ += c; break;
        case kPosMonthName:
          // The first name position reads the month from the abbreviation there. The
          // further ones take the rest of the typed name's letters and stop at the first
          // other character, which is then read by the next position: a formatted name
          // shorter than its positions moves the rest of the layout left, so reading must
          // follow it back.
          if (run_start) {
            name_ended = false;
            if (fields_.month == 0) fields_.month = MonthFromName(text_, static_cast<size_t>(at));
          } else if (!follow_short_names_) {
            // padded: the position's character is skipped
          } else if (name_ended) {
            --shift_;
          } else if (!IsLetter(c)) {
            name_ended = true;
            --shift_;
          }
          break;
        case kPosAmPm:
          if (!picture_detail::PmText(picture_).empty() &&
              c == picture_detail::PmText(picture_)[0]) {
            if (fields_.hours != 12) fields_.hours += 12;
          } else if (!picture_detail::AmText(picture_).empty() &&
                     c == picture_detail::AmText(picture_)[0]) {
            if (fields_.hours == 12) fields_.hours = 0;
            fields_.am_marked = true;
          }
          break;
        default: break;  // literals, separators, currency
      }
    }
  }

  std::string NumberText() const { return (negative_ ? "-" : "") + taken_; }

  std::string DateText() const {
    Fields f = fields_;
    if (!f.has_day_field && f.month != 0 && f.year != 0) f.day = 1;
    if (f.month == 0 && f.day == 0 && f.year == 0) return "0";
    int year = f.year;
    if (year < 100) year = ExpandYear(year, picture_.century_window);
    return std::to_string(DateToDay(year, f.month, f.day));
  }

  std::string TimeText() const {
    const Fields& f = fields_;
    if (f.hours > 23 || f.minutes > 59 || f.seconds > 59) return "-1";
    if (f.hours == 0 && f.minutes == 0 && f.seconds == 0 && !f.am_marked) return "0";
    return std::to_string(f.hours * 360000 + f.minutes * 6000 + f.seconds * 100 + 1);
  }

 private:
  std::string_view text_;
  const Picture& picture_;
  bool follow_short_names_;
  long shift_ = 0;
  bool negative_ = false;
  std::string taken_;
  Fields fields_;
};

}  // namespace

std::string DeformatText(std::string_view text) {
  std::string taken;
  bool negative = false, point = false, exponent = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 0 && c == '-') {
      negative = true;
    } else if (IsDigit(c)) {
      taken += c;
    } else if (c == '.' && !point) {
      point = true;
      taken += c;
    } else if ((c == 'e' || c == 'E') && !exponent) {
      exponent = true;
      taken += c;
      if (i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '+')) taken += text[++i];
    }
  }
  return (negative ? "-" : "") + taken;
}

std::string DeformatText(std::string_view text, const Picture& picture) {
  if (!picture.IsValid()) return std::string();
  if (picture.Kind() == PictureKind::kString) return DeformatText(text);
  Walker walker(text, picture);
  walker.Run();
  if (picture.Kind() == PictureKind::kDate) {
    // A name typed as formatting shows it, or padded with blanks to its full width as a
    // positional reading expects: when the first reading gives no date, the second is
    // tried.
    std::string day = walker.DateText();
    if (day == "-1") {
      Walker padded(text, picture, false);
      padded.Run();
      if (std::string other = padded.DateText(); other != "-1") day = std::move(other);
    }
    return day;
  }
  if (picture.Kind() == PictureKind::kTime) return walker.TimeText();
  return walker.NumberText();
}

std::string DeformatText(std::string_view text, std::string_view picture_text) {
  return DeformatText(text, CompilePicture(picture_text));
}

}  // namespace cantaro::values
