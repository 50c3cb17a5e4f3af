// The environment file: key=value lines that override the locale tables and message texts.
//
// Format: lines end at CR or LF, Ctrl-Z (0x1A) ends the file. The key is the text before
// the first "=", with blanks and tabs removed, at most 31 characters (a longer key is
// ignored); a line without "=" is ignored. The value is the rest of the line, at most 255
// characters, with leading and trailing blanks and tabs removed. A value that starts with
// a double quote is a list of quoted items ("a","b"; a doubled quote inside an item is a
// literal quote); otherwise it is split at commas (a quote inside stays literal) and each
// item is trimmed of blanks and tabs. For ORVCOLSEQ and ORVMSGn commas are not separators
// (the value is one item; a quoted value is its items joined). With the OEM flag set,
// values other than ORVCOLSEQ are converted from OEM to ANSI first. Keys are matched
// without regard to case; unknown keys are ignored.
//
//   ORVCHARSET  "OEM" (any case) sets the OEM flag; any other value clears it
//   ORVCOLSEQ   empty: identity; "WINDOWS": the desktop's order of characters 2-254 (and
//               the OEM flag is cleared); a list: see ApplyCollatingList
//   ORVCASE     empty: ASCII pairs; "WINDOWS": the desktop's letters; two items: upper-case
//               and matching lower-case letters (only codes 0x80 and up are taken, after
//               the entries 0x80-0xFF are cleared)
//   ORVMONTH    up to 12 month names (cut at 12); an empty item keeps that month's name
//   ORVMON      up to 12 abbreviations (cut at 3); an empty item keeps it
//   ORVAMPM     "WINDOWS": the desktop's s1159/s2359; else the AM and PM texts (cut at 2)
//   ORVDIGRAPH  items of 3-character digraphs (code, then the two it sorts as); an item may
//               hold several; an incomplete tail is ignored; an empty item ends the list;
//               at most 16
//   ORVBUTTON   up to 8 button captions, messages 0x7F00-0x7F07; an empty item keeps one
//   ORVMSGn     the text of message n (n decimal digits)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cantaro::values {

inline constexpr size_t kEnvironmentKeyLimit = 31;
inline constexpr size_t kEnvironmentValueLimit = 255;

// Reads the environment file `file_name` into the locale tables and message overrides.
// Clears the error state first. A missing file posts error 2 and changes nothing; a file
// that cannot be read posts 300 + the system error. The name "WINDOWS" (any case) opens
// nothing and sets ORVCOLSEQ, ORVCASE and ORVAMPM to "WINDOWS". Returns false when an
// error was posted.
bool LoadEnvironment(const std::string& file_name);

// Applies the text of an environment file (as read from disk) to the tables.
void ApplyEnvironmentText(std::string_view text);

// Applies one key and its raw value (as taken from a line).
void ApplyEnvironmentEntry(std::string_view key, std::string_view value);

// The environment file of the running program: the executable's path with the extension
// of its file name replaced by ".ENV" (".ENV" appended when it has none). Directory names
// are never cut, even when they contain a ".".
std::string EnvironmentFileName();

// ORVCOLSEQ with a list of characters: repeated characters are dropped (the first counts);
// the listed characters take, in list order, the weights of the positions they occupy (the
// set of their codes, ascending); others keep their code. A list of exactly 222 distinct
// characters is the complete order of 32-126 and 128-254: its first 95 characters get the
// weights 32-126 and the other 127 the weights 128-254, in list order (0-31, 127 and 255
// keep their codes). Applied to `table`, which starts as the identity.
void ApplyCollatingList(std::string_view list, std::array<uint8_t, 256>& table);

}  // namespace cantaro::values
