// vdbtool's data commands: info, check, export, import and dump of VDB files.
//
// FILE is the path of a VDB file, optionally followed by "\!TABLE". A table is worked on
// through the driver with a declaration built from the table definition stored in the
// file, so any VDB file can be read and written, not only the song file; info, check and
// dump also read the file's tree directly.
//
// CSV (RFC 4180, UTF-8): a header row of the field labels, then the memo labels; strings
// without their trailing blanks, numbers in decimal, packed decimals with their places;
// an array field has one column per element, labelled "NAME[i]".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/clear.h"
#include "access/owned_declaration.h"
#include "access/transaction.h"
#include "access/view_export.h"
#include "app/song_file.h"
#include "platform/charset.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tools/vdbtool/command.h"
#include "values/error.h"
#include "values/messages.h"
#include "values/string_stack.h"
#include "vdb/driver.h"
#include "vdb/file_ops.h"
#include "vdb/file_ops_storage.h"
#include "vdb/format.h"
#include "vdb/page_cache.h"
#include "vdb/table.h"
#include "vdb/table_definition.h"
#include "vdb/table_headers.h"
#include "vdb/vdb_file.h"

namespace cantaro::tools {

// The commands read args[0], and RunImport also args[1], without looking at the size of args, so
// the caller must have made sure that these positional arguments are there. Options are looked for
// after them.
CommandResult RunInfo(const CommandArgs& args);
CommandResult RunCheck(const CommandArgs& args);
CommandResult RunExport(const CommandArgs& args);
CommandResult RunImport(const CommandArgs& args);
CommandResult RunDump(const CommandArgs& args);

namespace {

// The import's memory (--memory): without --transaction-size it commits whenever the
// changed pages of its transaction reach about five eighths of it, so that a CSV that fits is one
// transaction and a larger one goes in the largest transactions that fit. A changed page
// of the song file takes about 10 KiB with its records and bookkeeping (measured: 26,730
// pages of 100,000 songs in one transaction, 282 MiB), and the pages are counted, not
// weighed, so the figure is an estimate.
constexpr long kImportMemoryMib = 44;
// In bytes. With the default 44 MiB the limit becomes 46,137,344 * 5 / 8 / 10,240 = 2816 changed
// pages per transaction; with the smallest accepted value, 4 MiB, it is 256.
constexpr size_t kChangedPageMemory = 10 << 10;

using vdb::Record;
using vdb::StoredDefinition;

constexpr unsigned kReadShared = 0x40;   // read, deny none
constexpr unsigned kWriteShared = 0x42;  // read and write, deny none

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters by the fixed buffer. Text that can grow longer, such as a
// whole listing or a field's value, has to be joined with + and not passed through here.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The limit counts bytes, not digits: 50 bytes at the default limit give 96 digits and "...".
// Bytes are cast to unsigned first, since a negative char would be widened and print as eight
// digits.
std::string Hex(std::string_view bytes, size_t limit = 48) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i)
    out += Format("%02X", static_cast<uint8_t>(bytes[i]));
  if (bytes.size() > limit) out += "...";
  return out;
}

// Takes off blanks and NULs in any mixture, at the end only, so leading blanks stay. A text of
// nothing but blanks becomes empty.
std::string Clip(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

// Works byte by byte on ANSI text. The cast to unsigned char keeps letters above 127 from reaching
// ToUpper as negative numbers.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return s;
}

// --- The file's tables, read from the tree directly --------------------------------------

struct StoredTable {
  std::string name;
  // The first four bytes of the headers of this table's data, key, counter, memo and definition
  // records.
  uint32_t id = 0;
  StoredDefinition definition;
  // False when the stored definition could not be decoded. The table stays in the list all the
  // same, so that info and check can report it and dump can show its records in hex.
  bool definition_ok = false;
};

// The tables hold their own copies of names and definitions, so they stay usable after `file` has
// been reset. The commands that go on through the driver rely on this: they close the raw file
// first and keep the list.
struct RawFile {
  std::unique_ptr<vdb::VdbFile> file;
  std::vector<StoredTable> tables;
};

// Collects the definition blocks of one table and joins them in the order of their numbers. On a
// failed read `status` is set and the result is empty; a table without blocks also gives an empty
// result, so the caller has to look at the status to tell the two apart.
std::string DefinitionStream(vdb::BTree& tree, uint32_t id, vdb::Status* status) {
  std::string stream;
  // The bare prefix sorts before the headers that extend it, so the first NextAfter lands on the
  // table's first block. From then on `at` is the header last read.
  std::string at = vdb::KindPrefix(id, vdb::kKindDefinition);
  std::map<uint16_t, std::string> blocks;
  for (;;) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) {
      *status = found.status();
      return stream;
    }
    if (!*found || !vdb::HasPrefix(r.Header(), id, vdb::kKindDefinition) || r.Header().size() != 7)
      break;
    at = std::string(r.Header());
    // The block number is stored low byte first: bytes 01 02 are block 0x0201, 513. In plain byte
    // order block 256 (00 01) would come before block 1 (01 00), which is why the blocks go
    // through a map sorted by number before they are joined.
    uint16_t block = static_cast<uint16_t>(static_cast<uint8_t>(at[5]) | static_cast<uint8_t>(at[6]) << 8);
    blocks[block] = std::string(r.Data());
  }
  // Blocks are read by exact number; a missing one reads as zeros.
  if (!blocks.empty()) {
    // The counter is wider than the block number on purpose: if the last block were 65535, a
    // 16-bit counter would wrap to 0 and the loop would not end.
    for (uint32_t b = 0; b <= blocks.rbegin()->first; ++b) {
      auto it = blocks.find(static_cast<uint16_t>(b));
      stream += it == blocks.end() ? std::string(vdb::kDefinitionBlockSize, '\0') : it->second;
    }
  }
  return stream;
}

// Opens the physical file (completing or abandoning an interrupted write when `mode`
// allows writing) and reads its table names and definitions.
vdb::Status OpenRaw(const std::string& path, unsigned mode, RawFile* out) {
  // Tables are appended to out->tables without clearing it, so `out` must be a fresh RawFile. A
  // caller that opens the file a second time assigns RawFile{} first.
  auto opened = vdb::VdbFile::Open(path, mode);
  if (!opened.ok()) return opened.status();
  out->file = std::move(*opened);
  vdb::BTree& tree = out->file->tree();
  // A table name record has this one byte followed by the name as its header, and the table's id
  // as its data. The walk therefore starts at the byte alone and stops at the first header that
  // begins with another one.
  std::string at(1, static_cast<char>(vdb::kKindTableName));
  for (;;) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) return found.status();
    if (!*found || r.Header().empty() || static_cast<uint8_t>(r.Header()[0]) != vdb::kKindTableName)
      break;
    at = std::string(r.Header());
    StoredTable t;
    t.name = at.substr(1);
    t.id = vdb::ReadId(r.Data());
    vdb::Status status;
    std::string stream = DefinitionStream(tree, t.id, &status);
    if (!status.ok()) return status;
    // A definition that does not decode does not fail the open, so one damaged table does not keep
    // the others from being listed or checked. A read error in the tree does fail it, just above.
    t.definition_ok = vdb::DecodeStoredDefinition(stream, &t.definition);
    out->tables.push_back(std::move(t));
  }
  return vdb::Status::Ok();
}

