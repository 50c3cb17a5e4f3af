// Clearing record buffers and variables to their empty values: fixed strings to blanks,
// NUL-terminated strings to empty, length-prefixed strings to length 0, numbers, dates
// and times to zero, packed decimals to zero (the trailing-sign form with its positive
// sign half-byte 0xF); groups member by member.
#pragma once

#include <cstdint>

#include "access/declarations.h"

namespace cantaro::access {

// Clears `buffer` (of `buffer_size` bytes) as the field list describes it. Fields that
// would lie beyond the buffer are not touched. Returns false for a field list that does
// not decode (nothing is changed then).
[[nodiscard]] bool ClearRecord(uint8_t* buffer, uint32_t buffer_size, const uint8_t* field_list);

// Clears one variable of `type` and `size` bytes at `address`.
void ClearVariable(void* address, uint8_t type, uint32_t size);

}  // namespace cantaro::access
