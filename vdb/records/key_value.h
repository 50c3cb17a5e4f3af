// Key values: each key component encoded so that unsigned byte order equals value order
// (strings by the run-time's collating sequence, numbers by value with sign), descending
// components inverted, and the blank test of optional keys.
//
//   type  field in the record          key component
//   1     unsigned 8-bit               the byte
//   2, 6  signed 16/32-bit LE          bytes reversed, 0x80 toggled in the first
//   3, 7  unsigned 16/32-bit LE        bytes reversed
//   8, 9  IEEE single/double LE        bytes reversed; negative: all inverted, else 0x80 set
//   10    packed decimal, sign half    sign half cleared, 0x80 toggled, negative: inverted
//   18    fixed text                   lower-cased when the key ignores case, collated
//   19    zero-terminated text         characters, zeros to the size, then as 18
//   20    counted text (length byte)   characters, zeros to the size, then as 18
//   22    group, others                the bytes as they are
//
// A descending component has every byte inverted (b -> 0xFF - b) after that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vdb/records/table.h"

namespace cantaro::vdb {

// The key value of `key` for the record image `image` (the record buffer's bytes, ANSI):
// key_length bytes, components in key order.
std::string BuildKeyValue(const VdbTable& table, const VdbKey& key, const uint8_t* image);

// Encodes one component (field size bytes) into `out`.
void EncodeKeyComponent(const VdbField& field, const uint8_t* image, bool fold_case, bool oem_file,
                        bool descending, uint8_t* out);

// The header of a key entry: table id (most significant byte first), the key's number,
// the key value, and for a key with duplicates the record number (most significant
// first). A unique key's record number is the entry's data instead.
std::string KeyEntryHeaderOf(uint32_t table_id, const VdbKey& key, std::string_view value,
                             uint32_t record_number);

// A search key for `value` regardless of record number: in a key with duplicates it
// carries record number 0 (before every entry of the value) or 0xFFFFFFFF (after every
// one); for a unique key it is the entry header itself.
inline constexpr uint32_t kSearchBefore = 0;
inline constexpr uint32_t kSearchAfter = 0xFFFFFFFF;
inline std::string KeySearchHeader(uint32_t table_id, const VdbKey& key, std::string_view value,
                                   bool after_all) {
  return KeyEntryHeaderOf(table_id, key, value, after_all ? kSearchAfter : kSearchBefore);
}

// True when `key` is optional (attribute 0x02) and every component is blank in `image`:
// a fixed text or group all spaces, a zero-terminated or counted text with a first byte
// 0, any other type all zero bytes.
bool KeyIsBlank(const VdbTable& table, const VdbKey& key, const uint8_t* image);

}  // namespace cantaro::vdb
