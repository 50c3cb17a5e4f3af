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
//
// The file and record errors: the codes the record layer, views and the file driver post.
inline constexpr int kMsgFileNotFound = 2;
inline constexpr int kMsgPathNotFound = 3;
inline constexpr int kMsgTooManyOpenFiles = 4;
inline constexpr int kMsgAccessDenied = 5;
inline constexpr int kMsgMemoryCorrupted = 7;
inline constexpr int kMsgInsufficientMemory = 8;
inline constexpr int kMsgEntryNotFound = 30;
inline constexpr int kMsgFileLocked = 32;  // "File Is Already Locked"
inline constexpr int kMsgRecordNotAvailable = 33;
inline constexpr int kMsgRecordNotFound = 35;
inline constexpr int kMsgInvalidDataFile = 36;
inline constexpr int kMsgFileNotOpen = 37;
inline constexpr int kMsgInvalidKeyFile = 38;
inline constexpr int kMsgDuplicateKey = 40;  // "Creates Duplicate Key"
inline constexpr int kMsgRecordHeld = 43;    // "Record Is Already Held"
inline constexpr int kMsgInvalidFilename = 45;
inline constexpr int kMsgKeyMustBeRebuilt = 46;
inline constexpr int kMsgInvalidRecordDeclaration = 47;
inline constexpr int kMsgCannotLogTransaction = 48;
inline constexpr int kMsgFileAlreadyOpen = 52;
inline constexpr int kMsgNoCreateAttribute = 54;
inline constexpr int kMsgFileMustBeShared = 55;
inline constexpr int kMsgLogoutActive = 56;  // "LOGOUT Already Active"
inline constexpr int kMsgInvalidMemoFile = 57;
inline constexpr int kMsgExclusiveRequired = 63;
inline constexpr int kMsgSharingViolation = 64;
inline constexpr int kMsgCannotRollback = 65;
inline constexpr int kMsgMemoFileMissing = 73;
inline constexpr int kMsgInvalidFieldType = 75;
inline constexpr int kMsgInvalidIndexString = 76;
inline constexpr int kMsgCannotAccessIndex = 77;
inline constexpr int kMsgWrongParameterCount = 78;
inline constexpr int kMsgUnsupportedDataType = 79;
inline constexpr int kMsgUnsupportedFunction = 80;  // "Unsupported File Driver Function"
inline constexpr int kMsgInvalidKeyLength = 88;
inline constexpr int kMsgRecordChanged = 89;  // "Record Changed By Another Station"
//
// The others.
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
