// Private to the variable references: the five classes behind MakeReference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "values/varref.h"
#include "values/varref_convert.h"

namespace cantaro::values::varref_detail {

inline constexpr std::string_view kTypingError = "Parameter typing error";

// The storage width in bytes of a variable of `type` with the size word `size`.
size_t StorageWidth(uint8_t type, uint32_t size);

// Integer class: 0x01-0x06.
class IntegerReference final : public VariableReference {
 public:
  explicit IntegerReference(Init init) : VariableReference(std::move(init)) {}
  void StoreInteger(int32_t value) override { Write(value); }
  void StoreReal(double value) override;
  // The source is read as a 32-bit integer whatever its class, so a fraction in a real or decimal
  // is gone before Write sees the value.
  void Assign(const VariableReference& other) override { Write(other.GetInteger()); }
  int Compare(const VariableReference& other) const override;
  // The subtraction is done in 64 bits because the 32-bit one can overflow: -2147483648 - 1 must
  // stay negative to give the right sign.
  int CompareInteger(int32_t value) const override { return SignOf(int64_t{Read()} - value); }
  void PopString() override;
  double GetReal() const override { return Read(); }
  int32_t GetInteger() const override { return static_cast<int32_t>(Read()); }
  void ClearTo(int n) override;
  std::unique_ptr<VariableReference> NewReference() const override;
  uint32_t Size() const override { return static_cast<uint32_t>(StorageBytes()); }
  int ComparisonClass() const override { return kCompareInteger; }
  int IsEmpty() const override { return Read() == 0 ? 1 : 0; }
  Decimal GetDecimal() const override { return Decimal::FromInteger(Read()); }
  // A date or time comes out as its plain number, not as a formatted date; only a picture string
  // applies formatting.
  std::string GetText() const override { return std::to_string(Read()); }
  void StoreDecimal(const Decimal& value) override { Write(value.ToInteger()); }
  void StoreText(std::string_view text) override;

 protected:
  // Depends only on the type and size word, which Release leaves alone, so the base class can
  // still size its scratch block and serialise the variable afterwards.
  size_t StorageBytes() const override { return StorageWidth(Type(), SizeField()); }

 private:
  // Returns 64 bits so that callers can subtract and compare without overflow. GetInteger narrows
  // the result to 32 bits.
  int64_t Read() const;
  void Write(int64_t value);
};

// Real class: 0x08, 0x09, 0x0D, 0x0E.
class RealReference final : public VariableReference {
 public:
  explicit RealReference(Init init) : VariableReference(std::move(init)) {}
  // Every int32_t has an exact double, so nothing is rounded before Write; a variable of a 4-byte
  // type may still hold less precision.
  void StoreInteger(int32_t value) override { Write(value); }
  void StoreReal(double value) override { Write(value); }
  // The value passes through a double, so a decimal source with more significant digits than a
  // double holds (about 15 to 17) is rounded here.
  void Assign(const VariableReference& other) override { Write(other.GetReal()); }
  int Compare(const VariableReference& other) const override;
  int CompareInteger(int32_t value) const override;
  void PopString() override;
  double GetReal() const override { return Read(); }
  int32_t GetInteger() const override;
  void ClearTo(int n) override;
  std::unique_ptr<VariableReference> NewReference() const override;
  uint32_t Size() const override { return static_cast<uint32_t>(StorageBytes()); }
  int ComparisonClass() const override { return kCompareReal; }
  // This is an exact test, unlike the tolerant comparison in CompareReals: negative zero counts as
  // empty, but a tiny value such as 1e-20 does not.
  int IsEmpty() const override { return Read() == 0.0 ? 1 : 0; }
  Decimal GetDecimal() const override;
  std::string GetText() const override;
  void StoreDecimal(const Decimal& value) override { Write(value.ToDouble()); }
  void StoreText(std::string_view text) override;

 protected:
  size_t StorageBytes() const override { return StorageWidth(Type(), SizeField()); }

 private:
  double Read() const;
  void Write(double value);
};

// Decimal class: 0x0A, 0x0B packed decimals and 0x07 (unsigned 32-bit).
class DecimalReference final : public VariableReference {
 public:
  explicit DecimalReference(Init init) : VariableReference(std::move(init)) {}
  void StoreInteger(int32_t value) override { StoreDecimal(Decimal::FromInteger(value)); }
  void StoreReal(double value) override;
  // Goes from decimal to decimal without a double in between, so a decimal source keeps its digits
  // up to StoreDecimal, which has to fit them to this field.
  void Assign(const VariableReference& other) override { StoreDecimal(other.GetDecimal()); }
  int Compare(const VariableReference& other) const override;
  int CompareInteger(int32_t value) const override;
  void PopString() override;
  double GetReal() const override { return GetDecimal().ToDouble(); }
  int32_t GetInteger() const override { return GetDecimal().ToInteger(); }
  void ClearTo(int n) override;
  std::unique_ptr<VariableReference> NewReference() const override;
  // SizeField() cannot be used here, because for packed decimals it also carries the places: a
  // word of 0x0204 means 4 bytes, not 516.
  uint32_t Size() const override { return static_cast<uint32_t>(StorageBytes()); }
  int ComparisonClass() const override { return kCompareDecimal; }
  // Tests the decoded value and not the raw bytes, since a packed field also contains a sign
  // half-byte.
  int IsEmpty() const override { return GetDecimal().IsZero() ? 1 : 0; }
  Decimal GetDecimal() const override;
  std::string GetText() const override { return GetDecimal().ToText(); }
  void StoreDecimal(const Decimal& value) override;
  void StoreText(std::string_view text) override;

