/*
 * Converts between a record's bytes or a memo's buffer and the text of a column. Columns flattens
 * a table's fields and memos into one list, ColumnNamed finds an entry by name, ColumnView and
 * ColumnText read its text, and SetColumn writes it. An entry with a memo index of 0 or more goes
 * to the memo; otherwise the date flag selects the date forms and the rest goes by field type. A
 * view from ColumnView may point into the record, a memo buffer or the scratch, so it holds only
 * until that storage changes.
 */
#include "tools/vdbtool/fields.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/charset.h"
#include "tools/vdbtool/command.h"
#include "values/date.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::tools {
namespace {

namespace ft = vdb::field_type;

// ReadDate applies these limits to bare day numbers: 3 and 109212 are refused, 4 and 109211
// accepted.
constexpr int32_t kFirstDay = 4;        // 1 January 1801
constexpr int32_t kLastDay = 109211;    // 31 December 2099
constexpr size_t kSongReleaseDate = 5;  // the song table's sixth field

// The length of `text` without its trailing blanks and NULs. A blank tail (a string
// field's padding, the rest of a memo's buffer) goes 256 bytes, then 8 at a time.
size_t TrimmedLength(const char* text, size_t n) {
  static const std::string kBlankBlock(256, ' ');
  while (n >= 256 && std::memcmp(text + n - 256, kBlankBlock.data(), 256) == 0) n -= 256;
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  // With "abc" and blanks in 600 bytes, the 256-byte steps go to 344 and 88, these steps to 8, and
  // the last loop to 3. A NUL in the tail stops the wide steps early, but the byte loop takes it,
  // so the result is the same and just slower to reach. The copy into `w` avoids an unaligned
  // read.
  for (uint64_t w; n >= 8; n -= 8) {
    std::memcpy(&w, text + n - 8, 8);
    if (w != kBlanks) break;
  }
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

std::string_view Clip(std::string_view s) { return s.substr(0, TrimmedLength(s.data(), s.size())); }

// Upper case, blanks dropped, the prefix (up to the first ':') dropped.
std::string Normalized(const std::string& name) {
  std::string out;
  // "SNG:Release Date" becomes "RELEASEDATE"; a name that ends at its first colon becomes empty.
  size_t colon = name.find(':');
  for (size_t i = colon == std::string::npos ? 0 : colon + 1; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ' || c == '\t') continue;
    out.push_back(static_cast<char>(platform::ToUpper(c)));
  }
  return out;
}

std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return out;
}

uint32_t ElementSize(const vdb::VdbField& f) {
  // An element count of 0 is taken as one element filling the field, which also avoids a division
  // by zero.
  return f.element_count ? f.total_size / f.element_count : f.total_size;
}

template <typename T>
T Load(const uint8_t* p) {
  T v;
  // Copied because a field may lie at an offset that does not suit T's alignment.
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::string PackedText(const uint8_t* p, uint32_t size, uint8_t places, bool trailing_sign) {
  // Two digits go in a byte, with one half-byte for the sign. With a trailing sign that is the
  // last low half, negative when 0x0D: 12 34 5D with 2 places gives "-123.45". With a leading sign
  // it is the first high half, negative when not 0: 10 05 with 2 places gives "-0.05". Half-bytes
  // above 9 are shown as 9.
  std::string digits;
  bool negative = false;
  for (uint32_t i = 0; i < size; ++i) {
    int hi = p[i] >> 4, lo = p[i] & 0x0F;
    if (!trailing_sign && i == 0) {
      negative = hi != 0;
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
  if (places > 0 && places < digits.size()) digits.insert(digits.size() - places, ".");
  // Leading zeros go, but one stays before a decimal point or when there is nothing else: "00.50"
  // becomes "0.50" and "000" becomes "0".
  size_t nz = digits.find_first_not_of('0');
  if (nz == std::string::npos || digits[nz] == '.')
    nz = nz == std::string::npos ? digits.size() - 1 : nz - 1;
  digits = digits.substr(nz);
  return (negative ? "-" : "") + digits;
}

template <typename T>
std::string_view Decimal(T v, ColumnScratch* scratch) {
  auto [end, ec] = std::to_chars(scratch->number, scratch->number + sizeof scratch->number, v);
  return std::string_view(scratch->number, ec == std::errc() ? end - scratch->number : 0);
}

std::string_view Made(std::string text, ColumnScratch* scratch) {
  // The text moves into the scratch so that the view outlives this call; the next use of the same
  // scratch replaces it.
  scratch->text = std::move(text);
  return scratch->text;
}

std::string_view FieldView(const vdb::VdbField& f, uint32_t element, const uint8_t* record,
                           ColumnScratch* scratch) {
  // Text types return a view into the record itself, without a copy; the other types build their
  // text in `scratch`.
  uint32_t size = ElementSize(f);
  const uint8_t* p = record + f.offset + element * size;
  const char* text = reinterpret_cast<const char*>(p);
  switch (f.type) {
    case ft::kByte: return Decimal(static_cast<unsigned>(p[0]), scratch);
    case ft::kShort: return Decimal(Load<int16_t>(p), scratch);
    case ft::kUShort: return Decimal(Load<uint16_t>(p), scratch);
    case ft::kLong: return Decimal(Load<int32_t>(p), scratch);
    case ft::kULong: return Decimal(Load<uint32_t>(p), scratch);
    case ft::kSReal: {
      // Nine significant digits are enough for a float to read back as the same value, and
      // seventeen for the double below.
      int n = std::snprintf(scratch->number, sizeof scratch->number, "%.9g",
                            static_cast<double>(Load<float>(p)));
      return std::string_view(scratch->number, n > 0 ? n : 0);
    }
    case ft::kReal: {
      int n = std::snprintf(scratch->number, sizeof scratch->number, "%.17g", Load<double>(p));
      return std::string_view(scratch->number, n > 0 ? n : 0);
    }
    case ft::kDecimal: return Made(PackedText(p, size, f.decimal_places, false), scratch);
    case ft::kPDecimal: return Made(PackedText(p, size, f.decimal_places, true), scratch);
    case ft::kString: return Clip(std::string_view(text, size));
    case ft::kCString: {
      // The search stops at the field's end, so a field without a terminator is taken whole.
      const void* end = std::memchr(p, 0, size);
      size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : size;
      return Clip(std::string_view(text, n));
    }
    case ft::kPString: {
      // The first byte is the length. It is capped at the bytes that follow, so a stored 200 in a
      // 21-byte field reads 20 characters and not the next field.
      size_t n = size ? std::min<size_t>(p[0], size - 1) : 0;
      return Clip(std::string_view(text + 1, n));
    }
    default: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Types not handled above appear as two hex digits a byte in storage order: 0A FF gives
      // "0AFF". SetField does not take such text back.
      scratch->text.clear();
      for (uint32_t i = 0; i < size; ++i) {
        scratch->text += kHex[p[i] >> 4];
        scratch->text += kHex[p[i] & 0x0F];
      }
      return scratch->text;
    }
  }
}

// YYYY-MM-DD of a valid day number, written into `out` (10 characters); false when the
// number is no date.
bool IsoDigits(int32_t day, char* out) {
  auto date = values::DayToDate(day);
  // The form has room for exactly four year digits. `out` gets no terminating NUL, so callers must
  // use a length of 10.
  if (!date || date->year < 0 || date->year > 9999) return false;
  auto two = [](int v, char* at) {
    at[0] = static_cast<char>('0' + v / 10 % 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  two(date->year / 100, out);
  two(date->year % 100, out + 2);
  out[4] = '-';
  two(date->month, out + 5);
  out[7] = '-';
  two(date->day, out + 8);
  return true;
}

bool SetField(const vdb::VdbField& f, uint32_t element, uint8_t* record, const std::string& text,
              std::string* why) {
  uint32_t size = ElementSize(f);
  uint8_t* p = record + f.offset + element * size;
  const std::string name = f.name.value_or("?");
  auto integer = [&](long long lo, long long hi, long long* v) {
    // Empty text stores 0, so a blank CSV field is valid for a number.
    if (text.empty()) {
      *v = 0;
      return true;
    }
    int64_t n = 0;
    // The range passed in is that of the stored type, which is why the narrowing casts below lose
    // nothing.
    if (!ParseInteger(text, lo, hi, &n)) {
      *why = "\"" + text + "\" is not a number that fits " + name;
      return false;
    }
    *v = n;
    return true;
  };
  long long v = 0;
  switch (f.type) {
    case ft::kByte:
      if (!integer(0, 255, &v)) return false;
      p[0] = static_cast<uint8_t>(v);
      return true;
    case ft::kShort: {
      if (!integer(-32768, 32767, &v)) return false;
      int16_t x = static_cast<int16_t>(v);
      std::memcpy(p, &x, 2);
      return true;
    }
    case ft::kUShort: {
      if (!integer(0, 65535, &v)) return false;
      uint16_t x = static_cast<uint16_t>(v);
      std::memcpy(p, &x, 2);
      return true;
    }
    case ft::kLong: {
      if (!integer(INT32_MIN, INT32_MAX, &v)) return false;
      int32_t x = static_cast<int32_t>(v);
      std::memcpy(p, &x, 4);
      return true;
    }
    case ft::kULong: {
      if (!integer(0, UINT32_MAX, &v)) return false;
      uint32_t x = static_cast<uint32_t>(v);
      std::memcpy(p, &x, 4);
      return true;
    }
    case ft::kSReal:
    case ft::kReal: {
      double d = 0;
      if (!text.empty()) {
        char* end = nullptr;
        d = std::strtod(text.c_str(), &end);
        // The whole text must have been used, so "12abc" is refused; the finite test refuses
        // "inf", "nan" and overflows such as 1e999.
        if (end != text.c_str() + text.size() || !std::isfinite(d)) {
          *why = "\"" + text + "\" is not a number for " + name;
          return false;
        }
      }
      if (f.type == ft::kSReal) {
        float x = static_cast<float>(d);
        std::memcpy(p, &x, 4);
      } else {
        std::memcpy(p, &d, 8);
      }
      return true;
    }
    case ft::kString:
    case ft::kCString:
    case ft::kPString: {
      // A CString keeps one byte for its terminator and a PString one for its length, so 21 bytes
      // hold 20 characters; a String uses them all. Longer text is refused, not cut.
      size_t room = f.type == ft::kString ? size : (size ? size - 1 : 0);
      if (text.size() > room) {
        *why =
            "the text for " + name + " is longer than its " + std::to_string(room) + " characters";
        return false;
      }
      if (f.type == ft::kString) {
        // The whole field is filled first, so nothing of a longer earlier value stays behind the
        // new text.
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
    // The remaining types, packed decimals among them, accept empty text only, and then leave the
    // record's bytes as they were.
    default:
      if (!text.empty()) {
        *why = name + " cannot be imported (type " + std::to_string(f.type) + ")";
        return false;
      }
      return true;
  }
}

// A whole number of at most `digits` digits, all of `text`.
bool Number(std::string_view text, size_t digits, int* out) {
  int64_t n = 0;
  if (text.size() > digits || !ParseInteger(text, INT_MIN, INT_MAX, &n)) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

std::vector<Column> Columns(const vdb::VdbTable& table, bool song) {
  std::vector<Column> columns;
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const vdb::VdbField& f = table.fields[i];
    // A group gets no column but still counts in `i`, so an unnamed field after one is numbered by
    // its place in the table's field list.
    if (f.type == ft::kGroup) continue;
    std::string label = f.name.value_or("FIELD" + std::to_string(i + 1));
    for (uint32_t e = 0; e < f.element_count; ++e) {
      // Labels count from 1 and `element` from 0: a field SCORE of three elements gives SCORE[1]
      // to SCORE[3] with elements 0 to 2.
      std::string l = f.element_count > 1 ? label + "[" + std::to_string(e + 1) + "]" : label;
      columns.push_back({l, static_cast<int>(i), e, -1, song && i == kSongReleaseDate});
    }
  }
  // Memos follow the fields and have a field index of -1, so a column's memo index must be tested
  // before its field index is used.
  for (size_t m = 0; m < table.memos.size(); ++m)
    columns.push_back({table.memos[m].label.value_or("MEMO" + std::to_string(m + 1)), -1, 0,
                       static_cast<int>(m), false});
  return columns;
}

// Within a pass the first match wins, and -1 means none. With columns A:TITLE and B:TITLE,
// "b:title" finds the second in the exact pass, while "title" falls to the looser pass and finds
// the first.
int ColumnNamed(const std::vector<Column>& columns, const std::string& name) {
  // The label itself first, then the label without its prefix and blanks.
  for (size_t c = 0; c < columns.size(); ++c)
    if (Upper(columns[c].label) == Upper(name)) return static_cast<int>(c);
  const std::string wanted = Normalized(name);
  // An empty remainder, as from "SNG:", would otherwise match a label that also reduces to
  // nothing.
  if (wanted.empty()) return -1;
  for (size_t c = 0; c < columns.size(); ++c)
    if (Normalized(columns[c].label) == wanted) return static_cast<int>(c);
  return -1;
}

std::string_view ColumnView(const vdb::VdbTable& table, const Column& column, const uint8_t* record,
                            DateForm dates, ColumnScratch* scratch) {
  if (column.memo >= 0) {
    const vdb::VdbMemo& m = table.memos[column.memo];
    // Trailing blanks in a blob are data, so its recorded length decides and nothing is trimmed.
    if (m.Blob()) return std::string_view(m.buffer.data(), m.length);
    // A memo is blank-padded: its text ends at the last character that is not a blank.
    return Clip(std::string_view(m.buffer.data(), m.buffer.size()));
  }
  const vdb::VdbField& f = table.fields[column.field];
  if (column.date && dates == DateForm::kIso) {
    int32_t day = 0;
    std::memcpy(&day, record + f.offset, 4);
    // Day 0 means no date and reads as empty text, which ReadDate turns back into 0.
    if (day == 0) return {};
    if (IsoDigits(day, scratch->number)) return std::string_view(scratch->number, 10);
    // A number that is no date is shown as it is, so the stored value stays visible.
    return Decimal(day, scratch);
  }
  return FieldView(f, column.element, record, scratch);
}

std::string ColumnText(const vdb::VdbTable& table, const Column& column, const uint8_t* record,
                       DateForm dates) {
  ColumnScratch scratch;
  // The copy is needed because the view may point into the local scratch.
  return std::string(ColumnView(table, column, record, dates, &scratch));
}

bool SetColumn(vdb::VdbTable& table, const Column& column, uint8_t* record, const std::string& text,
               std::string* why) {
  if (column.memo >= 0) {
    vdb::VdbMemo& m = table.memos[column.memo];
    // Checked before the copy, so text that is too long leaves the memo untouched.
    if (text.size() > m.size) {
      *why = "the text for " + column.label + " is longer than its " + std::to_string(m.size) +
             " characters";
      return false;
    }
    std::memcpy(m.buffer.data(), text.data(), text.size());
    m.length = static_cast<uint32_t>(text.size());
    return true;
  }
  const vdb::VdbField& f = table.fields[column.field];
  if (column.date) {
    int32_t day = 0;
    // ReadDate may write its output even when it fails, so it gets a local and the record changes
    // only on success.
    if (!ReadDate(text, &day)) {
      *why = "\"" + text + "\" is not a release date between 1801-01-01 and 2099-12-31 " +
             "(a day number, YYYY-MM-DD or MM/DD/YYYY)";
      return false;
    }
    std::memcpy(record + f.offset, &day, 4);
    return true;
  }
  return SetField(f, column.element, record, text, why);
}

bool ReadDate(const std::string& input, int32_t* day) {
  std::string_view text = input;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) {
    *day = 0;
    return true;
  }
  int year = 0, month = 0, d = 0;
  size_t dash = text.find('-'), slash = text.find('/');
  // The dash must be the fifth character, so a leading minus sign does not select this form. Text
  // that fails here falls through to the forms below.
  if (dash == 4 && text.size() == 10 && text[7] == '-' && Number(text.substr(0, 4), 4, &year) &&
      Number(text.substr(5, 2), 2, &month) && Number(text.substr(8, 2), 2, &d)) {
    if (year < 1801) return false;
    *day = values::DateToDay(year, month, d);
    // A result of 0 or less counts as no valid date.
    return *day > 0;
  }
  if (slash != std::string_view::npos) {
    size_t second = text.find('/', slash + 1);
    if (second == std::string_view::npos) return false;
    std::string_view y = text.substr(second + 1);
    // The month comes first: 3/4/1999 is 4 March.
    if (!Number(text.substr(0, slash), 2, &month) ||
        !Number(text.substr(slash + 1, second - slash - 1), 2, &d) || !Number(y, 4, &year))
      return false;
    // Years of one or two digits go to DateToDay as written. Three digits are refused, and so is a
    // padded short year such as 0099.
    if (y.size() == 3 || (y.size() == 4 && year < 1801)) return false;
    *day = values::DateToDay(year, month, d);
    return *day > 0;
  }
  int number = 0;
  if (!Number(text, 10, &number)) return false;
  // 0 is let through although it lies below the first day, because it stands for no date.
  if (number != 0 && (number < kFirstDay || number > kLastDay)) return false;
  *day = number;
  return true;
}

std::string IsoDate(int32_t day) {
  // Follows the same rules as ColumnView in ISO form: empty for 0, and the plain number when the
  // day is no date.
  if (day == 0) return "";
  char digits[10];
  if (!IsoDigits(day, digits)) return std::to_string(day);
  return std::string(digits, sizeof digits);
}

}  // namespace cantaro::tools