// Turns a file layer status into the numbering the driver's errors are shown in: system errors are
// moved up by 300, so system code 5 prints as error 305, while other codes keep their number.
// Internal errors have no such number and print their own text.
std::string Describe(const vdb::Status& s) {
  if (s.IsInternal()) return s.ToString();
  int code = s.kind() == vdb::Status::Kind::kSystem ? 300 + s.code() : s.code();
  return Format("error %d, %s", code, values::PostedErrorText(code).c_str());
}

// --- A table through the driver ------------------------------------------------------------

struct Target {
  std::string path;   // completed
  std::string table;  // upper case, "UNNAMED" without a table part
  std::string name;   // as given (for the declaration)
};

// False when the name cannot be split into path and table. The table part is later compared
// exactly with the stored names by FindTable, so it depends on SplitFileName delivering it in
// upper case.
bool ParseTarget(const std::string& file, Target* out) {
  vdb::SplitName split;
  if (!vdb::SplitFileName(file, &split)) return false;
  out->path = split.path;
  out->table = split.table;
  out->name = file;
  return true;
}

// Reads the error that is posted at this moment, so it must be called before anything else that
// may post or clear one, such as a close or a rollback.
std::string DriverError(const std::string& what) {
  return Format("%s failed: error %d, %s", what.c_str(), values::GetErrorCode(),
                Clip(values::GetErrorText()).c_str());
}

struct OpenTable {
  std::unique_ptr<access::OwnedDeclaration> decl;
  std::unique_ptr<vdb::VdbTable> scratch;  // for building key values in checks
  // The driver object is set while the file is open, so a declaration whose open failed is not
  // closed. The body runs before the members are destroyed, so the declaration still exists during
  // the close.
  ~OpenTable() {
    if (decl && decl->file.driver_object) access::CallFile(vdb::kOpCloseFile, &decl->file);
  }
};

// Opens `target`'s table through the driver with a declaration from its definition.
bool OpenThroughDriver(const Target& target, const StoredDefinition& definition, unsigned mode,
                       OpenTable* out, std::string* error) {
  // A null result comes with the reason already in `error`. The declaration is stored in `out`
  // before the open, because the driver works on it for as long as the table is open.
  out->decl = access::DeclarationFromDefinition(definition, target.name, vdb::kFileCreate, error);
  if (!out->decl) return false;
  access::CallFile(vdb::kOpOpenFile, &out->decl->file, {static_cast<access::DriverArg>(mode)});
  // Driver calls report failure through the posted error code and not through their result, so the
  // code has to be read after each call whose failure matters.
  if (values::GetErrorCode() != 0) {
    *error = DriverError("open");
    return false;
  }
  return true;
}

// The comparison is exact, case included. The pointer leads into raw.tables and is invalid once
// that list is replaced, so RunImport looks the table up again after it has created it and read
// the file anew.
const StoredTable* FindTable(const RawFile& raw, const std::string& name) {
  for (const StoredTable& t : raw.tables)
    if (t.name == name) return &t;
  return nullptr;
}

// --- Values of fields as text ----------------------------------------------------------------

struct Column {
  // A column stands for either a field element or a memo: one of `field` and `memo` is an index
  // and the other is -1. The commands test `memo` first and use `field` otherwise.
  std::string label;
  int field = -1;        // index into the table's fields, or -1 for a memo
  uint32_t element = 0;  // array element
  int memo = -1;
};

// Gives the columns in record order with the memos last. A group gets no column but still counts
// in the numbering of unnamed fields: an unnamed field right after a group in first place is
// FIELD2.
std::vector<Column> Columns(const vdb::VdbTable& table) {
  std::vector<Column> columns;
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const vdb::VdbField& f = table.fields[i];
    if (f.type == vdb::field_type::kGroup) continue;
    std::string label = f.name.value_or(Format("FIELD%zu", i + 1));
    // Labels count elements from 1 while `element` counts from 0, so NAME[3] is element 2.
    for (uint32_t e = 0; e < f.element_count; ++e) {
      std::string l = f.element_count > 1 ? Format("%s[%u]", label.c_str(), e + 1) : label;
      columns.push_back({l, static_cast<int>(i), e, -1});
    }
  }
  for (size_t m = 0; m < table.memos.size(); ++m)
    columns.push_back({table.memos[m].label.value_or(Format("MEMO%zu", m + 1)), -1, 0, static_cast<int>(m)});
  return columns;
}

// total_size covers the whole array: 40 bytes with 10 elements are 4 bytes per element. The test
// keeps an element count of 0 from dividing by zero.
uint32_t ElementSize(const vdb::VdbField& f) {
  return f.element_count ? f.total_size / f.element_count : f.total_size;
}

// Fields can lie at any offset in the record, so the value is copied out. Reading through a cast
// pointer could be misaligned and would break the aliasing rules.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Packed decimals hold two digits per byte and give one half byte to the sign. With a leading sign
// the first half byte is the sign, and any value but 0 means negative; with a trailing sign it is
// the last one, and D means negative. With two places, 01 23 45 gives 123.45 in the first form,
// and 12 34 5D gives -123.45 in the second.
std::string PackedText(const uint8_t* p, uint32_t size, uint8_t places, bool trailing_sign) {
  std::string digits;
  bool negative = false;
  for (uint32_t i = 0; i < size; ++i) {
    int hi = p[i] >> 4, lo = p[i] & 0x0F;
    if (!trailing_sign && i == 0) {
      negative = hi != 0;
      // A half byte above 9 is no decimal digit. It is shown as 9, so the output keeps its digit
      // count and holds digits only.
      digits.push_back(static_cast<char>('0' + std::min(lo, 9)));
      continue;
    }
    digits.push_back(static_cast<char>('0' + std::min(hi, 9)));
    if (trailing_sign && i + 1 == size) {
      negative = lo == 0x0D;
    } else {
      digits.push_back(static_cast<char>('0' + std::min(lo, 9)));
    }
  }
  if (places > 0 && places < digits.size())
    digits.insert(digits.size() - places, ".");
  size_t nz = digits.find_first_not_of('0');
  // Strips leading zeros but leaves one before the point, and one for a plain zero. Bytes 00 00 05
  // with two places are "000.05" here: the first character that is not 0 is the point at index 3,
  // so the text is cut from index 2 and gives 0.05. "00000" has no such character and gives its
  // last digit, 0.
  if (nz == std::string::npos || digits[nz] == '.') nz = nz == std::string::npos ? digits.size() - 1 : nz - 1;
  digits = digits.substr(nz);
  return (negative ? "-" : "") + digits;
}

