// The string class and picture strings.
#include <cstring>
#include <string>

#include "values/fatal.h"
#include "values/string_stack.h"
#include "values/varref_classes.h"

namespace cantaro::values::varref_detail {

// --- String class ----------------------------------------------------------------------

std::string StringReference::GetText() const {
  // The text is cut out according to the type. A kCString that fills its field without a
  // terminator is read up to `size` and no further.
  const char* chars = reinterpret_cast<const char*>(Bytes());
  const size_t size = SizeField();
  switch (Type()) {
    case value_type::kCString: return std::string(chars, strnlen(chars, size));
    case value_type::kPString: {
      if (size == 0) return std::string();
      // The length byte may claim more than the field holds, so it is capped: in a field of 5
      // bytes a length of 200 reads 4 characters.
      const size_t length = std::min<size_t>(Bytes()[0], size - 1);
      return std::string(chars + 1, length);
    }
    // Fixed strings come back at full width, with their trailing blanks; kByteSized fields keep
    // their trailing zero bytes too.
    default: return std::string(chars, size);
  }
}

void StringReference::StoreText(std::string_view text) {
  char* chars = reinterpret_cast<char*>(Bytes());
  const size_t size = SizeField();
  switch (Type()) {
    case value_type::kCString: StoreCString(text, chars, size); break;
    case value_type::kPString: StoreCounted(text, Bytes(), size); break;
    case value_type::kByteSized: {
      // Longer text is cut at the field's size; shorter text is filled up with zero bytes, not
      // blanks.
      const size_t length = std::min(text.size(), size);
      std::memcpy(chars, text.data(), length);
      std::memset(chars + length, 0, size - length);
      break;
    }
    default: StoreFixed(text, chars, size); break;
  }
}

void StringReference::StoreReal(double value) { StoreText(RealText(value)); }

void StringReference::PopString() { StoreText(values::PopString()); }

double StringReference::GetReal() const { return RealFromText(GetText()); }

int32_t StringReference::GetInteger() const { return TruncateTolerant(GetReal()); }

// Against strings and pictures the characters decide, against other classes the numbers: the
// string "10" is greater than the integer 9, though as text it would sort before "9".
int StringReference::Compare(const VariableReference& other) const {
  const int other_class = other.ComparisonClass();
  if (other_class == kCompareString || other_class == kComparePicture)
    return SignOf(CompareStrings(GetText(), other.GetText()));
  return CompareReals(GetReal(), other.GetReal());
}

int StringReference::CompareInteger(int32_t value) const { return CompareReals(GetReal(), value); }

// Empty means nothing but blanks, so "0" is not empty. Zero bytes count as blanks only in a
// kByteSized field; a fixed string full of them is not empty.
int StringReference::IsEmpty() const {
  for (char c : GetText())
    if (c != ' ' && !(c == '\0' && Type() == value_type::kByteSized)) return 0;
  return 1;
}

// As in the number classes, `n` asks for the cleared, lowest or highest value. A kByteSized field
// is zeroed for each `n`.
void StringReference::ClearTo(int n) {
  uint8_t* bytes = Bytes();
  const size_t size = SizeField();
  switch (Type()) {
    case value_type::kByteSized: std::memset(bytes, 0, size); break;
    case value_type::kCString:
      if (size == 0) break;
      std::memset(bytes, n > 0 ? 0xFF : 0, size - 1);
      // The last byte stays a terminator even when the rest is filled with 0xFF.
      bytes[size - 1] = 0;
      if (n <= 0) bytes[0] = 0;
      break;
    case value_type::kPString:
      if (size == 0) break;
      std::memset(bytes + 1, n > 0 ? 0xFF : 0, size - 1);
      // The lowest value is a full-length string of zero bytes, while the cleared one has length
      // 0. The length has a single byte, so a field of 300 bytes gets 255.
      bytes[0] = n == 0 ? 0 : static_cast<uint8_t>(std::min<size_t>(size - 1, 255));
      break;
    default: std::memset(bytes, n == 0 ? ' ' : n < 0 ? 0 : 0xFF, size); break;
  }
}

std::unique_ptr<VariableReference> StringReference::NewReference() const { return SameVariable(); }

// `first` and `last` count from 1 and both belong to the slice: 2 to 4 gives 3 characters starting
// at the second. The result refers to this variable's own memory, so storing into it changes the
// variable, and it must not outlive that memory.
std::unique_ptr<VariableReference> StringReference::Slice(uint32_t first, uint32_t last) const {
  const bool counted = Type() == value_type::kPString;
  // Bounds are checked against the room in the field, not the current length of the text. The
  // length byte of a kPString is not counted, and `base` below skips it.
  const uint32_t capacity = counted ? (SizeField() == 0 ? 0 : SizeField() - 1) : SizeField();
  if (first == 0 || first > last || last > capacity || Address() == nullptr) {
    RaiseFatal(8, kTypingError);
    return MakeOwnedReference(value_type::kString, 0);
  }
  uint8_t* base = Bytes() + (counted ? 1 : 0);
  return MakeReference(base + first - 1, value_type::kString, last - first + 1);
}

// --- Picture strings -------------------------------------------------------------------

void PictureStringReference::StoreFormatted(const std::string& text) {
  // The base class is named on purpose: this class's own StoreText would read the formatted text
  // back through the picture, format it and arrive here again without end.
  StringReference::StoreText(text);
}

void PictureStringReference::StoreInteger(int32_t value) {
  StoreFormatted(FormatValue(value, picture_));
}

void PictureStringReference::StoreReal(double value) {
  StoreFormatted(FormatValue(value, picture_));
}

void PictureStringReference::StoreDecimal(const Decimal& value) {
  StoreFormatted(FormatValue(value, picture_));
}

// Text stored into a number picture string is read back through the picture first, so
// that typed text ("1,234.50", "3/5/98") is held in the picture's own form.
void PictureStringReference::StoreText(std::string_view text) {
  // A text picture has no number to read back, so the characters are stored as they come.
  if (picture_.Class() == PictureClass::kText) {
    StringReference::StoreText(text);
    return;
  }
  const std::string number = DeformatText(text, picture_);
  switch (picture_.Class()) {
    case PictureClass::kInteger: StoreInteger(TruncateTolerant(RealFromText(number))); break;
    case PictureClass::kReal: StoreReal(RealFromText(number)); break;
    // Decimal text goes straight to Decimal; a detour through a double would lose digits beyond
    // the 15th.
    default: StoreDecimal(Decimal::FromText(number)); break;
  }
}

// Asks the other variable for the kind of value the picture holds, so a decimal assigned to a
// decimal picture stays exact.
void PictureStringReference::Assign(const VariableReference& other) {
  switch (picture_.Class()) {
    case PictureClass::kInteger: StoreInteger(other.GetInteger()); break;
    case PictureClass::kReal: StoreReal(other.GetReal()); break;
    case PictureClass::kDecimal: StoreDecimal(other.GetDecimal()); break;
    case PictureClass::kText: StringReference::StoreText(other.GetText()); break;
  }
}

double PictureStringReference::GetReal() const {
  if (picture_.Class() == PictureClass::kText) return StringReference::GetReal();
  return RealFromText(ValueText());
}

// The getters lean on one another without a circle: a decimal picture goes from here to GetDecimal
// and then to ValueText, an integer picture from GetDecimal to here, to GetReal and then to
// ValueText. A change to one must keep this order.
int32_t PictureStringReference::GetInteger() const {
  if (picture_.Class() == PictureClass::kDecimal) return GetDecimal().ToInteger();
  return TruncateTolerant(GetReal());
}

Decimal PictureStringReference::GetDecimal() const {
  switch (picture_.Class()) {
    case PictureClass::kInteger: return Decimal::FromInteger(GetInteger());
    case PictureClass::kReal: return DecimalFromReal(GetReal());
    case PictureClass::kDecimal: return Decimal::FromText(ValueText());
    case PictureClass::kText: break;
  }
  return Decimal::FromText(GetText());
}

// A number picture is empty when its value is zero, whatever characters the picture shows for it.
int PictureStringReference::IsEmpty() const {
  if (picture_.Class() == PictureClass::kText) return StringReference::IsEmpty();
  return GetDecimal().IsZero() ? 1 : 0;
}

// A picture string compares by its value kind's row; one holding an integer compares
// with a string as text.
int PictureStringReference::CompareByRow(const VariableReference& other, int other_class) const {
  // The picture's class picks the row and `other_class` the column. A real picture compares as
  // real even with strings, whereas integer and decimal pictures turn to text there.
  switch (picture_.Class()) {
    case PictureClass::kReal: return CompareReals(GetReal(), other.GetReal());
    case PictureClass::kInteger:
      if (other_class == kCompareInteger) return SignOf(int64_t{GetInteger()} - other.GetInteger());
      if (other_class == kCompareReal) return CompareReals(GetReal(), other.GetReal());
      if (other_class == kCompareString) return SignOf(CompareStrings(GetText(), other.GetText()));
      // Decimals and other pictures arrive here: an integer picture holding 5 is less than the
      // decimal 5.2, since neither side is truncated.
      return CompareDecimals(GetDecimal(), other.GetDecimal());
    case PictureClass::kDecimal:
      if (other_class == kCompareReal) return CompareReals(GetReal(), other.GetReal());
      if (other_class == kCompareString) return SignOf(CompareStrings(GetText(), other.GetText()));
      return CompareDecimals(GetDecimal(), other.GetDecimal());
    case PictureClass::kText: break;
  }
  // Text pictures follow the rules of plain strings.
  return StringReference::Compare(other);
}

int PictureStringReference::Compare(const VariableReference& other) const {
  return CompareByRow(other, other.ComparisonClass());
}

int PictureStringReference::CompareInteger(int32_t value) const {
  switch (picture_.Class()) {
    case PictureClass::kInteger: return SignOf(int64_t{GetInteger()} - value);
    case PictureClass::kDecimal: return CompareDecimals(GetDecimal(), Decimal::FromInteger(value));
    // Serves real and text pictures; for the latter GetReal reads the number from the start of the
    // characters.
    default: return CompareReals(GetReal(), value);
  }
}

std::unique_ptr<VariableReference> PictureStringReference::NewReference() const {
  // The picture text goes along, since this class needs it to format and read its values.
  return SameVariable(picture_text_);
}

}  // namespace cantaro::values::varref_detail
