/*
 * Resets storage to its type's empty value; ClearRecord decodes the field list and passes each
 * array element that fits to ClearVariable.
 */
#include "access/clear.h"

#include <cstring>

namespace cantaro::access {

void ClearVariable(void* address, uint8_t type, uint32_t size) {
  auto* p = static_cast<uint8_t*>(address);
  if (p == nullptr || size == 0) return;
  switch (type) {
    case vdb::field_type::kString: std::memset(p, ' ', size); break;
    case vdb::field_type::kPDecimal:
      std::memset(p, 0, size);
      // The sign takes the low half-byte of the last byte, so a 3-byte zero is 00 00 0F.
      p[size - 1] = 0x0F;
      break;
    default:  // numbers, dates, times, NUL-terminated and length-prefixed strings
      std::memset(p, 0, size);
      break;
  }
}

bool ClearRecord(uint8_t* buffer, uint32_t buffer_size, const uint8_t* field_list) {
  vdb::FieldList list;
  if (vdb::ParseFieldList(field_list, size_t{1} << 24, &list) != vdb::FieldListError::kNone)
    return false;
  for (const vdb::FieldListEntry& e : list.entries) {
    if (e.type == vdb::field_type::kGroup) continue;  // its members follow
    for (uint32_t i = 0; i < e.element_count; ++i) {
      // The sum is 64 bits wide so that it cannot wrap. With a 20-byte buffer, 4-byte elements
      // from offset 8 are cleared at 8, 12 and 16; one at 20 ends the loop.
      uint64_t at = e.offset + uint64_t{i} * e.size;
      if (at + e.size > buffer_size) break;
      ClearVariable(buffer + at, e.type, e.size);
    }
  }
  return true;
}

}  // namespace cantaro::access
