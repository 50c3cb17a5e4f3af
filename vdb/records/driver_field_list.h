// The compact field list: the serialized description of a record (or a queue entry)
// that every declaration carries, and its compact integers.
//
//   group header   0x16, flags, size (u32 LE), entry count (u32 LE), length (u32 LE)
//   entry          type, flags, size data by type:
//                    0x12 0x13 0x14 0x15   compact size; flag 0x04: picture text + NUL
//                    0x0A 0x0B             digits byte, decimal-places byte
//                    0x1F                  one byte
//                    0x16                  a nested group header's three u32
//                    others                nothing (size follows from the type)
//                  then by flag: 0x02 name + NUL, 0x01 second text + NUL,
//                  0x08 compact integer, 0x10 count byte n and n compact dimensions
//
// Compact integer: first byte b: bit 7 sign, (b >> 5) & 3 further bytes, b & 0x1F the
// top five bits of the magnitude; each further byte shifts the magnitude left by 8 and
// adds itself (0x1E = 30, 0x20 0x50 = 80, 0x22 0x00 = 512).
//
// Group membership: an entry belongs to a nested group when it starts inside the bytes
// the group's header declares as its length (the length, not the entry count, decides,
// so that a reader never depends on how nested counts are meant).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cantaro::vdb {

// Value type codes of the field list and of records.
namespace field_type {
inline constexpr uint8_t kByte = 0x01;
inline constexpr uint8_t kShort = 0x02;
inline constexpr uint8_t kUShort = 0x03;
inline constexpr uint8_t kDate = 0x04;
inline constexpr uint8_t kTime = 0x05;
inline constexpr uint8_t kLong = 0x06;
inline constexpr uint8_t kULong = 0x07;
inline constexpr uint8_t kSReal = 0x08;
inline constexpr uint8_t kReal = 0x09;
inline constexpr uint8_t kDecimal = 0x0A;
inline constexpr uint8_t kPDecimal = 0x0B;
inline constexpr uint8_t kBfloat4 = 0x0D;
inline constexpr uint8_t kBfloat8 = 0x0E;
inline constexpr uint8_t kString = 0x12;
inline constexpr uint8_t kCString = 0x13;
inline constexpr uint8_t kPString = 0x14;
inline constexpr uint8_t kString15 = 0x15;
inline constexpr uint8_t kGroup = 0x16;
inline constexpr uint8_t kByteSized = 0x1F;
}  // namespace field_type

// Field-list entry flags.
namespace field_flag {
inline constexpr uint8_t kSecondText = 0x01;
inline constexpr uint8_t kName = 0x02;
inline constexpr uint8_t kPicture = 0x04;
inline constexpr uint8_t kCompact = 0x08;
inline constexpr uint8_t kDimensions = 0x10;
}  // namespace field_flag

// Appends the compact form of `value` to `out`. Magnitudes up to 2^29 - 1 fit.
void AppendCompact(std::vector<uint8_t>& out, int64_t value);

// Reads a compact integer at `pos` (advanced past it); nullopt when it runs past the end.
std::optional<int64_t> ReadCompact(std::span<const uint8_t> bytes, size_t& pos);

// One decoded entry of a field list.
struct FieldListEntry {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint32_t size = 0;           // element size in bytes (a group's declared size)
  uint32_t element_count = 1;  // product of the dimensions
  uint32_t offset = 0;         // in the record
  uint8_t digits = 0;          // packed decimals
  uint8_t places = 0;
  uint32_t group_entries = 0;  // nested group: entry count as declared
  uint32_t group_length = 0;   // nested group: byte length as declared
  int parent_group = -1;       // index (in the entry vector) of the enclosing group, -1 none
  std::optional<std::string> name;
  std::optional<std::string> second_text;
  std::optional<std::string> picture;
  std::optional<int64_t> compact_extra;
  uint32_t TotalSize() const { return size * element_count; }
};

struct FieldList {
  uint32_t record_size = 0;  // from the leading group
  uint32_t declared_count = 0;
  uint32_t declared_length = 0;
  std::vector<FieldListEntry> entries;  // the entries after the leading group
};

// Field-list parse results.
enum class FieldListError {
  kNone,
  kNoLeadingGroup,  // the first entry is not a group (driver error 75)
  kMalformed,       // truncated or inconsistent bytes
};

// Decodes a field list of at most `max_bytes` bytes (the leading group's length bounds it
// further). Offsets are computed from the sizes in record order.
[[nodiscard]] FieldListError ParseFieldList(const uint8_t* bytes, size_t max_bytes, FieldList* out);

// The storage size of a type without size data (0 when the type has none of its own).
uint32_t FixedTypeSize(uint8_t type);

// Builds field lists (used for declarations made at run time, e.g. from a stored table
// definition, and by tests).
class FieldListBuilder {
 public:
  explicit FieldListBuilder(uint8_t group_flags = 0) : group_flags_(group_flags) {}
  // A fixed-size or string field; `size` is used for string types only.
  // `element_count` above 1 declares a one-dimensional array.
  FieldListBuilder& Add(uint8_t type, const std::string& name, uint32_t size = 0,
                        const std::optional<std::string>& picture = std::nullopt,
                        uint32_t element_count = 1);
  FieldListBuilder& AddDecimal(uint8_t type, const std::string& name, uint8_t digits,
                               uint8_t places, uint32_t element_count = 1);
  // A nested group of `size` bytes: the entries added until EndGroup are its members.
  FieldListBuilder& BeginGroup(const std::string& name, uint32_t size);
  FieldListBuilder& EndGroup();
  // The finished list with its leading group header (`record_size` bytes). Groups still
  // open are closed.
  std::vector<uint8_t> Finish(uint32_t record_size);

 private:
  struct OpenGroup {
    size_t start;  // offset of the group's entry in body_
    uint32_t count_before;
  };
  uint8_t group_flags_;
  uint32_t count_ = 0;
  std::vector<uint8_t> body_;
  std::vector<OpenGroup> open_;
};

}  // namespace cantaro::vdb
