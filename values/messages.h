// Message texts: the program's string resources and the overrides of the environment file.
//
// Texts are looked up by number: an override (from ORVMSGn lines and ORVBUTTON of the
// environment file) wins over the string resource of that number. The built-in texts are
// the string resources 2-89, 301-391, 401-410, 501-544, 601-605 and 800-802 (resource type
// "STRING", named by the number in decimal), registered by RegisterMessageTexts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cantaro::values {

// Message numbers the program refers to by name.
inline constexpr int kMsgFileNotFound = 2;
inline constexpr int kMsgInsufficientMemory = 8;
inline constexpr int kMsgUnknownError = 81;      // "Unknown Error Posted"
inline constexpr int kMsgSystemErrorBase = 300;  // 300 + platform error number
inline constexpr int kMsgInternalError01 = 501;  // "Internal error 01"
inline constexpr int kMsgNoBind = 801;
inline constexpr int kMsgMismatchedScope = 802;
// Captions of the standard message-box buttons OK, Yes, No, Abort, Retry, Ignore, Cancel,
// Help as overridden by ORVBUTTON: numbers kMsgButtonBase + 0 .. + 7. Only overrides are
// held; the built-in captions belong to the message boxes.
inline constexpr int kMsgButtonBase = 0x7F00;

// Registers the built-in message texts as "STRING" resources. MessageText registers them
// on first use; call this again after platform::ClearResources (tests).
void RegisterMessageTexts();

// The text of message `number`: the override if any, else the string resource; copied
// into `buffer` and cut to buffer_size - 1 characters plus a terminating NUL. Returns the
// length copied, 0 when there is no such text (or buffer_size is 0; then nothing is
// written).
size_t MessageText(int number, char* buffer, size_t buffer_size);

// The same as a string; nullopt when there is no such text.
std::optional<std::string> MessageText(int number);

// The text posted for `code`: 0 is looked up as 81; MessageText into a 256-character
// buffer; when there is none, the text of 81, " : " and the code in decimal.
std::string PostedErrorText(int code);

// Adds or replaces the override of message `number`.
void SetMessageOverride(int number, std::string_view text);

// Removes every override.
void ClearMessageOverrides();

}  // namespace cantaro::values