// Turns one element of a field into text, reading from a record image laid out like the table.
// Strings come back in the character set of the record; no conversion happens here.
std::string FieldText(const vdb::VdbField& f, uint32_t element, const uint8_t* record) {
  namespace ft = vdb::field_type;
  uint32_t size = ElementSize(f);
  // The third element (2) of a 4-byte array at offset 10 starts at 10 + 2 * 4 = 18.
  const uint8_t* p = record + f.offset + element * size;
  switch (f.type) {
    case ft::kByte: return std::to_string(p[0]);
    case ft::kShort: return std::to_string(Load<int16_t>(p));
    case ft::kUShort: return std::to_string(Load<uint16_t>(p));
    case ft::kLong: return std::to_string(Load<int32_t>(p));
    case ft::kULong: return std::to_string(Load<uint32_t>(p));
    // Nine significant digits for a float, and seventeen for the double below, are enough for the
    // text to read back as the same value.
    case ft::kSReal: return Format("%.9g", Load<float>(p));
    case ft::kReal: return Format("%.17g", Load<double>(p));
    case ft::kDecimal: return PackedText(p, size, f.decimal_places, false);
    case ft::kPDecimal: return PackedText(p, size, f.decimal_places, true);
    case ft::kString: return Clip(std::string_view(reinterpret_cast<const char*>(p), size));
    case ft::kCString: {
      // The terminator may be absent when the text fills the field, so the search is limited to
      // the field and the whole size is then taken.
      const void* end = std::memchr(p, 0, size);
      size_t n = end ? static_cast<const uint8_t*>(end) - p : size;
      return Clip(std::string_view(reinterpret_cast<const char*>(p), n));
    }
    case ft::kPString: {
      // The first byte is the length. It is limited to the room after it, so a damaged length
      // cannot lead the read past the field.
      size_t n = size ? std::min<size_t>(p[0], size - 1) : 0;
      return Clip(std::string_view(reinterpret_cast<const char*>(p + 1), n));
    }
    // Types without a case above are shown in hex, with a limit of 4096 bytes in place of the
    // usual 48. SetField takes no such text back.
    default: return Hex(std::string_view(reinterpret_cast<const char*>(p), size), 4096);
  }
}

// Stores `text` into a field element; false with `why` when it does not fit or read.
bool SetField(const vdb::VdbField& f, uint32_t element, uint8_t* record, const std::string& text,
              std::string* why) {
  namespace ft = vdb::field_type;
  uint32_t size = ElementSize(f);
  uint8_t* p = record + f.offset + element * size;
  // Shared by the integer types; `v` receives the number. Empty text counts as 0. The whole text
  // must be used up, so "12a", " 12" and "+5" are refused, and the range is checked here because
  // the casts below would silently drop the upper bits: 300 for a byte would become 44.
  auto integer = [&](long long lo, long long hi, long long* v) {
    if (text.empty()) {
      *v = 0;
      return true;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *v);
    if (ec != std::errc() || end != text.data() + text.size() || *v < lo || *v > hi) {
      *why = Format("\"%s\" is not a number that fits %s", text.c_str(), f.name.value_or("?").c_str());
      return false;
    }
    return true;
  };
  long long v = 0;
  switch (f.type) {
    case ft::kByte: if (!integer(0, 255, &v)) return false; p[0] = static_cast<uint8_t>(v); return true;
    case ft::kShort: {
      if (!integer(-32768, 32767, &v)) return false;
      int16_t x = static_cast<int16_t>(v); std::memcpy(p, &x, 2); return true;
    }
    case ft::kUShort: {
      if (!integer(0, 65535, &v)) return false;
      uint16_t x = static_cast<uint16_t>(v); std::memcpy(p, &x, 2); return true;
    }
    case ft::kLong: {
      if (!integer(INT32_MIN, INT32_MAX, &v)) return false;
      int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); return true;
    }
    case ft::kULong: {
      if (!integer(0, UINT32_MAX, &v)) return false;
      uint32_t x = static_cast<uint32_t>(v); std::memcpy(p, &x, 4); return true;
    }
    // Empty text stores 0. The text must be used up to its end, and the finite test refuses "inf"
    // and "nan" as well as numbers too large for a double, such as 1e999, which strtod returns as
    // infinity.
    case ft::kSReal:
    case ft::kReal: {
      double d = 0;
      if (!text.empty()) {
        char* end = nullptr;
        d = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !std::isfinite(d)) {
          *why = Format("\"%s\" is not a number for %s", text.c_str(), f.name.value_or("?").c_str());
          return false;
        }
      }
      if (f.type == ft::kSReal) { float x = static_cast<float>(d); std::memcpy(p, &x, 4); }
      else std::memcpy(p, &d, 8);
      return true;
    }
    case ft::kString:
    case ft::kCString:
    case ft::kPString: {
      // One byte of a C string is needed for the terminator, and one of a Pascal string for the
      // length, so a field of 20 bytes takes 19 characters. A plain string uses its full size.
      // Longer text is refused and not cut.
      size_t room = f.type == ft::kString ? size : (size ? size - 1 : 0);
      if (text.size() > room) {
        *why = Format("the text for %s is longer than its %zu characters",
                      f.name.value_or("?").c_str(), room);
        return false;
      }
      if (f.type == ft::kString) {
        // The field is filled before the text is copied in, so a shorter text leaves nothing of
        // the old contents behind it. The fill matches the type: blanks here, zeros for the other
        // two, where they also end the C string.
        std::memset(p, ' ', size);
        std::memcpy(p, text.data(), text.size());
      } else if (f.type == ft::kCString) {
        std::memset(p, 0, size);
        std::memcpy(p, text.data(), text.size());
      } else {
        std::memset(p, 0, size);
        p[0] = static_cast<uint8_t>(text.size());
        std::memcpy(p + 1, text.data(), text.size());
      }
      return true;
    }
    default:
      // The remaining types, packed decimals among them, accept empty text only. It leaves the
      // field as the caller cleared it, so a CSV may carry such a column as long as its values are
      // empty.
      if (!text.empty()) {
        *why = Format("%s cannot be imported (type %d)", f.name.value_or("?").c_str(), f.type);
        return false;
      }
      return true;
  }
}

