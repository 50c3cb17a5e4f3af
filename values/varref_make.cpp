// Making references: the class of each value type.
#include <cstring>

#include "values/fatal.h"
#include "values/string_stack.h"
#include "values/varref.h"
#include "values/varref_classes.h"

namespace cantaro::values {

namespace varref_detail {

// Only packed decimals and strings take their width from `size`; the fixed types ignore it. A type
// without a case also gets `size` back, so a result here does not mean that Make knows the type.
size_t StorageWidth(uint8_t type, uint32_t size) {
  switch (type) {
    case value_type::kByte: return 1;
    case value_type::kShort:
    case value_type::kUShort: return 2;
    case value_type::kDate:
    case value_type::kTime:
    case value_type::kLong:
    case value_type::kULong:
    case value_type::kSReal:
    case value_type::kBfloat4: return 4;
    case value_type::kReal:
    case value_type::kBfloat8: return 8;
    case value_type::kDecimal:
    // The low byte of a packed decimal's size word counts its bytes, and the next byte holds its
    // places: 0x0205 is 5 bytes wide with 2 places. A count of 0 is taken as 1, as in
    // SaneDecimalSize.
    case value_type::kPDecimal: return (size & 0xFF) == 0 ? 1 : (size & 0xFF);
    default: return size;  // strings
  }
}

}  // namespace varref_detail

namespace {

using varref_detail::DecimalReference;
using varref_detail::IntegerReference;
using varref_detail::PictureStringReference;
using varref_detail::RealReference;
using varref_detail::StringReference;

// A packed decimal's size word with its places cut to the digits it holds, and at least
// one byte.
uint32_t SaneDecimalSize(uint32_t size) {
  uint32_t bytes = size & 0xFF;
  if (bytes == 0) bytes = 1;
  const uint32_t digits = 2 * bytes - 1;
  uint32_t places = (size >> 8) & 0xFF;
  // Size 0x0903 has 3 bytes and so 5 digits; its 9 places become 5 and the result is 0x0503. With
  // more places than digits, DecimalReference::GetDecimal would never reach the position where it
  // puts the point.
  if (places > digits) places = digits;
  return bytes | (places << 8);
}

// Gives null for a type without a class, and both callers then raise 501 and fall back to an empty
// string. A null `owned` means that the memory behind `address` belongs to someone else.
std::unique_ptr<VariableReference> Make(uint8_t* address, uint8_t type, uint32_t size,
                                        std::string_view picture_text,
                                        std::unique_ptr<uint8_t[]> owned) {
  using Init = VariableReference::Init;
  switch (type) {
    case value_type::kByte:
    case value_type::kShort:
    case value_type::kUShort:
    case value_type::kDate:
    case value_type::kTime:
    case value_type::kLong:
      return std::make_unique<IntegerReference>(Init{address, type, 0, std::move(owned)});
    case value_type::kSReal:
    case value_type::kReal:
    case value_type::kBfloat4:
    case value_type::kBfloat8:
      return std::make_unique<RealReference>(Init{address, type, 0, std::move(owned)});
    case value_type::kULong:
      return std::make_unique<DecimalReference>(Init{address, type, 4, std::move(owned)});
    case value_type::kDecimal:
    case value_type::kPDecimal:
      return std::make_unique<DecimalReference>(
          Init{address, type, SaneDecimalSize(size), std::move(owned)});
    case value_type::kGroup:
    case value_type::kString:
      // An empty or invalid picture is no error here: the variable becomes a plain string. Either
      // way a group is held as kString.
      if (!picture_text.empty()) {
        const Picture picture = CompilePicture(picture_text);
        if (picture.IsValid()) {
          return std::make_unique<PictureStringReference>(
              Init{address, value_type::kString, size, std::move(owned)}, picture, picture_text);
        }
      }
      return std::make_unique<StringReference>(
          Init{address, value_type::kString, size, std::move(owned)});
    case value_type::kCString:
    case value_type::kPString:
    case value_type::kByteSized:
      return std::make_unique<StringReference>(Init{address, type, size, std::move(owned)});
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<VariableReference> MakeReference(void* address, uint8_t type, uint32_t size,
                                                 std::string_view picture) {
  // Nothing is passed as owned memory, so the memory at `address` must outlive the reference.
  auto reference = Make(static_cast<uint8_t*>(address), type, size, picture, nullptr);
  if (reference) return reference;
  RaiseFatal(501, kStringStackError);
  return MakeOwnedReference(value_type::kString, 0);
}

std::unique_ptr<VariableReference> MakeOwnedReference(uint8_t type, uint32_t size,
                                                      std::string_view picture) {
  if (type == value_type::kDecimal || type == value_type::kPDecimal) size = SaneDecimalSize(size);
  // One spare byte, so that a string of size 0 still has memory behind its address.
  const size_t bytes = varref_detail::StorageWidth(type, size) + 1;
  auto memory = std::make_unique<uint8_t[]>(bytes);
  // The address is taken before the move, which empties `memory` but leaves the block where it is.
  uint8_t* address = memory.get();
  auto reference = Make(address, type, size, picture, std::move(memory));
  if (!reference) {
    RaiseFatal(501, kStringStackError);
    // The first block went to Make and was freed there when no class matched, so the fallback
    // needs memory of its own.
    auto empty = std::make_unique<uint8_t[]>(1);
    uint8_t* empty_address = empty.get();
    reference = Make(empty_address, value_type::kString, 0, {}, std::move(empty));
  }
  // Zeroed memory is not yet the cleared value of some types: a kString needs blanks and a
  // kPDecimal its sign half-byte 0xF.
  reference->ClearTo(0);
  return reference;
}

}  // namespace cantaro::values
