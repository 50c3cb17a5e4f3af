// The error state captured just before a rollback, so that the warning shown afterwards
// names the error that caused it rather than whatever the rollback left behind.
//
// Program-wide (not per thread): only the thread holding the run lock runs application
// code, and a capture is read by the next FileWarning, which clears it. A capture thus
// serves exactly one message.
#pragma once

#include <cstdint>
#include <string>

namespace cantaro::app {

inline constexpr size_t kSavedTextSize = 255;

struct SavedError {
  int32_t code = 0;         // SavedErrorCode (0 = nothing captured)
  std::string text;         // SavedErrorText, at most 255 characters
  int32_t driver_code = 0;  // SavedDriverErrorCode
  std::string driver_text;  // SavedDriverErrorText, at most 255 characters
};

// The program-wide saved error (SavedErrorCode, SavedErrorText, SavedDriverErrorCode,
// SavedDriverErrorText).
SavedError& SavedErrorState();

// Stores the current error code and text and the driver's error code and text into the
// saved error, then rolls back the active transaction (nothing when none is active).
void CaptureErrorAndRollback();

// Sets the saved error back to nothing captured.
void ClearSavedError();

}  // namespace cantaro::app
