// Internal to platform/: the base letter of an ANSI letter, used where a character set
// lacks an accented letter.
#pragma once

namespace cantaro::platform {

// The ASCII letter an ANSI letter is written with, keeping its case ('\xC9' -> 'E',
// '\x9A' -> 's', 'a' -> 'a'); '\0' for characters that are no letter or have none
// (\xDE, \xB5).
char AnsiBaseLetter(unsigned char c);

}  // namespace cantaro::platform
