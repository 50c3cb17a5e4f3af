// Variable references: typed handles on application variables.
//
// Run-time operations that read or write a variable whose type they do not know at
// compile time (a control's bound variable, a name bound for expressions, a field seen by
// a view, a property value) work through a VariableReference. It knows the variable's
// address, value type and size and offers one fixed set of operations for every type; all
// conversions between integers, reals, exact decimals, dates, times and strings happen
// inside them, so this is the program's single definition of how a value changes type
// when it is stored, read or compared.
//
// Classes (the slot table is the same for all; they differ only in what they do):
//   integer         0x01 (1 byte), 0x02 (2), 0x03 (2), 0x04 date (4), 0x05 time (4), 0x06 (4)
//   real            0x09 (8), 0x08 (4), 0x0D (4), 0x0E (8)
//   decimal         0x0A, 0x0B (packed, digits and places), 0x07 (4, unsigned 32-bit)
//   string          0x12 fixed, 0x13 NUL-terminated, 0x14 length-prefixed, 0x1F
//   picture string  a fixed string declared with a picture: its value kind follows the
//                   picture's class (integer for dates and times, real for scientific,
//                   decimal for numeric and pattern pictures, text otherwise)
// A group (0x16) is referenced as a fixed string of its size.
//
// Misuse is fatal, as the run-time's contract says: an unknown type byte (501 "String
// Stack Error"), a slice outside the string or of a non-string (8), operation 20 (6), and a
// stored type that does not match on ReadFrom (11), each with "Parameter typing error".
// When RaiseFatal returns (during shutdown) the operation does nothing harmful: a bad
// slice gives a reference to nothing, a bad type a reference to an empty string.
//
// References are used by the thread holding the run lock (the string and decimal stacks
// they use are process-wide and unlocked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "values/decimal.h"
#include "values/picture.h"

namespace cantaro::values {

// Value type codes (record field types).
namespace value_type {
inline constexpr uint8_t kByte = 0x01;       // unsigned 8-bit
inline constexpr uint8_t kShort = 0x02;      // signed 16-bit
inline constexpr uint8_t kUShort = 0x03;     // unsigned 16-bit
inline constexpr uint8_t kDate = 0x04;       // packed date, read as a day number
inline constexpr uint8_t kTime = 0x05;       // packed time, read as a time value
inline constexpr uint8_t kLong = 0x06;       // signed 32-bit
inline constexpr uint8_t kULong = 0x07;      // unsigned 32-bit (decimal class)
inline constexpr uint8_t kSReal = 0x08;      // IEEE single
inline constexpr uint8_t kReal = 0x09;       // IEEE double
inline constexpr uint8_t kDecimal = 0x0A;    // packed decimal, sign in the first half-byte
inline constexpr uint8_t kPDecimal = 0x0B;   // packed decimal, sign in the last half-byte
inline constexpr uint8_t kBfloat4 = 0x0D;    // 4-byte binary real (real_format.h)
inline constexpr uint8_t kBfloat8 = 0x0E;    // 8-byte binary real
inline constexpr uint8_t kString = 0x12;     // fixed, blank-padded
inline constexpr uint8_t kCString = 0x13;    // NUL-terminated
inline constexpr uint8_t kPString = 0x14;    // length byte, then the characters
inline constexpr uint8_t kGroup = 0x16;      // referenced as a fixed string
inline constexpr uint8_t kByteSized = 0x1F;  // raw bytes of a declared size
}  // namespace value_type

// Comparison classes.
inline constexpr int kCompareInteger = 6;
inline constexpr int kCompareReal = 9;
inline constexpr int kCompareDecimal = 10;
inline constexpr int kCompareString = 18;
inline constexpr int kComparePicture = 29;

inline constexpr uint8_t kReferenceOwnsMemory = 0x01;

// Bytes handed out by WriteTo.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::span<const uint8_t> bytes) = 0;
};

// Bytes taken in by ReadFrom / ReadTagged. Read fills `bytes` and returns true, or returns
// false (and leaves the source where it was) when fewer bytes remain.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  [[nodiscard]] virtual bool Read(std::span<uint8_t> bytes) = 0;
};

