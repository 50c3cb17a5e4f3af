// The 512-byte file header in memory (layout in format.h), with its size classes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vdb/storage/format.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// The unit ranges of the 60 size classes. Class i holds pages of i units back to back in
// [start[i], end[i]); ranges follow each other in class order.
struct ClassLayout {
  std::array<uint32_t, kClassCount> start{};
  std::array<uint32_t, kClassCount> end{};

  uint32_t Pages(int i) const { return (end[i] - start[i]) / static_cast<uint32_t>(i); }
  // The class whose range holds a page beginning at `unit`, or 0 when none does.
  int ClassOf(uint32_t unit) const;
  // 512 + 256 x end of the highest non-empty class (class 0's end when all are empty).
  uint64_t LogicalLength() const;
  // True when the ranges are ordered and every range is a whole number of pages.
  bool Valid() const;
  friend bool operator==(const ClassLayout&, const ClassLayout&) = default;
};

struct FileHeader {
  uint32_t file_length = 0;
  uint32_t shadow_end = 0;
  uint32_t id_counter = 0;  // stored most significant byte first
  uint32_t change_counter = 0;
  uint32_t root = kNoRoot;
  ClassLayout classes;

  bool HasRoot() const;
  // The 512 bytes as written.
  std::string Encode() const;
  friend bool operator==(const FileHeader&, const FileHeader&) = default;
};

// Decodes a header; kMsgInvalidDataFile when `bytes` is shorter than 512 or lacks the signature.
// A header whose class ranges are inconsistent is refused the same way.
Result<FileHeader> DecodeHeader(std::string_view bytes);

}  // namespace cantaro::vdb
