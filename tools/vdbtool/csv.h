// CSV as vdbtool reads and writes it (RFC 4180, UTF-8), and the text of its fields in
// the table's character set.
//
// Reading is strict where the input is malformed and tolerant where it is merely usual:
// a quote that is not closed, text after a closing quote and an empty line between rows
// are refused; a UTF-8 byte-order mark before the header, empty lines at the end and a
// quote inside a field that does not begin with one (7" Single) are accepted; rows end
// with CRLF, LF or CR. A field longer than kMaxCsvField bytes, or a row of more than
// kMaxCsvFields fields, is malformed.
#pragma once

#include <cstdio>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_text.h"

namespace cantaro::tools {

// The largest field and the most fields a row may have: far beyond what a record holds
// (a record is below 16 KB, a memo's text at most 64 KB, in up to 4 bytes a character),
// so that a file that is no CSV (one huge line, an unclosed quote at its start) is
// refused at once rather than read whole into memory.
inline constexpr size_t kMaxCsvField = 1 << 20;
inline constexpr size_t kMaxCsvFields = 1 << 16;

class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(*in.rdbuf()) {}
  // Reads the next record into `fields`. False at the end of the input, or with `error`
  // set when the input is malformed.
  bool Next(std::vector<std::string>* fields, std::string* error);
  // Bytes consumed so far (for progress).
  uint64_t Consumed() const { return consumed_; }

 private:
  int Get();
  int Peek() { return in_.sgetc(); }
  bool ReadRecord(std::vector<std::string>* fields, std::string* error);

  // Read straight from the stream's buffer: a character through the stream itself costs a
  // guard object each, which was a tenth of an import's time.
  std::streambuf& in_;
  uint64_t consumed_ = 0;
  bool first_ = true;
  bool blank_line_ = false;   // the record read was a line without any character
  size_t pending_empty_ = 0;  // empty lines read and not yet known to be at the end
};

// One CSV field: quoted when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string_view utf8);
// Writes the ANSI text `ansi` at `out` as one CSV field in UTF-8 (as CsvField of its
// UTF-8 form) and answers the end of what it wrote; `out` must have room for
// CsvFieldRoom(ansi.size()) bytes (a character takes at most 3, and a little more is
// written than kept).
constexpr size_t CsvFieldRoom(size_t ansi_size) { return 4 * ansi_size + 8; }
char* PutCsvField(char* out, std::string_view ansi);
// The same appended to `row`.
void AppendCsvField(std::string& row, std::string_view ansi);

// The set a table's texts are stored in, and the conversion of a field's text that
// refuses what the table cannot store as given (platform/utf8_text.h).
using platform::TextFromUtf8;
using platform::TextSet;

}  // namespace cantaro::tools
