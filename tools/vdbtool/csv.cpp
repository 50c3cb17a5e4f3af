#include "tools/vdbtool/csv.h"

#include <cstdio>
#include <vector>

#include "platform/charset.h"

namespace cantaro::tools {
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
      else
        *why = "a sequence cut short after " + Hex2(b0);
      return 0;
    }
    value = value << 6 | (b & 0x3F);
  }
  *cp = value;
  return length;
}

}  // namespace

int CsvReader::Get() {
  int c = in_.sbumpc();
  if (c != EOF) ++consumed_;
  return c;
}

bool CsvReader::ReadRecord(std::vector<std::string>* fields, std::string* error) {
  fields->clear();
  blank_line_ = false;
  std::string field;
  bool quoted = false, any = false, was_quoted = false;
  if (first_) {
    first_ = false;
    // A UTF-8 byte-order mark before the header is not part of it.
    if (Peek() == 0xEF) {
      Get();
      if (Get() != 0xBB || Get() != 0xBF) {
        *error = "the input begins with a broken byte-order mark";
        return false;
      }
    }
  }
  for (;;) {
    int c = Get();
    if (c == EOF) {
      if (quoted) {
        *error = "a quoted field is not closed";
        return false;
      }
      if (!any) return false;
      fields->push_back(field);
      return true;
    }
    any = true;
    if (quoted) {
      if (c == '"') {
        if (Peek() == '"') {
          Get();
          field += '"';
        } else {
          quoted = false;
          int next = Peek();
          if (next != ',' && next != '\r' && next != '\n' && next != EOF) {
            *error = "text follows the closing quote of a field";
            return false;
          }
        }
      } else {
        field += static_cast<char>(c);
      }
      continue;
    }
    if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields->push_back(field);
      field.clear();
      was_quoted = false;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && Peek() == '\n') Get();
      blank_line_ = fields->empty() && field.empty() && !was_quoted;
      fields->push_back(field);
      return true;
    } else {
      field += static_cast<char>(c);
    }
  }
}

bool CsvReader::Next(std::vector<std::string>* fields, std::string* error) {
  for (;;) {
    if (!ReadRecord(fields, error)) {
      // Empty lines before the end are the usual end of a file.
      pending_empty_ = 0;
      return false;
    }
    if (blank_line_) {
      ++pending_empty_;
      continue;
    }
    if (pending_empty_ > 0) {
      pending_empty_ = 0;
      *error = "an empty line stands before this row";
      return false;
    }
    return true;
  }
}

std::string CsvField(std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void AppendCsvField(std::string& row, std::string_view ansi) {
  // The UTF-8 form of each character from 0x80 up, made once.
  static const std::vector<std::string> upper = [] {
    std::vector<std::string> forms(128);
    for (int c = 0x80; c <= 0xFF; ++c) {
      const char one = static_cast<char>(c);
      forms[c - 0x80] = platform::AnsiToUtf8(std::string_view(&one, 1));
    }
    return forms;
  }();
  const bool quote = ansi.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quote) row += '"';
  for (char c : ansi) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      row += upper[u - 0x80];
      continue;
    }
    if (c == '"') row += '"';
    row += c;
  }
  if (quote) row += '"';
}

bool TextFromUtf8(std::string_view utf8, TextSet set, bool replace, std::string* ansi,
                  std::string* why) {
  ansi->clear();
  size_t character = 0;
  for (size_t i = 0; i < utf8.size();) {
    ++character;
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
      std::string one = platform::Utf8ToAnsi(utf8.substr(i, length));
      stored = one.size() == 1 ? one[0] : '?';
      if (stored == '?' && cp != '?') {
        problem = CodePoint(cp) + " \"" + std::string(utf8.substr(i, length)) +
                  "\" is not in the ANSI character set";
      } else if (set == TextSet::kOem && static_cast<unsigned char>(stored) >= 0x80 &&
                 platform::OemToAnsiChar(platform::AnsiToOemChar(stored)) != stored) {
        problem = CodePoint(cp) + " \"" + std::string(utf8.substr(i, length)) +
                  "\" is not in the file's OEM character set";
      }
    }
    if (!problem.empty()) {
      if (!replace) {
        *why = "character " + std::to_string(character) + ": " + problem +
               " (--replace stores \"?\" instead)";
        return false;
      }
      stored = '?';
    }
    ansi->push_back(stored);
    i += length;
  }
  return true;
}

}  // namespace cantaro::tools
