// One driver call as the operations see it: the table, the arguments, the popped texts
// and the results. Internal to the driver (driver.cpp builds it, the operation files
// take it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vdb/records/driver_decl.h"
#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

struct DriverCall {
  int32_t operation = 0;
  VdbTable* table = nullptr;
  const DriverArg* args = nullptr;
  int arg_count = 0;
  VdbKey* key = nullptr;  // key operations: the key argument
  std::string texts[2];   // popped texts, in the order the operation names them
  std::optional<std::string> text_result;
  int32_t value = 0;

  // Numeric argument `i` (counting the key argument of key operations); 0 when missing.
  int32_t Number(int i) const { return i < arg_count ? static_cast<int32_t>(args[i]) : 0; }
  // A 16-bit argument, taken from the low half of its slot.
  int32_t Number16(int i) const { return static_cast<int16_t>(Number(i) & 0xFFFF); }
  // The first argument after the key of a key operation (or the first of a file one).
  int32_t After(int i) const { return Number(i + (key ? 1 : 0)); }
};

}  // namespace cantaro::vdb
