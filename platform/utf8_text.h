// Outside text (UTF-8) as program text, refusing what a file cannot store as given. Every
// import takes its texts through here, so that a CSV row and an audio file's tags follow
// one rule.
#pragma once

#include <string>
#include <string_view>

namespace cantaro::platform {

// The set a file's texts are stored in.
enum class TextSet { kAnsi, kOem };

// Converts UTF-8 to the program's ANSI text, refusing what cannot be stored as given:
// malformed UTF-8 (stray or missing continuation bytes, overlong forms, surrogates, code
// points above U+10FFFF), NUL, and characters the file's set lacks (any character outside
// the ANSI set; for an OEM file also the ANSI characters the OEM set lacks). With
// `replace` each such character is stored as "?" instead. A letter followed by a
// combining accent (decomposed text) is the precomposed letter it stands for ("o" and
// U+0308 are "ö"). False with `why` naming the character and its position (1-based, in
// characters).
bool TextFromUtf8(std::string_view utf8, TextSet set, bool replace, std::string* ansi,
                  std::string* why);

}  // namespace cantaro::platform
