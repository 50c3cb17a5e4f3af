// Decoding window definitions into plain structs (window/definitions/definition.h).
//
// The decoder never trusts the bytes: every offset is checked against the buffer, every
// string must end inside it, a chain that loops back or nests deeper than kMaxDepth is an
// error, and a record type the format does not define is kept as a header-only record so
// that the engine can skip it. A damaged definition gives an error text, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "window/definitions/definition.h"

namespace cantaro::window {

// Result of a decode: empty error on success.
struct [[nodiscard]] DecodeStatus {
  std::string error;
  bool ok() const { return error.empty(); }
};

inline constexpr int kMaxDepth = 32;

// A loaded body: the two leading bytes (first 0) followed by the body, so that every
// stored offset indexes it directly.
std::vector<uint8_t> MakeBodyBuffer(std::span<const uint8_t> body);

// Splits a resource into its leading source reference and its body buffer
// (MakeBodyBuffer of the bytes after the NUL). Fails when there is no NUL.
DecodeStatus SplitResource(std::span<const uint8_t> resource, std::string& reference,
                           std::vector<uint8_t>& buffer);

// Decodes the record at `offset` of `buffer` with everything nested in it.
DecodeStatus DecodeRecord(std::span<const uint8_t> buffer, uint32_t offset, Record& out);

// Decodes every top-level record of a body buffer.
DecodeStatus DecodeBuffer(std::span<const uint8_t> buffer, Definition& out);

// SplitResource followed by DecodeBuffer.
DecodeStatus DecodeResource(std::span<const uint8_t> resource, std::string& reference,
                            Definition& out);

// The label of the top-level record at `offset` (window or report), or empty.
std::string RecordLabel(std::span<const uint8_t> buffer, uint32_t offset);

}  // namespace cantaro::window
