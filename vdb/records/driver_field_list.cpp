/*
 * Converts between the packed byte description of a record's fields and a list of entries.
 * ParseFieldList checks the 14-byte leading group, then walks the entries once, working out each
 * one's offset in the record and its enclosing group. FieldListBuilder goes the other way: it
 * appends entries to a body, EndGroup fills in the counts and lengths that BeginGroup left open,
 * and Finish puts the leading group in front. Both sides must keep the same order of parts within
 * an entry, because nothing but the flags byte tells which parts are present.
 */
#include "vdb/records/driver_field_list.h"

#include <cstring>

namespace cantaro::vdb {
namespace {

// Little-endian and read byte by byte, so `p` needs no alignment; the caller must have checked
// that four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The search stops at the end of the span, so a text without its closing zero gives nullopt and
// leaves `pos` unmoved. On success `pos` is just past the zero.
std::optional<std::string> ReadText(std::span<const uint8_t> bytes, size_t& pos) {
  const void* end = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
  if (end == nullptr) return std::nullopt;
  size_t len = static_cast<const uint8_t*>(end) - (bytes.data() + pos);
  std::string text(reinterpret_cast<const char*>(bytes.data() + pos), len);
  pos += len + 1;
  return text;
}

bool IsStringType(uint8_t type) {
  return type >= field_type::kString && type <= field_type::kString15;
}

}  // namespace

// The first byte holds the sign in bit 7, the number of further bytes in bits 5 and 6 and the top
// five bits of the magnitude; the rest follows high byte first. 300 needs one further byte and
// becomes 0x21 0x2C. The magnitude must be below 2^29 to fit.
void AppendCompact(std::vector<uint8_t>& out, int64_t value) {
  uint8_t sign = value < 0 ? 0x80 : 0;
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  int extra = 0;
  while (extra < 3 && magnitude >= (uint64_t{32} << (8 * extra))) ++extra;
  out.push_back(static_cast<uint8_t>(sign | (extra << 5) | ((magnitude >> (8 * extra)) & 0x1F)));
  for (int i = extra - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(magnitude >> (8 * i)));
}

std::optional<int64_t> ReadCompact(std::span<const uint8_t> bytes, size_t& pos) {
  if (pos >= bytes.size()) return std::nullopt;
  uint8_t b = bytes[pos++];
  int extra = (b >> 5) & 3;
  // Checked once before the loop, so the loop cannot run past the end. For 0x21 0x2C one byte must
  // remain, and (1 << 8) | 0x2C gives back 300.
  if (bytes.size() - pos < static_cast<size_t>(extra)) return std::nullopt;
  int64_t magnitude = b & 0x1F;
  for (int i = 0; i < extra; ++i) magnitude = (magnitude << 8) | bytes[pos++];
  return (b & 0x80) ? -magnitude : magnitude;
}

// 0 stands for a type that has no fixed size here; such an entry takes no room in the record
// unless the parser reads a size for it.
uint32_t FixedTypeSize(uint8_t type) {
  switch (type) {
    case field_type::kByte: return 1;
    case field_type::kShort:
    case field_type::kUShort: return 2;
    case field_type::kDate:
    case field_type::kTime:
    case field_type::kLong:
    case field_type::kULong:
    case field_type::kSReal:
    case field_type::kBfloat4: return 4;
    case field_type::kReal:
    case field_type::kBfloat8: return 8;
    default: return 0;
  }
}

FieldListError ParseFieldList(const uint8_t* data, size_t max_bytes, FieldList* out) {
  *out = FieldList{};
  // 14 bytes are the leading group's type, flags and three 32-bit numbers, which are read below
  // without further checks.
  if (data == nullptr || max_bytes < 14) return FieldListError::kMalformed;
  if (data[0] != field_type::kGroup) return FieldListError::kNoLeadingGroup;
  out->record_size = ReadU32(data + 2);
  out->declared_count = ReadU32(data + 6);
  out->declared_length = ReadU32(data + 10);
  if (out->declared_length < 14 || out->declared_length > max_bytes)
    return FieldListError::kMalformed;
  // From here on the declared length, which includes the 14 header bytes, is the bound, not
  // max_bytes.
  std::span<const uint8_t> bytes(data, out->declared_length);
  size_t pos = 14;
  uint32_t offset = 0;
  // Open nested groups: (entry index, end byte of its description, end offset in record).
  struct Open {
    int index;
    size_t end;
    uint32_t record_end;
  };
  std::vector<Open> open;
  while (pos < bytes.size()) {
    // Several groups can end at the same byte, hence the loop; the outermost one closed sets the
    // offset last. The offset moves to the group's declared end whatever its members added up to:
    // after a single 20-byte group at offset 8 it is 28.
    while (!open.empty() && pos >= open.back().end) {
      offset = open.back().record_end;
      open.pop_back();
    }
    size_t start = pos;
    if (bytes.size() - pos < 2) return FieldListError::kMalformed;
    FieldListEntry e;
    e.type = bytes[pos++];
    e.flags = bytes[pos++];
    e.parent_group = open.empty() ? -1 : open.back().index;
    if (IsStringType(e.type)) {
      auto size = ReadCompact(bytes, pos);
      if (!size || *size < 0 || *size > 0x7FFFFFFF) return FieldListError::kMalformed;
      e.size = static_cast<uint32_t>(*size);
      if (e.flags & field_flag::kPicture) {
        e.picture = ReadText(bytes, pos);
        if (!e.picture) return FieldListError::kMalformed;
      }
    } else if (e.type == field_type::kDecimal || e.type == field_type::kPDecimal) {
      if (bytes.size() - pos < 2) return FieldListError::kMalformed;
      e.digits = bytes[pos++];
      e.places = bytes[pos++];
      // Two digits to a byte plus a half byte for the sign: 7 digits take 4 bytes, 8 digits take
      // 5.
      e.size = e.digits / 2u + 1u;
    } else if (e.type == field_type::kByteSized) {
      if (pos >= bytes.size()) return FieldListError::kMalformed;
      e.size = bytes[pos++];
    } else if (e.type == field_type::kGroup) {
      if (bytes.size() - pos < 12) return FieldListError::kMalformed;
      e.size = ReadU32(bytes.data() + pos);
      e.group_entries = ReadU32(bytes.data() + pos + 4);
      e.group_length = ReadU32(bytes.data() + pos + 8);
      pos += 12;
    } else {
      e.size = FixedTypeSize(e.type);
    }
    // The optional parts come in a fixed order: name, second text, compact number, dimensions.
    // Testing the flags in another order would misread the bytes.
    if (e.flags & field_flag::kName) {
      e.name = ReadText(bytes, pos);
      if (!e.name) return FieldListError::kMalformed;
    }
    if (e.flags & field_flag::kSecondText) {
      e.second_text = ReadText(bytes, pos);
      if (!e.second_text) return FieldListError::kMalformed;
    }
    if (e.flags & field_flag::kCompact) {
      e.compact_extra = ReadCompact(bytes, pos);
      if (!e.compact_extra) return FieldListError::kMalformed;
    }
    if (e.flags & field_flag::kDimensions) {
      if (pos >= bytes.size()) return FieldListError::kMalformed;
      int n = bytes[pos++];
      uint64_t count = 1;
      for (int i = 0; i < n; ++i) {
        auto dim = ReadCompact(bytes, pos);
        if (!dim || *dim < 0) return FieldListError::kMalformed;
        count *= static_cast<uint64_t>(*dim);
        // Testing after each factor keeps the product far from overflowing 64 bits. Dimensions 3
        // and 4 give 12 elements; a dimension of 0 gives none.
        if (count > 0xFFFFFF) return FieldListError::kMalformed;
      }
      e.element_count = static_cast<uint32_t>(count);
    }
    if (uint64_t{e.size} * e.element_count > 0x7FFFFFFF) return FieldListError::kMalformed;
    e.offset = offset;
    int index = static_cast<int>(out->entries.size());
    if (e.type == field_type::kGroup) {
      // The group's length counts from its type byte, so it must cover at least what was just read
      // and end within the list.
      if (e.group_length < pos - start || start + e.group_length > bytes.size())
        return FieldListError::kMalformed;
      // The offset is not advanced for a group, so its first member starts where the group does.
      open.push_back({index, start + e.group_length, offset + e.TotalSize()});
    } else {
      offset += e.TotalSize();
    }
    out->entries.push_back(std::move(e));
  }
  return FieldListError::kNone;
}

// The size is written only for strings and kByteSized, and a picture only for strings; for other
// types the parser takes the size from the type.
FieldListBuilder& FieldListBuilder::Add(uint8_t type, const std::string& name, uint32_t size,
                                        const std::optional<std::string>& picture,
                                        uint32_t element_count) {
  uint8_t flags = field_flag::kName;
  if (picture && IsStringType(type)) flags |= field_flag::kPicture;
  if (element_count > 1) flags |= field_flag::kDimensions;
  body_.push_back(type);
  body_.push_back(flags);
  if (IsStringType(type)) {
    AppendCompact(body_, size);
    if (flags & field_flag::kPicture) {
      body_.insert(body_.end(), picture->begin(), picture->end());
      body_.push_back(0);
    }
  } else if (type == field_type::kByteSized) {
    body_.push_back(static_cast<uint8_t>(size));
  }
  body_.insert(body_.end(), name.begin(), name.end());
  body_.push_back(0);
  if (flags & field_flag::kDimensions) {
    // One dimension is written, holding the total number of elements.
    body_.push_back(1);
    AppendCompact(body_, element_count);
  }
  ++count_;
  return *this;
}

// `type` must be one of the two decimal types, since the parser expects the digits and places
// bytes only there and derives the size from the digits.
FieldListBuilder& FieldListBuilder::AddDecimal(uint8_t type, const std::string& name,
                                               uint8_t digits, uint8_t places,
                                               uint32_t element_count) {
  uint8_t flags = field_flag::kName | (element_count > 1 ? field_flag::kDimensions : 0);
  body_.push_back(type);
  body_.push_back(flags);
  body_.push_back(digits);
  body_.push_back(places);
  body_.insert(body_.end(), name.begin(), name.end());
  body_.push_back(0);
  if (flags & field_flag::kDimensions) {
    body_.push_back(1);
    AppendCompact(body_, element_count);
  }
  ++count_;
  return *this;
}

FieldListBuilder& FieldListBuilder::BeginGroup(const std::string& name, uint32_t size) {
  // The saved count already includes the group itself, so that EndGroup counts only what lies
  // inside it.
  open_.push_back({body_.size(), count_ + 1});
  body_.push_back(field_type::kGroup);
  body_.push_back(field_flag::kName);
  AppendU32(body_, size);
  AppendU32(body_, 0);  // entry count and length, patched by EndGroup
  AppendU32(body_, 0);
  body_.insert(body_.end(), name.begin(), name.end());
  body_.push_back(0);
  ++count_;
  return *this;
}

FieldListBuilder& FieldListBuilder::EndGroup() {
  if (open_.empty()) return *this;
  OpenGroup g = open_.back();
  open_.pop_back();
  // Nested groups and their members count as well. A group "G" holding one kLong "A" gets 1 entry
  // and length 20: 16 bytes for its own entry and 4 for the member.
  uint32_t entries = count_ - g.count_before;
  uint32_t length = static_cast<uint32_t>(body_.size() - g.start);
  for (int i = 0; i < 4; ++i) {
    // The count lies 6 bytes into the group's entry and the length 10, after type, flags and size.
    body_[g.start + 6 + i] = static_cast<uint8_t>(entries >> (8 * i));
    body_[g.start + 10 + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  return *this;
}

std::vector<uint8_t> FieldListBuilder::Finish(uint32_t record_size) {
  while (!open_.empty()) EndGroup();
  std::vector<uint8_t> out;
  out.push_back(field_type::kGroup);
  out.push_back(group_flags_);
  AppendU32(out, record_size);
  AppendU32(out, count_);
  AppendU32(out, static_cast<uint32_t>(14 + body_.size()));
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

}  // namespace cantaro::vdb
