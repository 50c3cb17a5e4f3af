// The messages of FileWarning as plain data: the error text every message carries and,
// for each message kind, its caption, icon, buttons, default button, wording and whether
// the program ends after it. Pure functions: nothing here shows a window or reads the
// process's error state, so every kind can be checked without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/saved_error.h"

namespace cantaro::app {

// Button flags: the button set of a message and the value FileWarning returns.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonYes = 2;
inline constexpr int kButtonNo = 4;
inline constexpr int kButtonRetry = 16;
inline constexpr int kButtonCancel = 64;

// The two built-in icon names (0xFF, system set, identifier + 1).
inline constexpr std::string_view kIconExclamation = "\xFF\x01\x04\x7F";
inline constexpr std::string_view kIconQuestion = "\xFF\x01\x03\x7F";

inline constexpr size_t kErrorTextLimit = 150;

// The message kinds the catalogue raises.
enum WarningKind : int {
  kWarnInvalidFile = 1,          // open: error 47
  kWarnInvalidKey = 2,           // open: error 46, asks whether to rebuild
  kWarnKeyRebuildError = 3,      // open: the rebuild failed
  kWarnCreateError = 4,          // open: the file could not be created
  kWarnCreatedOpenError = 5,     // open: the new file would not open
  kWarnInsertError = 14,         // song form: adding failed
  kWarnUpdateOperation = 15,     // UpdateSongRecord: writing failed
  kWarnChangeRetry = 16,         // song form: change failed, try again?
  kWarnDeleteOperation = 17,     // DeleteSongRecord: deleting failed
  kWarnDeleteRetry = 18,         // song form: delete failed, try again?
  kWarnFileAccess = 30,          // open: any error left
  kWarnConfirmDelete = 32,       // song form: confirm a delete
  kWarnTransactionFraming = 34,  // a transaction could not start
  kWarnRecordRetrieval = 35,     // browse and reports: a read failed
  kWarnViewOpen = 36,            // browse and reports: the view would not open
};

// When the program ends after the message.
enum class HaltRule : uint8_t {
  kNever,
  kAlways,     // after the message is closed
  kUnlessYes,  // unless the user answered Yes
};

struct Warning {
  std::string caption;
  std::string_view icon;  // kIconExclamation or kIconQuestion
  int buttons = kButtonOk;
  int default_button = kButtonOk;
  std::string text;
  HaltRule halt = HaltRule::kNever;
  std::string halt_message;  // when halt is not kNever
};

// The current error state as FileWarning reads it.
struct CurrentError {
  int32_t code = 0;
  std::string text;         // the 80-character field
  std::string driver_code;  // the driver's code field (text)
  std::string driver_text;
};

// The error text E: the captured error when one was captured, else the current one; for
// error 90 the driver's own text and code; "text (code)" with the text clipped; cut at 150
// characters.
std::string ErrorTextE(const SavedError& saved, const CurrentError& current);

// The code the kinds decide on: the captured code when not 0, else the current code.
int32_t EffectiveErrorCode(const SavedError& saved, const CurrentError& current);

// The message of `kind` with the texts `a` and `b` (clipped here) and the error text `e`
// and code `effective_code`. nullopt for a kind this program never raises (outside the
// table), which shows nothing.
std::optional<Warning> ComposeWarning(int kind, std::string_view a, std::string_view b,
                                      std::string_view e, int32_t effective_code);

}  // namespace cantaro::app