  // The digits a packed field holds and its decimal places.
  int Digits() const;
  int Places() const;

 protected:
  size_t StorageBytes() const override { return StorageWidth(Type(), SizeField()); }

 private:
  // A 4-byte field has 8 half-bytes, one of them for the sign, which leaves 7 digits. The sign is
  // passed separately and must not be part of the digits string.
  void WriteDigits(bool negative, const std::string& digits);  // Digits() digits
};

// String class: 0x12 fixed, 0x13 NUL-terminated, 0x14 length-prefixed, 0x1F bytes.
class StringReference : public VariableReference {
 public:
  explicit StringReference(Init init) : VariableReference(std::move(init)) {}
  void StoreInteger(int32_t value) override { StoreText(std::to_string(value)); }
  void StoreReal(double value) override;
  // Takes the other variable's text, so a picture string is copied with its formatting, while a
  // number arrives as its decimal text.
  void Assign(const VariableReference& other) override { StoreText(other.GetText()); }
  int Compare(const VariableReference& other) const override;
  int CompareInteger(int32_t value) const override;
  void PopString() override;
  double GetReal() const override;
  int32_t GetInteger() const override;
  void ClearTo(int n) override;
  std::unique_ptr<VariableReference> NewReference() const override;
  // Replaces the base version, which raises fatal error 8 for every call. Picture strings inherit
  // this one.
  std::unique_ptr<VariableReference> Slice(uint32_t first, uint32_t last) const override;
  // The declared size, not the length of the current text. For strings the size word carries no
  // decimal places, so it can be returned as it is.
  uint32_t Size() const override { return SizeField(); }
  int ComparisonClass() const override { return kCompareString; }
  int IsEmpty() const override;
  // Conversion starts from GetText(), so the differences between the four storage forms stay
  // inside that one method.
  Decimal GetDecimal() const override { return Decimal::FromText(GetText()); }
  std::string GetText() const override;
  void StoreDecimal(const Decimal& value) override { StoreText(value.ToText()); }
  void StoreText(std::string_view text) override;

 protected:
  size_t StorageBytes() const override { return StorageWidth(Type(), SizeField()); }
};

// Picture string: a fixed string holding a value formatted through its picture.
class PictureStringReference final : public StringReference {
 public:
  // Both forms of the picture are kept: the compiled one for converting values, the text because
  // SameVariable takes a picture as text. The text is copied into a std::string, so the caller's
  // view need not outlive the constructor.
  PictureStringReference(Init init, const Picture& picture, std::string_view picture_text)
      : StringReference(std::move(init)), picture_(picture), picture_text_(picture_text) {}
  void StoreInteger(int32_t value) override;
  void StoreReal(double value) override;
  // The inherited Assign would copy the source's text as it stands; this class has to store a
  // value of its picture's kind instead.
  void Assign(const VariableReference& other) override;
  int Compare(const VariableReference& other) const override;
  int CompareInteger(int32_t value) const override;
  // The numeric getters are overridden because the stored characters carry the picture's
  // formatting. GetText is not overridden, so it still returns them formatted; ValueText() gives
  // the text with the picture undone.
  double GetReal() const override;
  int32_t GetInteger() const override;
  std::unique_ptr<VariableReference> NewReference() const override;
  int ComparisonClass() const override { return kComparePicture; }
  int IsEmpty() const override;
  Decimal GetDecimal() const override;
  void StoreDecimal(const Decimal& value) override;
  void StoreText(std::string_view text) override;
  // Returns the reference's own member, so the result must not be used after this object is
  // destroyed.
  const Picture& GetPicture() const override { return picture_; }

 private:
  // The text read back through the picture.
  std::string ValueText() const { return DeformatText(GetText(), picture_); }
  // The comparison row of the value kind against another comparison class.
  int CompareByRow(const VariableReference& other, int other_class) const;
  void StoreFormatted(const std::string& text);

  Picture picture_;
  std::string picture_text_;
};

}  // namespace cantaro::values::varref_detail
