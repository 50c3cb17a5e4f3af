// Which properties each record keyword of the source text takes, where they go in the
// record, and which slot nested records are chained into. One table for the compiler;
// the decoder reads the same offsets from window/definitions/definition_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cantaro::rsc {

enum class Kind {
  kInt,     // one 32-bit word; "-" = not given
  kByte,    // one byte
  kWords3,  // three signed 16-bit words
  kPair,    // two 32-bit words (x y, width height)
  kRect,    // four 32-bit words
  kWords4,  // four 32-bit words, default 0 0 -1 -1 (detail band reserve)
  kString,  // offset of a string
  kImage,   // offset of an image name: "FILE" or builtin KIND NUMBER
  kUse,     // offset of a use descriptor: TYPE SIZE
  kFont,    // offset of a font record: FACE|- POINTS|- COLOUR|- WEIGHT|-
  kPen,     // offset of a pen record: LINE FILL
  kChain,   // offset of a chain of values: [ v ... ]
  kReal,    // one 8-byte real
  kReal2,   // two 8-byte reals
};

struct PropertySpec {
  const char* name;
  Kind kind;
  size_t offset;
};

struct ChildSlot {
  uint8_t child_type;  // 0 = any other type
  size_t offset;
};

struct RecordSpec {
  const char* keyword;
  uint8_t type;
  std::vector<PropertySpec> properties;
  std::vector<ChildSlot> children;  // empty: the record takes no nested records
};

// The spec for a keyword, or nullptr.
const RecordSpec* FindSpecByKeyword(const std::string& keyword);

// The spec for a type byte, or nullptr (unknown types are written as "raw").
const RecordSpec* FindSpecByType(uint8_t type);

}  // namespace cantaro::rsc