// --- CSV ------------------------------------------------------------------------------------

std::string CsvField(const std::string& utf8) {
  // Quotes are added only where a reader would otherwise split or misread the text. Inside them a
  // quote is doubled: a"b becomes "a""b".
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Reads one CSV record; false at the end of the input, `error` set for a broken quote.
bool ReadCsvRecord(std::istream& in, std::vector<std::string>* fields, std::string* error) {
  // Straight from the stream's buffer: a character through the stream itself costs a
  // guard object each, which was a tenth of an import's time.
  std::streambuf& buffer = *in.rdbuf();
  // The end of the input has its own int value, so `c` below must stay an int: stored in a char it
  // could not be told from a real byte.
  constexpr int kEnd = std::char_traits<char>::eof();
  fields->clear();
  std::string field;
  // `any` records that at least one character was read. It tells the end of the input after a
  // final line break, where there is no further record, from a last record that has no line break
  // after it.
  bool quoted = false, any = false, was_quoted = false;
  for (;;) {
    int c = buffer.sbumpc();
    if (c == kEnd) {
      // `error` is set here and never cleared, while a plain end of input also returns false. The
      // caller must empty `error` before the call to tell the two apart.
      if (quoted) {
        *error = "a quoted field is not closed";
        return false;
      }
      if (!any) return false;
      fields->push_back(std::move(field));
      return true;
    }
    any = true;
    if (quoted) {
      if (c == '"') {
        // Looks one character ahead: two quotes in a row are one quote of the text, and a single
        // one closes the quoted part. So "a""b" reads as a"b.
        if (buffer.sgetc() == '"') {
          buffer.sbumpc();
          field += '"';
        } else {
          quoted = false;
        }
      } else {
        field += static_cast<char>(c);
      }
      // Everything inside quotes is dealt with by now, so commas and line breaks there never reach
      // the tests below and stay part of the field.
      continue;
    }
    // A quote opens a quoted field only at the field's start. In ab"c it is an ordinary character.
    if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields->push_back(std::move(field));
      field.clear();
      was_quoted = false;
    } else if (c == '\r' || c == '\n') {
      // CRLF, LF and a lone CR all end a record. The LF of a CRLF must be taken here, or it would
      // be read as an extra empty record. A blank line gives one empty field, which the import
      // then refuses unless the header has just one column.
      if (c == '\r' && buffer.sgetc() == '\n') buffer.sbumpc();
      fields->push_back(std::move(field));
      return true;
    } else {
      field += static_cast<char>(c);
    }
  }
}

// --- Commands ---------------------------------------------------------------------------------

std::string HeaderSummary(const vdb::FileHeader& h) {
  // The strings made for the arguments live until the end of this statement, so their c_str()
  // pointers hold for the call. Differing file length and shadow end are the mark of an
  // interrupted write.
  std::string out = Format("file length %u, shadow end %u%s, id counter %u, change counter %u, root %s\n",
                           h.file_length, h.shadow_end,
                           h.file_length == h.shadow_end ? "" : " (interrupted write)",
                           h.id_counter, h.change_counter,
                           h.root == vdb::kNoRoot ? "none" : std::to_string(h.root).c_str());
  // Starts at 1, so class 0 is not listed, and classes with an empty range are passed over.
  for (int c = 1; c < vdb::kClassCount; ++c)
    if (h.classes.end[c] > h.classes.start[c])
      out += Format("  class %d: units %u-%u, %u pages\n", c, h.classes.start[c], h.classes.end[c],
                    h.classes.Pages(c));
  return out;
}

// Fields and keys are numbered from 0 in the table and shown from 1 here. RunDump prints the
// stored key number, so key 1 in this listing is key 0 in a dump.
std::string DescribeTable(vdb::VdbTable& t) {
  std::string out;
  for (const vdb::VdbField& f : t.fields)
    out += Format("  field %u %s: type %u, offset %u, size %u%s\n", f.position + 1,
                  f.name.value_or("").c_str(), f.type, f.offset, f.total_size,
                  f.element_count > 1 ? Format(", %u elements", f.element_count).c_str() : "");
  for (const vdb::VdbKey& k : t.keys) {
    std::string parts;
    // Lists the key's fields in order, with "-" before a descending one, for example "NAME,
    // -YEAR".
    for (const vdb::KeyComponent& c : k.components)
      parts += (parts.empty() ? "" : ", ") + std::string(c.descending ? "-" : "") +
               t.fields[c.field].name.value_or("?");
    out += Format("  key %u %s: attributes 0x%X, %s\n", k.number + 1, k.label.value_or("").c_str(),
                  k.attributes, parts.c_str());
  }
  for (const vdb::VdbMemo& m : t.memos)
    out += Format("  memo %s: size %u, flags 0x%02X\n", m.label.value_or("").c_str(), m.size, m.flags);
  return out;
}

}  // namespace

CommandResult RunInfo(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Fail("no file name");
  RawFile raw;
  if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
    return Fail(target.path + ": " + Describe(s));
  std::string out = target.path + "\n" + HeaderSummary(raw.file->header());
  // The header text is already taken, so the raw file is closed before the driver opens the same
  // file. The table list stays.
  raw.file.reset();
  if (raw.tables.empty()) return Line(out + "no tables");
  // The table names as the driver lists them ("PNM="), from an open table of the file.
  OpenTable first;
  std::string error;
  Target first_target = target;
  // Any open table will do for asking the driver for the names, so the first one found in the tree
  // is used.
  first_target.name = target.path + "\\!" + raw.tables[0].name;
  if (!OpenThroughDriver(first_target, raw.tables[0].definition, kReadShared, &first, &error))
    return Fail(error);
  std::vector<std::string> names;
  // Each call sends the name received last and gets the one after it; the empty name at the start
  // asks for the first, and an empty answer ends the list. The count test stops the loop if the
  // driver keeps answering with names beyond the number stored in the file.
  for (std::string name;;) {
    // The option goes in and the answer comes back over the string stack, so each push here needs
    // the pop below to keep the stack level.
    values::PushCopy("PNM=" + name);
    access::CallFile(vdb::kOpSendOption, &first.decl->file);
    name = values::PopString();
    if (name.empty() || names.size() > raw.tables.size()) break;
    names.push_back(name);
  }
  for (const std::string& name : names) {
    const StoredTable* stored = FindTable(raw, name);
    out += Format("table %s (id %u)", name.c_str(), stored ? stored->id : 0);
    // A table that cannot be decoded or opened gets a note in its line, and the listing goes on
    // with the next one.
    if (!stored || !stored->definition_ok) {
      out += ": definition does not decode\n";
      continue;
    }
    OpenTable table;
    Target t = target;
    t.name = target.path + "\\!" + name;
    if (!OpenThroughDriver(t, stored->definition, kReadShared, &table, &error)) {
      out += ": " + error + "\n";
      continue;
    }
    int32_t count = access::CallFile(vdb::kOpCountRecords, &table.decl->file);
    out += Format(", %d records\n", count);
    // The driver object of an open file is the driver's own table, so the fields and keys shown
    // are those it really works with.
    out += DescribeTable(*static_cast<vdb::VdbTable*>(table.decl->file.driver_object));
  }
  // Line's output is followed by a newline of its own, so the last one is dropped to avoid an
  // empty line at the end.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return Line(out);
}

