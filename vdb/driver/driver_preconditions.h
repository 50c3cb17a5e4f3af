// The run-time's precondition table: six 32-bit words per operation code, tested and
// applied around every driver operation.
//
//   word 0  after-effect flags (kAfter*)
//   word 1  state bits that must be set
//   word 2  state bits that must be clear
//   word 3  bits set on success
//   word 4  bits cleared on success
//   word 5  bits cleared on failure
//
// The table holds a row for each of the 323 codes; only the VDB driver's rows carry
// anything, every other row is zero (not supported by this driver).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cantaro::vdb {

inline constexpr int kMaxOperationCode = 323;

// After-effect flags (word 0).
inline constexpr uint32_t kAfterSupported = 0x01;    // the VDB driver serves the code
inline constexpr uint32_t kAfterClearsError = 0x02;  // ClearError when it finishes
inline constexpr uint32_t kAfterRemember = 0x04;     // remembered as the last operation
inline constexpr uint32_t kAfterDiscards = 0x08;     // the table object is discarded after it
inline constexpr uint32_t kAfterKeyArg = 0x10;       // first argument is a key declaration

struct PreconditionRow {
  uint32_t flags = 0;
  uint32_t required = 0;
  uint32_t refused = 0;
  uint32_t set_on_success = 0;
  uint32_t cleared_on_success = 0;
  uint32_t cleared_on_failure = 0;
};

// The row of `code`; a zero row for codes the driver does not serve or outside 1..323.
const PreconditionRow& PreconditionFor(int code);

// What the check decided.
struct PreconditionResult {
  enum Kind { kRun, kSkip, kError } kind = kRun;
  int error = 0;
};

// Checks `row` against a table's `state`. `key_is_unbuilt_index` tells whether the key
// argument is a run-time index that has not been built. `position_text` is the popped
// position text of kOpResetFilePosition, kOpResetKeyPosition, kOpGetAtFilePosition and
// kOpGetAtKeyPosition (ignored for other codes). Codes outside 1..323 give
// kMsgUnsupportedFunction. Errors (values/messages.h), in this order: kMsgFileNotOpen,
// kMsgRecordNotAvailable, kMsgExclusiveRequired, kMsgAccessDenied, kMsgKeyMustBeRebuilt,
// kMsgFileAlreadyOpen, kMsgLogoutActive, kMsgRecordNotFound.
PreconditionResult CheckPreconditions(int code, uint32_t state, bool key_is_unbuilt_index,
                                      std::string_view position_text);

}  // namespace cantaro::vdb
