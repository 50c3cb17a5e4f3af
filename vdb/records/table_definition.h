// The table definition stored in a VDB file: the structure of a table as a byte stream in
// definition blocks (table id, 0xFA, block number 2 LE) of 512 bytes, the last shorter.
//
// Numbers are 2 bytes little-endian unless marked; a text is its characters and one zero
// byte, an empty text two zero bytes, an absent text a zero byte followed by 1.
//
//   version                  2 when a memo is a blob, else 1
//   record length, field count, memo count, key count
//   per field   type (1 byte), offset, name, element count, total size, group
//               membership, position; types 10 and 11: decimal places (1 byte), element
//               size (1 byte); types 18, 19, 20: string size, picture
//   per memo    leading text, label, declared size, flag word
//   per key     leading text, label, attribute byte (1 byte: 0x01 0x02 0x04 0x08 0x10 as
//               declared, 0x20 for 0x4000, 0x40 for a run-time index without
//               components), component count, per component: field position, descending
//               flag (0 or 1)
//
// A missing definition block reads as 512 zero bytes. A string field whose field-list
// entry carries no picture (flag 0x04 clear, as in the song file) stores an absent
// picture text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vdb/records/table.h"

namespace cantaro::vdb {

struct StoredField {
  uint8_t type = 0;
  uint16_t offset = 0;
  std::optional<std::string> name;
  uint16_t element_count = 0;
  uint16_t total_size = 0;
  uint16_t group = 0;
  uint16_t position = 0;
  uint8_t decimal_places = 0;
  uint8_t element_size = 0;
  uint16_t string_size = 0;
  std::optional<std::string> picture;
};

struct StoredMemo {
  std::optional<std::string> leading;
  std::optional<std::string> label;
  uint16_t size = 0;
  uint16_t flags = 0;
};

struct StoredKey {
  std::optional<std::string> leading;
  std::optional<std::string> label;
  uint8_t attributes = 0;
  std::vector<std::pair<uint16_t, uint16_t>> components;  // field position, descending
};

struct StoredDefinition {
  uint16_t version = 1;
  uint16_t record_length = 0;
  std::vector<StoredField> fields;
  std::vector<StoredMemo> memos;
  std::vector<StoredKey> keys;
};

// The definition of `table` as stored.
StoredDefinition StoredDefinitionOf(const VdbTable& table);
std::string EncodeStoredDefinition(const StoredDefinition& definition);
// Decodes a stream (zero bytes past its end read as zeros). False when it cannot be.
[[nodiscard]] bool DecodeStoredDefinition(std::string_view stream, StoredDefinition* out);
// The key attribute byte stored for a declared attribute word.
uint8_t StoredKeyAttributes(const VdbKey& key);
// True when `stored` and the declaration differ in structure (error 47 at open).
bool DiffersInStructure(const StoredDefinition& stored, const VdbTable& table);

}  // namespace cantaro::vdb