CommandResult RunExport(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Fail("no file name");
  std::string key_label, filter, order;
  for (size_t i = 1; i < args.size(); ++i) {
    // An option that takes a value matches only when an argument follows it. As the last argument
    // it falls through to the unknown option message.
    if (args[i] == "--key" && i + 1 < args.size()) {
      key_label = args[++i];
    } else if (args[i] == "--physical") {
      // Physical order is the default, so this only undoes an earlier --key; of the two options
      // the later one wins.
      key_label.clear();
    } else if (args[i] == "--filter" && i + 1 < args.size()) {
      filter = args[++i];
    } else if (args[i] == "--order" && i + 1 < args.size()) {
      order = args[++i];
    } else {
      return Fail("unknown option " + args[i]);
    }
  }
  RawFile raw;
  if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
    return Fail(target.path + ": " + Describe(s));
  raw.file.reset();
  const StoredTable* stored = FindTable(raw, target.table);
  if (!stored) return Fail("the file holds no table " + target.table);
  OpenTable table;
  std::string error;
  if (!OpenThroughDriver(target, stored->definition, kReadShared, &table, &error)) return Fail(error);
  access::FileDecl* file = &table.decl->file;
  auto* t = static_cast<vdb::VdbTable*>(file->driver_object);
  std::vector<Column> columns = Columns(*t);
  // Sets the starting point and the order of the reads: the file's own order, or the named key's.
  // It has to come before the first ReadNext.
  if (key_label.empty()) {
    access::CallFile(vdb::kOpSetFileStart, file);
  } else {
    access::KeyDecl* key = table.decl->KeyNamed(key_label);
    if (!key) return Fail("no key " + key_label);
    access::CallKey(vdb::kOpSetKeyStart, key);
  }
  // With --filter or --order the records come through a view over the file.
  access::ViewReading reading(file);
  // Open returns the reason for a failure, and an empty text when it worked.
  if (std::string why = reading.Open(filter, order); !why.empty()) return Fail(why);
  std::string out;
  for (size_t c = 0; c < columns.size(); ++c)
    out += (c ? "," : "") + CsvField(columns[c].label);
  for (;;) {
    // Each read refills file->record and the memo buffers in place, so the row must be turned into
    // text before the next one. 33 is the code that ends the records; other codes are failures,
    // and then no partial CSV is returned.
    int error_code = reading.ReadNext();
    if (error_code == 33) break;
    if (error_code != 0) return Fail(DriverError("read"));
    // The line break goes before each row and not after it, so the last row is left open for the
    // ending added below.
    out += "\r\n";
    for (size_t c = 0; c < columns.size(); ++c) {
      const Column& col = columns[c];
      std::string text;
      if (col.memo >= 0) {
        const vdb::VdbMemo& m = t->memos[col.memo];
        // A blob may hold any bytes, so exactly its length is taken. A text memo is a buffer
        // padded to full size, and its padding is cut off.
        text = m.Blob() ? std::string(m.buffer.data(), m.length)
                        : Clip(std::string_view(m.buffer.data(), m.buffer.size()));
      } else {
        text = FieldText(t->fields[col.field], col.element, file->record);
      }
      out += (c ? "," : "") + CsvField(text);
    }
  }
  // The command protocol prints one ANSI text (converted to UTF-8) and a newline: end the
  // last row with CR so that every row ends with CRLF.
  return Line(out + "\r");
}

