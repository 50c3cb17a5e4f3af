// The string stack: strings passed between application code and the run-time.
//
// A string is an (address, length) pair: not NUL-terminated, any bytes. Operations that
// take a string argument pop it, operations that return one push it. The stack holds 32
// entries and is process-wide and unlocked (only the thread holding the run lock uses it;
// each statement leaves it as it found it).
//
// An entry is a reference to memory the caller owns (which must stay valid and unchanged
// until the entry is popped or made self-contained), a heap block the stack owns, or a
// copy of at most 20 bytes held inside the entry. Only the string values are observable.
//
// Overflow (a 33rd push) and underflow (a pop of an empty stack, or an operation that
// needs more entries than there are) are program errors: they raise the fatal error 501
// "String Stack Error" (RaiseFatal). When RaiseFatal returns (during shutdown) the push
// is dropped, and an operation on a missing entry works on an empty string; memory is
// never overwritten.
//
// Comparisons ignore trailing blanks: see PopCompare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cantaro::values {

struct Picture;  // picture.h

inline constexpr size_t kStringStackDepth = 32;
inline constexpr size_t kStringInlineSize = 20;
inline constexpr std::string_view kStringStackError = "String Stack Error";

// --- Pushing -----------------------------------------------------------------------------

// Pushes a reference to `length` bytes at `address` (constants and variables).
void PushReference(const char* address, size_t length);
void PushReference(std::string_view text);
// Pushes a heap block of `length` bytes that the stack takes over (results of functions).
void PushOwned(std::unique_ptr<char[]> block, size_t length);
// Pushes a copy of `text` (inline or owned; the caller keeps nothing).
void PushCopy(std::string_view text);
// Pushes the decimal text of `number` ("-42"), held inline.
void PushNumber(int32_t number);
// Pushes the text at `address` up to its NUL (at most `size` bytes), self-contained.
void PushCString(const char* address, size_t size);
// Makes the top entry self-contained: a reference is copied (inline when at most 20 bytes,
// else into a new heap block).
void MakeSelfContained();

// --- Looking ------------------------------------------------------------------------------

// The number of entries.
size_t StringStackDepth();
// The entry `depth` below the top (0 = top); empty when there is none (no fatal error).
// The view is valid until that entry is popped or changed.
std::string_view PeekString(size_t depth = 0);

// --- Popping into variables ------------------------------------------------------------------

// Fixed string: copies min(length, size) bytes, fills the rest with blanks, pops.
void PopFixed(char* address, size_t size);
// NUL-terminated string: copies min(length, size - 1) bytes and a NUL, pops; a size of 0
// stores nothing.
void PopCString(char* address, size_t size);
// Length-prefixed string: byte 0 = min(length, size - 1), then the bytes; pops. A size of
// 0 stores nothing.
void PopCounted(uint8_t* address, size_t size);
// The top as a string, popped.
std::string PopString();
// Pops and frees the top.
void Drop();
// The length of the top, popped.
size_t PopLength();
// Clips the top, pops it; 1 when its length is not 0, else 0.
int PopTruth();

// --- Changing the top ---------------------------------------------------------------------

// Removes the trailing blanks of the top.
void Clip();
// Shortens the top to `length`, or extends it with blanks.
void SetLength(size_t length);
// Replaces the two top entries by (second & top).
void Concatenate();
// Replaces the two top entries by (top & second).
void ConcatenateReversed();
// Replaces the top by its part from the 1-based `start` with `length` characters: a
// negative start counts from the end (-1 = last; before the first counts as 1), 0 counts
// as 1, past the end gives ""; the length is cut at the end, a negative length takes the
// rest.
void Substring(int32_t start, int32_t length);
// Replaces the top by itself repeated to `count` characters (255 when count is 0; an
// empty string or a negative count gives "").
void Repeat(int32_t count);
// INSTRING: the second entry is searched for inside the top (exact bytes) at the offsets
// start - 1, start - 1 + step, ... while it still fits; step 0 means the searched text's
// length. Pops both; returns offset / step + 1 of the first match, 0 when none (also for
// an empty searched text, a start of 0 or below, or a start past the last fitting offset).
int32_t Search(int32_t step, int32_t start);
// Upper or lower case by the locale's case tables.
void Upper();
void Lower();
// LEFT: leading blanks moved to the end, in `length` characters (own length when omitted).
void Left(std::optional<int32_t> length = std::nullopt);
// RIGHT: trailing blanks moved to the front, in `length` characters.
void Right(std::optional<int32_t> length = std::nullopt);
// CENTER: blanks around removed, centred in `length` (own length when omitted); an odd
// extra blank goes to the left; a longer text loses characters from both ends, an odd one
// from the left.
void Centre(std::optional<int32_t> length = std::nullopt);
// Replaces the top (a value as text) by the value formatted through `picture`
// (FormatValue); an empty string when the picture is invalid.
void FormatTop(const Picture& picture);
// Rotates the top `count` entries: the top entry moves down to be the lowest of them and
// the others move up one place (count 0 or 1 changes nothing).
void Reorder(size_t count);

// --- Comparing -----------------------------------------------------------------------------

// Compares the second entry with the top: byte by byte over the shorter length, the first
// difference decided by the collating weights; when the common part is equal the longer
// one's rest decides (all blanks: equal; else its first non-blank byte weighed against a
// blank). Pops both; negative, 0 or positive (second relative to top).
int PopCompare();
// The comparison above on two texts.
int CompareStrings(std::string_view a, std::string_view b);
// INLIST: compares the top with each of the `count` entries below it, nearest first; pops
// all count + 1; the 1-based position of the first equal entry, 0 when none.
int32_t FindInList(size_t count);

// --- Storing strings into variables ---------------------------------------------------------

// The three kinds of string variables (record field types 18, 19, 20).
void StoreFixed(std::string_view text, char* address, size_t size);
void StoreCString(std::string_view text, char* address, size_t size);
void StoreCounted(std::string_view text, uint8_t* address, size_t size);
// Clearing: blanks, an empty text, length 0.
void ClearFixed(char* address, size_t size);
void ClearCString(char* address, size_t size);
void ClearCounted(uint8_t* address, size_t size);

// Empties the stack (start-up and tests).
void ResetStringStack();

}  // namespace cantaro::values
