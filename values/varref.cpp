// The operations every class shares, and making references.
#include "values/varref.h"

#include <cstring>
#include <vector>

#include "values/decimal.h"
#include "values/fatal.h"
#include "values/string_stack.h"
#include "values/varref_classes.h"

namespace cantaro::values {

using varref_detail::kTypingError;
using varref_detail::StorageWidth;

void VectorSink::Write(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

bool SpanSource::Read(std::span<uint8_t> bytes) {
  // The request is compared with Remaining() rather than added to position_, so a huge size cannot
  // overflow the sum.
  if (bytes.size() > Remaining()) return false;
  std::memcpy(bytes.data(), bytes_.data() + position_, bytes.size());
  position_ += bytes.size();
  return true;
}

uint32_t PackedDecimalSize(int digits, int places) {
  // One half-byte is kept for the sign, so 7 digits need 7 / 2 + 1 = 4 bytes, and 6 digits need 4
  // as well. With 2 places the word becomes 4 | (2 << 8) = 0x0204.
  const int bytes = digits / 2 + 1;
  return static_cast<uint32_t>((bytes & 0xFF) | ((places & 0xFF) << 8));
}

// Members are initialised in declaration order, flags_ before owned_, so init.owned is still set
// when flags_ tests it. Declaring owned_ first would lose the flag.
VariableReference::VariableReference(Init init)
    : address_(init.address),
      type_(init.type),
      flags_(init.owned ? kReferenceOwnsMemory : 0),
      size_(init.size),
      owned_(std::move(init.owned)) {}

VariableReference::~VariableReference() = default;

void VariableReference::WriteTo(ByteSink& sink) const {
  const uint8_t type = type_;
  sink.Write(std::span<const uint8_t>(&type, 1));
  sink.Write(std::span<const uint8_t>(address_, StorageBytes()));
}

void VariableReference::ReadFrom(ByteSource& source) {
  uint8_t type = 0;
  if (!source.Read(std::span<uint8_t>(&type, 1))) return;
  if (type != type_) {
    RaiseFatal(11, kTypingError);
    return;
  }
  // No size follows the type byte, so the writer must have had the same storage width. If this
  // second read fails, the type byte has already been consumed.
  std::vector<uint8_t> bytes(StorageBytes());
  if (!source.Read(bytes)) return;
  std::memcpy(address_, bytes.data(), bytes.size());
}

// The tagged form: a type byte, a size byte (the value's bytes; for a packed decimal a
// third header byte gives its decimal places), then the value. It is read into a
// temporary variable of that type and assigned, so it converts like any store.
void VariableReference::ReadTagged(ByteSource& source) {
  uint8_t header[2] = {};
  if (!source.Read(header)) return;
  uint32_t size = header[1];
  if (header[0] == value_type::kDecimal || header[0] == value_type::kPDecimal) {
    uint8_t places = 0;
    if (!source.Read(std::span<uint8_t>(&places, 1))) return;
    if (size == 0) return;
    // Builds the same word as PackedDecimalSize: 4 bytes and 2 places give 0x0204.
    size |= static_cast<uint32_t>(places) << 8;
  }
  // An unlisted type stops here quietly; passing an unknown one to MakeOwnedReference would raise
  // the fatal error 501.
  switch (header[0]) {
    case value_type::kByte:
    case value_type::kShort:
    case value_type::kUShort:
    case value_type::kDate:
    case value_type::kTime:
    case value_type::kLong:
    case value_type::kULong:
    case value_type::kSReal:
    case value_type::kReal:
    case value_type::kDecimal:
    case value_type::kPDecimal:
    case value_type::kBfloat4:
    case value_type::kBfloat8:
    case value_type::kString:
    case value_type::kCString:
    case value_type::kPString:
    case value_type::kByteSized: break;
    default: return;
  }
  auto temporary = MakeOwnedReference(header[0], size);
  std::vector<uint8_t> bytes(StorageWidth(header[0], size));
  if (!source.Read(bytes)) return;
  std::memcpy(temporary->Bytes(), bytes.data(), bytes.size());
  // Assign is virtual, so the receiver's class picks the conversion: a kLong 42 read into a plain
  // string variable is stored as the text "42".
  Assign(*temporary);
}

void VariableReference::PushString() const { PushCopy(GetText()); }

void VariableReference::PopDecimal() { StoreDecimal(values::PopDecimal()); }

void VariableReference::PushDecimal() const { values::PushDecimal(GetDecimal()); }

void VariableReference::Release() {
  owned_.reset();
  released_ = true;
  flags_ &= static_cast<uint8_t>(~kReferenceOwnsMemory);
  // Later operations act on an empty value of the same size instead of stale memory.
  const size_t bytes = StorageBytes() + 1;
  scratch_ = std::make_unique<uint8_t[]>(bytes);
  // address_ must move to the scratch block before ClearTo(0). Otherwise a non-owning reference
  // would clear the application's variable, and an owning one would write to memory just freed.
  address_ = scratch_.get();
  ClearTo(0);
}

std::unique_ptr<VariableReference> VariableReference::Slice(uint32_t, uint32_t) const {
  RaiseFatal(8, kTypingError);
  return MakeOwnedReference(value_type::kString, 0);
}

std::unique_ptr<VariableReference> VariableReference::SameVariable(std::string_view picture) const {
  // After Release, address_ points into scratch_, which is freed with this reference. A second
  // handle to it could dangle, so the caller gets a new variable of its own.
  if (released_) return MakeOwnedReference(type_, size_, picture);
  return MakeReference(address_, type_, size_, picture);
}

void VariableReference::Unsupported() const { RaiseFatal(6, kTypingError); }

const Picture& VariableReference::GetPicture() const {
  static const Picture kNone;
  return kNone;
}

}  // namespace cantaro::values