CommandResult RunImport(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Fail("no file name");
  std::string csv_path = args[1];
  bool songs = false;
  // Three cases: -1 commits by the number of changed pages, 0 uses no transactions and adds each
  // row by itself, and a positive number commits after that many rows.
  long batch = -1;  // as many rows as the memory allows
  long memory_mib = kImportMemoryMib;
  bool memory_given = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--songs") {
      songs = true;
    } else if (args[i] == "--transaction-size" && i + 1 < args.size()) {
      char* end = nullptr;
      batch = std::strtol(args[++i].c_str(), &end, 10);
      if (*end != '\0' || batch < 0) return Fail("--transaction-size needs a number of rows");
    } else if (args[i] == "--memory" && i + 1 < args.size()) {
      char* end = nullptr;
      memory_mib = std::strtol(args[++i].c_str(), &end, 10);
      memory_given = true;
      if (*end != '\0' || memory_mib < 4) return Fail("--memory needs a number of MiB, at least 4");
    } else {
      return Fail("unknown option " + args[i]);
    }
  }
  std::ifstream in(csv_path, std::ios::binary);
  if (!in) return Fail("cannot read " + csv_path);
  // An eighth of the memory keeps pages read again, five eighths hold the changed pages of
  // a transaction (the rest is the program's own). The larger the transactions, the fewer
  // pages each commit writes again: 100,000 songs in 48 MiB take 6.1 s, with a quarter
  // and a half 15.6 s (the reserve saves little re-reading, each commit rewrites much).
  // Transactions of a given size are not bounded by the memory, so without --memory they
  // keep the usual reserve: small transactions spread over a large file change pages read
  // shortly before (1000 rows a transaction: 1.6 times SQLite's time with an eighth of
  // 44 MiB, 1.1 times with the usual reserve).
  const size_t memory = static_cast<size_t>(memory_mib) << 20;
  if (batch < 0 || memory_given) vdb::PageCache::SetDefaultReserveBytes(memory / 8);
  // Compared with the file's count of changed pages after each added row. It plays no part when a
  // transaction size was given.
  const size_t changed_pages = memory * 5 / 8 / kChangedPageMemory;

  // Create the file with the song declaration when asked and it is missing.
  RawFile raw;
  // For a missing file `raw` stays empty, so the search for the table below fails and leads to the
  // creation, just as for a file that lacks the table.
  bool exists = platform::FileExists(target.path);
  if (exists) {
    if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
      return Fail(target.path + ": " + Describe(s));
    raw.file.reset();
  }
  bool created = false;  // the table (and the file, when it was missing) made here
  if (!FindTable(raw, target.table)) {
    if (!songs) return Fail("the file holds no table " + target.table + " (use --songs to create it)");
    created = true;
    // A copy of the song declaration is used, so the program's own one is not tied to the target's
    // name.
    auto song = access::CopyDeclaration(*app::SongFile(), target.name, vdb::kFileThread);
    access::CallFile(vdb::kOpCreateTable, &song->file);
    if (values::GetErrorCode() != 0) return Fail(DriverError("create"));
    // The list read before is out of date, and OpenRaw appends to what it is given, so it starts
    // from an empty RawFile. Reading the file again fetches the definition as it was really
    // stored.
    raw = RawFile{};
    if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
      return Fail(target.path + ": " + Describe(s));
    raw.file.reset();
  }
  const StoredTable* stored = FindTable(raw, target.table);
  if (!stored) return Fail("the table was not created");
  OpenTable table;
  std::string error;
  if (!OpenThroughDriver(target, stored->definition, kWriteShared, &table, &error)) return Fail(error);
  access::FileDecl* file = &table.decl->file;
  auto* t = static_cast<vdb::VdbTable*>(file->driver_object);
  std::vector<Column> columns = Columns(*t);

  // A CSV refused before its first row leaves nothing behind that this import made: the
  // table goes, and with it the file when it holds no other.
  auto refuse = [&](const std::string& why) {
    // A table that was there before the import is left alone. The removal needs the file closed,
    // so the order of the two calls matters.
    if (created) {
      access::CallFile(vdb::kOpCloseFile, file);
      access::CallFile(vdb::kOpRemoveTable, file);
    }
    return Fail(why);
  };
  std::vector<std::string> header;
  if (!ReadCsvRecord(in, &header, &error)) return refuse("the CSV has no header row");
  // Maps each CSV position to an index in `columns`. For a table with TITLE and YEAR, the header
  // "YEAR,TITLE" gives {1, 0}.
  std::vector<int> column_of(header.size(), -1);
  for (size_t h = 0; h < header.size(); ++h) {
    // Labels are compared in ANSI and in upper case, since the table's names are ANSI and the CSV
    // is UTF-8. Columns may come in any order, and those the CSV leaves out keep their cleared
    // value.
    std::string label = Upper(platform::Utf8ToAnsi(header[h]));
    for (size_t c = 0; c < columns.size(); ++c)
      if (Upper(columns[c].label) == label) column_of[h] = static_cast<int>(c);
    if (column_of[h] < 0) return refuse("the table has no column " + header[h]);
  }
  // `row` counts data rows from 1, without the header. `in_batch` counts the rows added since the
  // last commit; they join `committed` only when that commit has worked, so the number reported is
  // what the file really holds.
  long committed = 0, in_batch = 0, row = 0;
  // The open transaction is undone and earlier ones stay. With 1000 rows a transaction, a failure
  // in row 2500 reports 2000 rows committed. The message in `why` was built before the rollback,
  // which could replace the posted error.
  auto fail_row = [&](const std::string& why) {
    if (access::TransactionActive()) access::Rollback();
    return CommandResult{1, "", Format("row %ld: %s; %ld rows committed before it", row, why.c_str(), committed)};
  };
  std::vector<std::string> fields;
  for (;;) {
    error.clear();
    if (!ReadCsvRecord(in, &fields, &error)) {
      if (!error.empty()) {
        // The broken record is counted too, so that the message names its own row and not the one
        // before it.
        ++row;
        return fail_row(error);
      }
      break;
    }
    ++row;
    // This must come before the loop over the fields, which uses the position in `fields` as an
    // index into column_of.
    if (fields.size() != header.size())
      return fail_row(Format("%zu columns where the header has %zu", fields.size(), header.size()));
    // One record buffer serves all rows. Without clearing it, a column missing from the CSV would
    // carry over the value of the file buffer's previous contents.
    if (!access::ClearRecord(file->record, file->record_length, table.decl->field_list.data()))
      return fail_row("the record cannot be cleared");
    // The memos have buffers of their own outside the record and need the same. The fill also pads
    // a text shorter than the memo, since only the text's own bytes are copied in below.
    for (vdb::VdbMemo& m : t->memos) {
      std::fill(m.buffer.begin(), m.buffer.end(), m.Blob() ? '\0' : ' ');
      m.length = 0;
    }
    for (size_t h = 0; h < fields.size(); ++h) {
      const Column& col = columns[column_of[h]];
      std::string text = platform::Utf8ToAnsi(fields[h]);
      if (col.memo >= 0) {
        vdb::VdbMemo& m = t->memos[col.memo];
        if (text.size() > m.size)
          return fail_row(Format("the text for %s is longer than its %u characters", col.label.c_str(), m.size));
        std::memcpy(m.buffer.data(), text.data(), text.size());
        m.length = static_cast<uint32_t>(text.size());
      } else {
        std::string why;
        if (!SetField(t->fields[col.field], col.element, file->record, text, &why)) return fail_row(why);
      }
    }
    // The transaction starts only when a row has been read and converted without error. A bad row
    // at the start of a batch thus opens none, and neither does the end of the CSV right after a
    // commit.
    if (batch != 0 && in_batch == 0) {
      access::Logout(1, {file});
      if (values::GetErrorCode() != 0) return fail_row(DriverError("LOGOUT"));
    }
    access::CallFile(vdb::kOpAddRecord, file);
    if (values::GetErrorCode() != 0) return fail_row(DriverError("adding the record"));
    ++in_batch;
    // With a positive size the rows are counted. Without one the limit is tested after a row has
    // been added, so a transaction can pass it by the pages of its last row.
    const bool full = batch > 0 ? in_batch == batch : t->file->DirtyPageCount() >= changed_pages;
    if (batch == 0 || full) {
      // Without transactions there is nothing to commit: the row counts as committed once it has
      // been added, and the error code tested next is still the 0 from that call.
      if (batch != 0) access::Commit();
      if (values::GetErrorCode() != 0) return fail_row(DriverError("commit"));
      committed += in_batch;
      in_batch = 0;
    }
  }
  // Commits the last, partly filled transaction. With a transaction size of 0, in_batch is back at
  // 0 after each row, so no Commit runs without a Logout before it.
  if (in_batch > 0) {
    access::Commit();
    if (values::GetErrorCode() != 0) return fail_row(DriverError("commit"));
    committed += in_batch;
  }
  return Line(Format("%ld rows imported", committed));
}

