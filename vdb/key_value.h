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

#include "vdb/table.h"

namespace cantaro::vdb {

// The key value of `key` for the record image `image` (the record buffer's bytes, ANSI):
// key_length bytes, components in key order.
std::string BuildKeyValue(const VdbTable& table, const VdbKey& key, const uint8_t* image);

// Encodes one component (field size bytes) into `out`.
void EncodeKeyComponent(const VdbField& field, const uint8_t* image, bool fold_case,
                        bool oem_file, bool descending, uint8_t* out);

// True when `key` is optional (attribute 0x02) and every component is blank in `image`:
// a fixed text or group all spaces, a zero-terminated or counted text with a first byte
// 0, any other type all zero bytes.
bool KeyIsBlank(const VdbTable& table, const VdbKey& key, const uint8_t* image);

}  // namespace cantaro::vdb
