#include "tools/vdbtool/csv.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/charset.h"

namespace cantaro::tools {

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
    if (field.size() > kMaxCsvField) {
      *error = "a field longer than " + std::to_string(kMaxCsvField) +
               " bytes (more than any field or memo holds)";
      return false;
    }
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
      if (fields->size() >= kMaxCsvFields) {
        *error = "more than " + std::to_string(kMaxCsvFields) + " fields in a row";
        return false;
      }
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

namespace {

// How each ANSI byte is written inside a CSV field: its UTF-8 form, a quote doubled. Four
// bytes are always stored and `length` of them kept, so that no byte takes a branch.
struct CsvForms {
  struct Form {
    char bytes[4] = {};
    uint8_t length = 1;
  };
  Form form[256];
  CsvForms() {
    for (int c = 0; c < 0x80; ++c) form[c].bytes[0] = static_cast<char>(c);
    form[static_cast<unsigned char>('"')] = {{'"', '"'}, 2};
    for (int c = 0x80; c <= 0xFF; ++c) {
      const char one = static_cast<char>(c);
      const std::string utf8 = platform::AnsiToUtf8(std::string_view(&one, 1));
      form[c].length = static_cast<uint8_t>(std::min<size_t>(utf8.size(), 4));
      std::memcpy(form[c].bytes, utf8.data(), form[c].length);
    }
  }
};

// Eight bytes at a time: a word with the high bit set in the bytes that are `c` (bits
// are set only where some byte is `c`, so the word is 0 exactly when none is).
constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
inline uint64_t BytesEqual(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kLow * c);
  return (x - kLow) & ~x & kHigh;
}
inline uint64_t Load8(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
// Bytes that change when written: a quote (doubled) and those from 0x80 up (UTF-8).
inline uint64_t Changing(uint64_t w) { return (w & kHigh) | BytesEqual(w, '"'); }
// Bytes that make the field quoted: a comma, a quote, CR, LF.
inline uint64_t Quoting(uint64_t w) {
  return BytesEqual(w, ',') | BytesEqual(w, '"') | BytesEqual(w, '\r') | BytesEqual(w, '\n');
}
inline bool IsChanging(unsigned char c) { return c >= 0x80 || c == '"'; }
inline bool IsQuoting(unsigned char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

}  // namespace

char* PutCsvField(char* out, std::string_view ansi) {
  static const CsvForms forms;
  const auto* p = reinterpret_cast<const unsigned char*>(ansi.data());
  const size_t n = ansi.size();
  // One pass, eight bytes at a time, tells whether the field is quoted and whether it is
  // written as it is (the common case) ...
  uint64_t quoting = 0, changing = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = Load8(p + i);
    quoting |= Quoting(w);
    changing |= Changing(w);
  }
  for (; i < n; ++i) {
    quoting |= IsQuoting(p[i]);
    changing |= IsChanging(p[i]);
  }
  if (quoting) *out++ = '"';
  if (changing == 0) {
    if (n) std::memcpy(out, p, n);
    out += n;
  } else {
    // ... otherwise words without a byte that changes are copied whole, the others byte
    // by byte through the table.
    i = 0;
    for (; i + 8 <= n; i += 8) {
      const uint64_t w = Load8(p + i);
      if (Changing(w) == 0) {
        std::memcpy(out, &w, 8);
        out += 8;
        continue;
      }
      for (size_t k = i; k < i + 8; ++k) {
        const CsvForms::Form& f = forms.form[p[k]];
        std::memcpy(out, f.bytes, 4);
        out += f.length;
      }
    }
    for (; i < n; ++i) {
      const CsvForms::Form& f = forms.form[p[i]];
      std::memcpy(out, f.bytes, 4);
      out += f.length;
    }
  }
  if (quoting) *out++ = '"';
  return out;
}

void AppendCsvField(std::string& row, std::string_view ansi) {
  const size_t old = row.size();
  row.resize(old + CsvFieldRoom(ansi.size()));
  row.resize(static_cast<size_t>(PutCsvField(row.data() + old, ansi) - row.data()));
}

}  // namespace cantaro::tools
