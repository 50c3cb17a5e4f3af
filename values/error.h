// The process-wide error state.
//
// Every run-time operation that can fail clears the state on entry and posts a code when
// it fails; the caller reads the code right after the operation. The state is one record
// for the whole process (not one per thread) and is not locked: only the thread holding
// the run lock runs application code, and it reads the code directly after its own
// statement.
//
//   error code       0 = none, else a message number (error 300 + n: system error n)
//   error text       80 characters, blank-padded, at most 79 significant
//   system error     the platform's last-error number captured when the code was posted
//   driver code/text two 81-character driver fields (80 characters of text); no driver
//                    of this program fills them: empty at start, blanks after a clear
//
// Saved states form a last-in first-out list (SaveErrorState / RestoreErrorState) that
// the window engine uses so that redrawing never changes the code the application reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantaro::values {

inline constexpr size_t kErrorTextSize = 80;  // the field, blank-padded
inline constexpr size_t kErrorTextSignificant = 79;
inline constexpr size_t kDriverFieldSize = 81;  // 80 characters and a terminator

// Sets the code to 0 and blanks the error text and both driver fields.
void ClearError();

// Posts `code`. Captures the platform's last error first; a code of 0 posts 300 plus that
// number (a system failure). The text is MessageText of the code (overrides first, then
// the string resources); a number without a text gets the text of 81, " : " and the
// number. Then PostErrorText.
void PostError(int code);

// Clears the state, stores `code`, skips the leading blanks of `text` and keeps at most 79
// characters of the rest, and captures the platform's last error.
void PostErrorText(int code, std::string_view text);

// The current code (0 = no error).
int GetErrorCode();

// The current error text: always exactly 80 characters, blank-padded.
std::string GetErrorText();

// Pushes GetErrorText() onto the string stack (as an owned copy).
void PushErrorText();

// The platform error number captured by the last post (0 when none).
uint32_t GetSystemError();

// The driver fields at their stored length: empty before the first clear, 80 blanks after
// it, or what SetDriverError stored (cut at 80 characters).
std::string GetDriverErrorCode();
std::string GetDriverErrorText();

// Fills the driver fields (for a driver that reports its own codes; none does yet).
void SetDriverError(std::string_view code_text, std::string_view message_text);

// Pushes a copy of code, system error and text onto the saved list.
void SaveErrorState();

// Pops the newest saved entry back into the state. Nothing happens when none is saved.
void RestoreErrorState();

// The number of saved entries (for checks of balanced use).
size_t SavedErrorStateDepth();

}  // namespace cantaro::values
