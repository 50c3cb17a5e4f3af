// Private: a report's paper descriptor.
//
// The report record's word at +0x2d points at a block whose first byte is "."; a 16-bit
// paper-size code (the desktop's numbering of paper sizes) follows at +5 and, for code
// 256 (a size of the report's own), the width at +7 and the length at +9 in the
// report's units. The code chooses the paper of the report's copy of the printer
// settings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cantaro::report {

inline constexpr uint16_t kUserPaperSize = 256;

struct PaperDescriptor {
  uint16_t code = 0;
  uint16_t width = 0, length = 0;  // code 256 only, report units
};

// The descriptor of the report record at `record` in a loaded definition buffer; nullopt
// when there is none (offset 0) or it lies outside the buffer or lacks its ".".
std::optional<PaperDescriptor> ReadPaperDescriptor(std::span<const uint8_t> buffer,
                                                   uint32_t record);

// The paper's key as the printer settings name it ("A4", "Letter" ...); empty for codes
// without a standard size here (the printer's current paper is kept).
std::string PaperKey(uint16_t code);

}  // namespace cantaro::report
