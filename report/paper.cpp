/*
 * Finds the paper block of a report record in a definition buffer and turns its size code into the
 * key the printer settings use. Numbers are assembled byte by byte, low byte first, so alignment
 * and host byte order do not matter. The two readers check no bounds; their caller must do so
 * first.
 */
#include "report/paper.h"

#include "window/definitions/definition_format.h"

namespace cantaro::report {
namespace {

uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

std::optional<PaperDescriptor> ReadPaperDescriptor(std::span<const uint8_t> buffer,
                                                   uint32_t record) {
  const size_t slot = static_cast<size_t>(record) + window::format::report::kPaper;
  if (slot + 4 > buffer.size()) return std::nullopt;
  const uint32_t at = U32(buffer, slot);
  // Eleven bytes are required because the length at +9 takes two, which makes +10 the last byte
  // read, even when the code is not 256.
  if (at == 0 || static_cast<size_t>(at) + 11 > buffer.size() || buffer[at] != '.')
    return std::nullopt;
  PaperDescriptor paper;
  paper.code = U16(buffer, at + 5);
  if (paper.code == kUserPaperSize) {
    paper.width = U16(buffer, at + 7);
    paper.length = U16(buffer, at + 9);
  }
  return paper;
}

std::string PaperKey(uint16_t code) {
  switch (code) {
    case 1:
    case 2: return "Letter";
    case 3: return "Tabloid";
    case 4: return "Ledger";
    case 5: return "Legal";
    case 7: return "Executive";
    case 8: return "A3";
    case 9:
    case 10: return "A4";
    case 11: return "A5";
    case 13: return "JisB5";
    case 20: return "Comm10E";
    case 27: return "DLE";
    case 28: return "C5E";
    case 34: return "B5";
    default: return {};
  }
}

}  // namespace cantaro::report