// A sink appending to a vector, and a source reading a span from its start.
class VectorSink final : public ByteSink {
 public:
  void Write(std::span<const uint8_t> bytes) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] bool Read(std::span<uint8_t> bytes) override;
  size_t Remaining() const { return bytes_.size() - position_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// The size word of a packed decimal (0x0A, 0x0B): bytes in the low 8 bits (digits / 2 + 1)
// and decimal places in the next 8.
uint32_t PackedDecimalSize(int digits, int places);

// A typed handle on one variable. The operations are listed in the order of their slots.
// A reference does not own the variable's memory unless it was made by
// MakeOwnedReference (flag kReferenceOwnsMemory); the variable must outlive the
// reference otherwise.
class VariableReference {
 public:
  // What every class is made from: the variable, its type and size word, and the memory
  // when the reference owns it (`address` then points into it).
  struct Init {
    uint8_t* address = nullptr;
    uint8_t type = 0;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> owned;
  };

  virtual ~VariableReference();
  VariableReference(const VariableReference&) = delete;
  VariableReference& operator=(const VariableReference&) = delete;

  uint8_t Type() const { return type_; }
  uint8_t Flags() const { return flags_; }
  // Strings: the declared size; decimals: bytes | places << 8; others their byte width.
  uint32_t SizeField() const { return size_; }

  // 0, 1: store an integer / a real, converted to the variable's type.
  virtual void StoreInteger(int32_t value) = 0;
  virtual void StoreReal(double value) = 0;
  // 2: store the other variable's value (by this variable's class).
  virtual void Assign(const VariableReference& other) = 0;
  // 3: sign of (this - other): -1, 0 or 1, by the comparison table (this class's row,
  // the other's comparison class).
  virtual int Compare(const VariableReference& other) const = 0;
  // 4: sign of (this - value).
  virtual int CompareInteger(int32_t value) const = 0;
  // 5: the type byte, then the variable's bytes.
  void WriteTo(ByteSink& sink) const;
  // 6: the type byte and the variable's bytes from `source`. A type byte that differs is
  // the fatal error 11; a source that runs short leaves the variable unchanged.
  void ReadFrom(ByteSource& source);
  // 7: a value preceded by a 2-byte header (type byte, size byte: the value's byte count),
  // stored into this variable with conversion. An unknown type or a short source leaves
  // the variable unchanged.
  void ReadTagged(ByteSource& source);
  // 8: pops the string stack's top and stores it.
  virtual void PopString() = 0;
  // 9: pushes the value as a string (a self-contained copy).
  void PushString() const;
  // 10: pops the decimal stack's top and stores it.
  void PopDecimal();
  // 11: pushes the value onto the decimal stack.
  void PushDecimal() const;
  // 12, 13: the value as a double / as a 32-bit integer.
  virtual double GetReal() const = 0;
  virtual int32_t GetInteger() const = 0;
  // 14: frees owned memory; the reference then refers to nothing (Address() is null and
  // the operations act on an empty value).
  void Release();
  // 15: CLEAR: n = 0 the empty value, n < 0 the lowest, n > 0 the highest (by type).
  virtual void ClearTo(int n) = 0;
  // 16: the variable's address (null after Release).
  void* Address() const { return released_ ? nullptr : address_; }
  // 17: a new reference of the same class to the same variable (never owning).
  virtual std::unique_ptr<VariableReference> NewReference() const = 0;
  // 18: Slice(i, i).
  std::unique_ptr<VariableReference> CharacterAt(uint32_t i) const { return Slice(i, i); }
  // 19: strings: a fixed-string reference to characters first..last (1-based, inclusive).
  // first 0, first > last or last beyond the string: fatal 8; any slice of another
  // class: fatal 8.
  virtual std::unique_ptr<VariableReference> Slice(uint32_t first, uint32_t last) const;
  // 20: not supported by any class: fatal 6.
  void Unsupported() const;
  // 21: answers 0.
  int32_t Reserved() const { return 0; }
  // 22: the size in bytes (strings their declared size, 0x07 4, packed decimals their bytes).
  virtual uint32_t Size() const = 0;
  // 23: 6, 9, 10, 18 or 29.
  virtual int ComparisonClass() const = 0;
  // 24, 25: 1 when the value is zero (numbers) or blank (strings), else 0.
  virtual int IsEmpty() const = 0;

  // Helpers the slots are built on, also for callers that want a value without a stack:
  // the value as an exact decimal (what PushDecimal pushes), as text (what PushString
  // pushes), and stores of a decimal or a text.
  virtual Decimal GetDecimal() const = 0;
  virtual std::string GetText() const = 0;
  virtual void StoreDecimal(const Decimal& value) = 0;
  virtual void StoreText(std::string_view text) = 0;
  // The picture of a picture string (invalid for every other class).
  virtual const Picture& GetPicture() const;

 protected:
  explicit VariableReference(Init init);
  // The variable's bytes (an internal zero buffer after Release).
  uint8_t* Bytes() const { return address_; }
  // The bytes WriteTo hands out and ReadFrom takes (the storage width).
  virtual size_t StorageBytes() const = 0;
  // A new, non-owning reference to the same variable (after Release, to a new empty one).
  std::unique_ptr<VariableReference> SameVariable(std::string_view picture = {}) const;

 private:
  uint8_t* address_;
  uint8_t type_;
  uint8_t flags_;
  uint32_t size_;
  bool released_ = false;
  std::unique_ptr<uint8_t[]> owned_;    // the variable, when the reference owns it
  std::unique_ptr<uint8_t[]> scratch_;  // the empty value acted on after Release
};

// A reference to the variable at `address` of value type `type`. `size`: strings their
// declared size in bytes; packed decimals PackedDecimalSize(digits, places); ignored for
// types of fixed width. `picture` non-empty makes a fixed string (0x12) a picture string
// (a picture text that does not compile leaves it a plain fixed string). A type byte
// outside the list is the fatal error 501 "String Stack Error"; when that returns, the
// result refers to an empty fixed string.
std::unique_ptr<VariableReference> MakeReference(void* address, uint8_t type, uint32_t size,
                                                 std::string_view picture = {});

// The same for a new variable that the reference owns (zeroed, then cleared to its empty
// value) and frees on Release or destruction.
std::unique_ptr<VariableReference> MakeOwnedReference(uint8_t type, uint32_t size,
                                                      std::string_view picture = {});

}  // namespace cantaro::values
