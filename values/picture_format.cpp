// FormatValue: choosing the formatter by the picture's kind and converting the value to
// what that formatter takes.
#include <string>

#include "values/locale.h"
#include "values/picture.h"
#include "values/picture_parts.h"
#include "values/varref_convert.h"

namespace cantaro::values {
namespace {

using picture_detail::NumberValue;

std::string FormatText(std::string_view text, const Picture& picture) {
  std::string out(text.substr(0, picture.width));
  out.resize(picture.width, ' ');
  return out;
}

// The value in each of the forms a formatter takes.
struct Forms {
  NumberValue number;   // numeric and pattern pictures
  double real = 0.0;    // scientific pictures
  int32_t integer = 0;  // date and time pictures
  std::string text;     // string and key-in pictures
};

std::string FormatForms(const Forms& forms, const Picture& picture) {
  if (!picture.IsValid()) return std::string();
  switch (picture.Kind()) {
    case PictureKind::kNumeric: return picture_detail::FormatNumeric(forms.number, picture);
    case PictureKind::kScientific: return picture_detail::FormatScientific(forms.real, picture);
    case PictureKind::kDate: return picture_detail::FormatDate(forms.integer, picture);
    case PictureKind::kTime: return picture_detail::FormatTime(forms.integer, picture);
    case PictureKind::kPattern: return picture_detail::FormatPattern(forms.number, picture);
    case PictureKind::kString: return FormatText(forms.text, picture);
    case PictureKind::kKeyIn: return picture_detail::FormatKeyIn(forms.text, picture);
  }
  return std::string();
}

bool NeedsText(const Picture& picture) {
  return picture.Kind() == PictureKind::kString || picture.Kind() == PictureKind::kKeyIn;
}

}  // namespace

namespace picture_detail {

// Key-in positions take the text's characters left to right ("^" upper-cased); literals
// show themselves and the stop a blank.
std::string FormatKeyIn(std::string_view text, const Picture& picture) {
  std::string out(picture.width, ' ');
  size_t next = 0;
  for (int i = 0; i < picture.width; ++i) {
    const PicturePosition& pos = picture.positions[i];
    switch (pos.code) {
      case kPosDigitZero:
      case kPosDigitBlank:
      case kPosKeyLetter:
      case kPosKeyUpper:
      case kPosKeyAny:
      case kPosKeyOptional:
        if (next < text.size()) {
          char c = text[next++];
          if (pos.code == kPosKeyUpper) c = UpperText(std::string_view(&c, 1))[0];
          out[i] = c;
        }
        break;
      case kPosKeyStop: break;
      default: out[i] = pos.character; break;
    }
  }
  return out;
}

}  // namespace picture_detail

std::string FormatValue(int32_t value, const Picture& picture) {
  if (!picture.IsValid()) return std::string();
  Forms forms;
  forms.number.value = Decimal::FromInteger(value);
  forms.real = value;
  forms.integer = value;
  if (NeedsText(picture)) forms.text = std::to_string(value);
  return FormatForms(forms, picture);
}

std::string FormatValue(double value, const Picture& picture) {
  if (!picture.IsValid()) return std::string();
  Forms forms;
  forms.number.value = DecimalFromReal(value, &forms.number.fits);
  forms.real = value;
  forms.integer = TruncateTolerant(value);
  if (NeedsText(picture)) forms.text = RealText(value);
  return FormatForms(forms, picture);
}

std::string FormatValue(const Decimal& value, const Picture& picture) {
  if (!picture.IsValid()) return std::string();
  Forms forms;
  forms.number.value = value;
  forms.real = value.ToDouble();
  forms.integer = value.ToInteger();
  if (NeedsText(picture)) forms.text = value.ToText();
  return FormatForms(forms, picture);
}

// A text given to a number picture is read as a number: exactly (as a decimal) for numeric
// and pattern pictures, as a real otherwise.
std::string FormatValue(std::string_view value, const Picture& picture) {
  if (!picture.IsValid()) return std::string();
  Forms forms;
  if (NeedsText(picture)) {
    forms.text = std::string(value);
    return FormatForms(forms, picture);
  }
  forms.real = RealFromText(value);
  forms.integer = TruncateTolerant(forms.real);
  // A magnitude no decimal holds must not lose its high digits silently.
  DecimalFromReal(forms.real, &forms.number.fits);
  size_t start = value.find_first_not_of(' ');
  std::string_view number =
      start == std::string_view::npos ? std::string_view() : value.substr(start);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (forms.number.fits) forms.number.value = Decimal::FromText(number);
  return FormatForms(forms, picture);
}

}  // namespace cantaro::values
