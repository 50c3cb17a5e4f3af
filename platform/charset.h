// Character sets. Program text is 8-bit ANSI (Windows-1252); OEM text is code page 437
// unless SetOemCodePage names another. Conversion to Unicode (UTF-8) happens only at the
// platform boundary. Tables are built once, through iconv, on first use.
#pragma once

#include <string>
#include <string_view>

namespace cantaro::platform {

// Chooses the OEM code page by its iconv name ("CP437", "CP850", ...). False when iconv
// does not know it (the previous one stays).
bool SetOemCodePage(const std::string& iconv_name);

// Byte-for-byte conversion between ANSI and OEM. A character the target set lacks becomes
// its unaccented letter (ANSI letters), else the single character iconv's transliteration
// offers in the C locale, else '_' (so a conversion never changes a text's length). Bytes
// below 0x80 are unchanged. Thread-safe.
char AnsiToOemChar(char c);
char OemToAnsiChar(char c);
void AnsiToOem(char* text, size_t size);
void OemToAnsi(char* text, size_t size);
std::string AnsiToOem(std::string_view text);
std::string OemToAnsi(std::string_view text);
// The ANSI-to-OEM table in use (256 entries, indexed by unsigned byte), for a conversion
// fused into a loop of one's own. It stays valid until the process ends.
const char* AnsiToOemTable();

// ANSI <-> UTF-8. Characters UTF-8 text holds that ANSI lacks become '?', and so does each
// byte of a malformed sequence. The five bytes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for U+0081 and so on, so every ANSI text survives a round trip.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// Classification and case of the 8-bit ANSI set as the desktop sees it (letters include
// the accented letters of Windows-1252).
bool IsAlpha(unsigned char c);
bool IsUpper(unsigned char c);
bool IsLower(unsigned char c);
bool IsDigit(unsigned char c);
unsigned char ToUpper(unsigned char c);
unsigned char ToLower(unsigned char c);

// The desktop's string comparison of two ANSI texts (used where the program asks for "the
// desktop's order"): negative, 0 or positive. A fixed rule, the same on every station
// whatever its locale: first by letters with case and accents ignored (other characters
// before digits, digits before letters), then by accents, then lower case before upper
// case; texts equal on all three levels are compared byte by byte. "a" < "A" < "\xE1" <
// "b" (a-acute), "Zeta" < "zoo", "cote" < "c\xF4te".
int DesktopCompare(std::string_view a, std::string_view b);

}  // namespace cantaro::platform