namespace {

// Everything `check` finds, one line each.
struct Problems {
  std::vector<std::string> lines;
  void Add(std::string line) {
    // A badly damaged file could give a line for each record, so the list stops at 1000 and
    // further findings are dropped. A report of 1000 problems therefore means 1000 or more.
    if (lines.size() < 1000) lines.push_back(std::move(line));
  }
};

// Reads a table's counter record, where `index` is a key's number or kKindData for the data
// records. The first four bytes are the count and the next four the build point. When the record
// is missing or too short, `present` is false, the result is 0 and `build_point` is left as it
// was.
uint32_t CounterValue(vdb::BTree& tree, uint32_t id, uint8_t index, bool* present, uint32_t* build_point) {
  std::string h = vdb::KindPrefix(id, vdb::kKindCounter);
  h.push_back(static_cast<char>(index));
  Record r;
  auto found = tree.Find(h, &r);
  *present = found.ok() && *found && r.Data().size() >= 8;
  if (!*present) return 0;
  // Both numbers are stored low byte first, so the loop starts at the highest byte: 10 27 00 00 is
  // 0x2710, 10,000.
  auto le = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(r.Data()[at + i]);
    return v;
  };
  *build_point = le(4);
  return le(0);
}

void CheckTable(vdb::VdbFile& file, const StoredTable& stored, const std::string& path, Problems* p) {
  std::string where = "table " + stored.name;
  if (!stored.definition_ok) {
    p->Add(where + ": the definition does not decode");
    return;
  }
  std::string error;
  auto decl = access::DeclarationFromDefinition(stored.definition, path, 0, &error);
  if (!decl) {
    p->Add(where + ": " + error);
    return;
  }
  std::unique_ptr<vdb::VdbTable> table;
  // Builds the table's layout from the declaration without opening it through the driver, because
  // the check reads the tree of the file that is already open.
  if (int e = vdb::BuildTable(&decl->file, &table); e != 0) {
    p->Add(where + Format(": the definition is not a valid declaration (error %d)", e));
    return;
  }
  vdb::DetachTable(*table);
  // KeyEntryHeader below is given the table but no id, so the stored id must be in the table or
  // the entries would be looked up under another one.
  table->table_id = stored.id;
  vdb::BTree& tree = file.tree();
  // Data records against the data counter, and each record's key entries.
  uint64_t records = 0;
  // For each key number, how many of the records read should have an entry. It is compared with
  // the entries really found at the end of the function.
  std::map<uint8_t, uint64_t> entries_expected;
  std::string at = vdb::KindPrefix(stored.id, vdb::kKindData);
  for (;;) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) {
      p->Add(where + ": " + Describe(found.status()));
      return;
    }
    if (!*found || !vdb::HasPrefix(r.Header(), stored.id, vdb::kKindData)) break;
    at = std::string(r.Header());
    // Counted before the length is tested, so a record of the wrong size still counts towards the
    // data counter and is not reported a second time as a wrong total.
    ++records;
    uint32_t number = vdb::DataRecordNumber(r.Header());
    // The header is the 4-byte id, the kind byte and the 4-byte record number. A record of another
    // length is not looked at further, since the field offsets could point past its end.
    if (r.Header().size() != 9 || r.Data().size() != table->record_length) {
      p->Add(where + Format(": data record %u has %zu bytes, not %u", number, r.Data().size(), table->record_length));
      continue;
    }
    // A copy, because the conversion from OEM changes the texts in place and the stored record
    // must stay as it is.
    std::string image(r.Data());
    if (table->Oem()) vdb::ImageTextsFromOem(*table, reinterpret_cast<uint8_t*>(image.data()));
    for (const vdb::VdbKey& key : table->keys) {
      if (key.runtime_index || vdb::KeyBlankInImage(*table, key, reinterpret_cast<const uint8_t*>(image.data())))
        continue;
      bool present = false;
      uint32_t build_point = 0;
      CounterValue(tree, stored.id, key.number, &present, &build_point);
      // A build point other than 0 means that the key covers only the records below it: at 500,
      // record 499 is checked and record 500 is not.
      if (build_point != 0 && number >= build_point) continue;  // not built that far
      ++entries_expected[key.number];
      std::string value = vdb::KeyValueOfImage(*table, key, reinterpret_cast<const uint8_t*>(image.data()));
      Record entry;
      auto has = tree.Find(vdb::KeyEntryHeader(*table, key, value, number), &entry);
      // Finding the header is not enough: the entry must also name this record, since the same
      // value may belong to an entry of another one.
      if (!has.ok() || !*has || vdb::EntryRecordNumber(key, entry) != number)
        p->Add(where + Format(": record %u has no entry in key %s", number, key.label.value_or("?").c_str()));
    }
  }
  bool present = false;
  uint32_t build_point = 0;
  uint32_t count = CounterValue(tree, stored.id, vdb::kKindData, &present, &build_point);
  if (!present) p->Add(where + ": the data counter record is missing");
  else if (count != records) p->Add(where + Format(": the data counter says %u, the table holds %llu records", count, static_cast<unsigned long long>(records)));
  // Key entries: each names an existing record, and the counters match.
  for (const vdb::VdbKey& key : table->keys) {
    if (key.runtime_index) continue;
    uint64_t entries = 0;
    // A key's entries lie under the table's id followed by the key's number, in the place where
    // other records have their kind byte.
    std::string key_at = vdb::KindPrefix(stored.id, key.number);
    for (;;) {
      Record e;
      auto found = tree.NextAfter(key_at, &e);
      if (!found.ok() || !*found || !vdb::HasPrefix(e.Header(), stored.id, key.number)) break;
      key_at = std::string(e.Header());
      ++entries;
      uint32_t number = vdb::EntryRecordNumber(key, e);
      Record data;
      // The reverse of the test above: there each record had to have its entry, here each entry
      // must lead to a record that exists.
      auto has = tree.Find(vdb::DataHeader(stored.id, number), &data);
      if (!has.ok() || !*has)
        p->Add(where + Format(": key %s has an entry for record %u, which does not exist", key.label.value_or("?").c_str(), number));
    }
    // At most one line per key comes from these tests, the most basic first: counter missing,
    // counter unlike the entries found, then entries unlike those expected. The last is tested
    // only with build point 0, since a partly built key does not have to cover all records.
    uint32_t key_count = CounterValue(tree, stored.id, key.number, &present, &build_point);
    if (!present) p->Add(where + Format(": the counter of key %s is missing", key.label.value_or("?").c_str()));
    else if (key_count != entries)
      p->Add(where + Format(": the counter of key %s says %u, the key holds %llu entries", key.label.value_or("?").c_str(), key_count, static_cast<unsigned long long>(entries)));
    else if (build_point == 0 && entries != entries_expected[key.number])
      p->Add(where + Format(": key %s holds %llu entries for %llu records", key.label.value_or("?").c_str(), static_cast<unsigned long long>(entries), static_cast<unsigned long long>(entries_expected[key.number])));
  }
}

}  // namespace

