#include "tools/vdbtool/csv.h"

#include <cstdio>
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

}  // namespace cantaro::tools
