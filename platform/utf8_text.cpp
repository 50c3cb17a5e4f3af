#include "platform/utf8_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/charset.h"

namespace cantaro::platform {
namespace {

std::string Hex2(unsigned char c) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", c);
  return b;
}

std::string CodePoint(uint32_t cp) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", cp);
  return b;
}

// The length of the well-formed UTF-8 sequence at `s[i]` and its code point; 0 with
// `why` for a malformed one.
size_t DecodeOne(std::string_view s, size_t i, uint32_t* cp, std::string* why) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t length;
  uint32_t value;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // overlong below U+0800
    if (b0 == 0xED) high = 0x9F;  // surrogates U+D800..U+DFFF
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // overlong below U+10000
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    *why = b0 >= 0x80 && b0 <= 0xBF   ? "a stray continuation byte " + Hex2(b0)
           : b0 == 0xC0 || b0 == 0xC1 ? "an overlong form (byte " + Hex2(b0) + ")"
                                      : "the byte " + Hex2(b0) + ", which UTF-8 never uses";
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) {
      *why = "a sequence cut short after " + Hex2(b0);
      return 0;
    }
    unsigned char b = byte(i + k);
    unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi) {
      if (b >= 0x80 && b <= 0xBF && k == 1)
        *why = (b0 == 0xED   ? "a surrogate ("
                : b0 == 0xF4 ? "a code point above U+10FFFF ("
                             : "an overlong form (") +
               Hex2(b0) + " " + Hex2(b) + ")";
      else *why = "a sequence cut short after " + Hex2(b0);
      return 0;
    }
    value = value << 6 | (b & 0x3F);
  }
  *cp = value;
  return length;
}

// A letter followed by a combining accent (text in decomposed form, as some systems write
// file names and tags) as the one precomposed character it stands for, when the program's
// set has that character; 0 otherwise.
uint32_t Composed(uint32_t letter, uint32_t accent) {
  struct Accent {
    uint32_t mark;
    const char* letters;      // the base letters
    const char16_t* results;  // the precomposed character of each
  };
  static constexpr Accent kAccents[] = {
      {0x0300, "AEIOUaeiou", u"ÀÈÌÒÙàèìòù"},
      {0x0301, "AEIOUYaeiouy", u"ÁÉÍÓÚÝáéíóúý"},
      {0x0302, "AEIOUaeiou", u"ÂÊÎÔÛâêîôû"},
      {0x0303, "ANOano", u"ÃÑÕãñõ"},
      {0x0308, "AEIOUaeiouyY", u"ÄËÏÖÜäëïöüÿŸ"},
      {0x030A, "Aa", u"Åå"},
      {0x0327, "Cc", u"Çç"},
      {0x030C, "SsZz", u"ŠšŽž"},
  };
  if (letter >= 0x80) return 0;
  for (const Accent& a : kAccents) {
    if (a.mark != accent) continue;
    for (size_t k = 0; a.letters[k]; ++k)
      if (static_cast<uint32_t>(a.letters[k]) == letter) return a.results[k];
  }
  return 0;
}

std::string Utf8Of(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

bool TextFromUtf8(std::string_view utf8, TextSet set, bool replace, std::string* ansi,
                  std::string* why) {
  ansi->clear();
  ansi->reserve(utf8.size());
  size_t character = 0;
  for (size_t i = 0; i < utf8.size();) {
    ++character;
    // Most text is ASCII, which both sets hold as it is: a byte from 0x01 to 0x7F that no
    // combining accent follows (those begin with 0xCC or 0xCD) is stored unchanged.
    if (const auto b = static_cast<unsigned char>(utf8[i]); b != 0 && b < 0x80) {
      if (i + 1 == utf8.size() || (static_cast<unsigned char>(utf8[i + 1]) & 0xFE) != 0xCC) {
        ansi->push_back(static_cast<char>(b));
        ++i;
        continue;
      }
    }
    uint32_t cp = 0;
    std::string problem;
    size_t length = DecodeOne(utf8, i, &cp, &problem);
    char stored = '?';
    if (length == 0) {
      length = 1;  // with --replace, each byte of a malformed sequence becomes one "?"
      problem = "invalid UTF-8: " + problem;
    } else if (cp == 0) {
      problem = "a NUL character";
    } else {
      std::string sequence(utf8.substr(i, length));
      // Combining accents (U+0300..U+036F) begin with the byte 0xCC or 0xCD.
      if (i + length < utf8.size() &&
          (static_cast<unsigned char>(utf8[i + length]) & 0xFE) == 0xCC) {
        uint32_t accent = 0;
        std::string ignored;
        const size_t accent_length = DecodeOne(utf8, i + length, &accent, &ignored);
        if (const uint32_t composed = accent_length ? Composed(cp, accent) : 0) {
          cp = composed;
          length += accent_length;
          sequence = Utf8Of(composed);
        }
      }
      std::string one = Utf8ToAnsi(sequence);
      stored = one.size() == 1 ? one[0] : '?';
      if (stored == '?' && cp != '?') {
        problem = CodePoint(cp) + " \"" + std::string(utf8.substr(i, length)) +
                  "\" is not in the ANSI character set";
      } else if (set == TextSet::kOem && static_cast<unsigned char>(stored) >= 0x80 &&
                 OemToAnsiChar(AnsiToOemChar(stored)) != stored) {
        problem = CodePoint(cp) + " \"" + std::string(utf8.substr(i, length)) +
                  "\" is not in the file's OEM character set";
      }
    }
    if (!problem.empty()) {
      if (!replace) {
        *why = "character " + std::to_string(character) + ": " + problem;
        return false;
      }
      stored = '?';
    }
    ansi->push_back(stored);
    i += length;
  }
  return true;
}

}  // namespace cantaro::platform