CommandResult RunCheck(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Fail("no file name");
  RawFile raw;
  // Opened for writing so that an interrupted write is completed or abandoned; a file
  // this user may only read is checked as it stands (pages read from the shadow images).
  auto opened = OpenRaw(target.path, kWriteShared, &raw);
  if (!opened.ok() && opened.kind() == vdb::Status::Kind::kSystem &&
      opened.code() == platform::kErrAccessDenied) {
    // Starts again from an empty RawFile, so nothing of the refused attempt remains. Other errors
    // are not retried.
    raw = RawFile{};
    opened = OpenRaw(target.path, kReadShared, &raw);
  }
  if (!opened.ok()) return CommandResult{1, "", target.path + ": " + Describe(opened)};
  Problems problems;
  uint64_t records = 0;
  // A failure here is noted and the tables are checked all the same, so one run shows as much as
  // can be read.
  if (auto s = raw.file->CheckAll(&records); !s.ok()) problems.Add("pages and tree: " + Describe(s));
  for (const StoredTable& t : raw.tables) CheckTable(*raw.file, t, target.path, &problems);
  if (!problems.lines.empty()) {
    std::string text = Format("%zu problems", problems.lines.size());
    for (const std::string& l : problems.lines) text += "\n" + l;
    return CommandResult{1, "", text};
  }
  return Line(Format("%s: sound, %zu tables, %llu records in the tree", target.path.c_str(),
                     raw.tables.size(), static_cast<unsigned long long>(records)));
}

CommandResult RunDump(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Fail("no file name");
  RawFile raw;
  if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
    return Fail(target.path + ": " + Describe(s));
  std::string out = HeaderSummary(raw.file->header());
  std::map<uint32_t, std::unique_ptr<vdb::VdbTable>> tables;
  // Not read again: it keeps each declaration alive as long as the table that was built from it.
  std::vector<std::unique_ptr<access::OwnedDeclaration>> decls;
  for (const StoredTable& t : raw.tables) {
    std::string error;
    // A table left out here is still dumped, with its data records in hex.
    if (!t.definition_ok) continue;
    auto decl = access::DeclarationFromDefinition(t.definition, target.path, 0, &error);
    std::unique_ptr<vdb::VdbTable> table;
    if (decl && vdb::BuildTable(&decl->file, &table) == 0) {
      vdb::DetachTable(*table);
      table->table_id = t.id;
      tables[t.id] = std::move(table);
      decls.push_back(std::move(decl));
    }
  }
  vdb::BTree& tree = raw.file->tree();
  // The empty header comes before all others, so the walk starts at the first record and goes
  // through the whole tree.
  std::string at;
  for (size_t n = 0;; ++n) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    // What was listed up to the failure is given out together with the error, which shows how far
    // the tree could be read.
    if (!found.ok()) return Fail(out + Describe(found.status()));
    if (!*found) break;
    at = std::string(r.Header());
    std::string_view h = r.Header();
    uint8_t first = static_cast<uint8_t>(h[0]);
    // Markers and table names start with their kind byte, while the other records start with a
    // table id. Both must be tested before an id is read from the header.
    if (first == vdb::kKindMarker) {
      out += Format("marker: transaction %s\n", Hex(r.Data()).c_str());
      continue;
    }
    if (first == vdb::kKindTableName) {
      out += Format("table name %s: id %u\n", std::string(h.substr(1)).c_str(), vdb::ReadId(r.Data()));
      continue;
    }
    uint32_t id = vdb::ReadId(h);
    uint8_t kind = h.size() > 4 ? static_cast<uint8_t>(h[4]) : 0;
    auto table = tables.find(id);
    if (kind == vdb::kKindData) {
      out += Format("table %u data %u:", id, vdb::DataRecordNumber(h));
      // Fields are shown only when the table is known and the length matches its record; otherwise
      // the offsets would not fit the data, and the bytes are printed in hex.
      if (table != tables.end() && r.Data().size() == table->second->record_length) {
        std::string image(r.Data());
        if (table->second->Oem()) vdb::ImageTextsFromOem(*table->second, reinterpret_cast<uint8_t*>(image.data()));
        // Unlike in an export, groups are listed too; FieldText has no case for them and gives
        // hex.
        for (const vdb::VdbField& f : table->second->fields)
          for (uint32_t e = 0; e < f.element_count; ++e)
            out += " " + f.name.value_or("?") + "=" +
                   FieldText(f, e, reinterpret_cast<const uint8_t*>(image.data()));
        out += "\n";
      } else {
        out += " " + Hex(r.Data()) + "\n";
      }
    } else if (kind == vdb::kKindCounter && h.size() == 6) {
      // The byte after the kind tells what is counted: kKindData for the data records, otherwise
      // the stored number of a key.
      out += Format("table %u counter %s: %s\n", id,
                    static_cast<uint8_t>(h[5]) == vdb::kKindData ? "data" : Format("key %u", static_cast<uint8_t>(h[5])).c_str(),
                    Hex(r.Data()).c_str());
    } else if (kind == vdb::kKindDefinition) {
      // The block number is shown as it is stored, low byte first, so block 1 appears as 0100.
      out += Format("table %u definition block %s: %zu bytes\n", id, Hex(h.substr(5)).c_str(), r.Data().size());
    } else if (kind == vdb::kKindMemo && h.size() == 12) {
      // The 12 bytes are the id, the kind, four bytes of record number, one for the memo and two
      // for the segment. The segment has its high byte first, unlike the definition blocks: 01 02
      // is segment 258.
      out += Format("table %u memo record %u memo %u segment %u: %zu bytes\n", id, vdb::ReadId(h.substr(5)),
                    static_cast<uint8_t>(h[9]), static_cast<uint8_t>(h[10]) << 8 | static_cast<uint8_t>(h[11]),
                    r.Data().size());
    } else {
      // Whatever matched nothing above is listed as a key entry with its kind byte as the key
      // number. A counter or memo record with a header of unusual length ends up here as well.
      out += Format("table %u key %u entry: %s | %s\n", id, kind, Hex(h.substr(5)).c_str(), Hex(r.Data()).c_str());
    }
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return Line(out);
}

}  // namespace cantaro::tools
