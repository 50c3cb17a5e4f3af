#include "tools/vdbtool/fields.h"

#include <algorithm>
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

constexpr int32_t kFirstDay = 4;        // 1 January 1801
constexpr int32_t kLastDay = 109211;    // 31 December 2099
constexpr size_t kSongReleaseDate = 5;  // the song table's sixth field

std::string Clip(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

// Upper case, blanks dropped, the prefix (up to the first ':') dropped.
std::string Normalized(const std::string& name) {
  std::string out;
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
  return f.element_count ? f.total_size / f.element_count : f.total_size;
}

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::string PackedText(const uint8_t* p, uint32_t size, uint8_t places, bool trailing_sign) {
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
  size_t nz = digits.find_first_not_of('0');
  if (nz == std::string::npos || digits[nz] == '.')
    nz = nz == std::string::npos ? digits.size() - 1 : nz - 1;
  digits = digits.substr(nz);
  return (negative ? "-" : "") + digits;
}

std::string FieldText(const vdb::VdbField& f, uint32_t element, const uint8_t* record) {
  uint32_t size = ElementSize(f);
  const uint8_t* p = record + f.offset + element * size;
  switch (f.type) {
    case ft::kByte: return std::to_string(p[0]);
    case ft::kShort: return std::to_string(Load<int16_t>(p));
    case ft::kUShort: return std::to_string(Load<uint16_t>(p));
    case ft::kLong: return std::to_string(Load<int32_t>(p));
    case ft::kULong: return std::to_string(Load<uint32_t>(p));
    case ft::kSReal: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(Load<float>(p)));
      return buffer;
    }
    case ft::kReal: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", Load<double>(p));
      return buffer;
    }
    case ft::kDecimal: return PackedText(p, size, f.decimal_places, false);
    case ft::kPDecimal: return PackedText(p, size, f.decimal_places, true);
    case ft::kString: return Clip(std::string_view(reinterpret_cast<const char*>(p), size));
    case ft::kCString: {
      const void* end = std::memchr(p, 0, size);
      size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : size;
      return Clip(std::string_view(reinterpret_cast<const char*>(p), n));
    }
    case ft::kPString: {
      size_t n = size ? std::min<size_t>(p[0], size - 1) : 0;
      return Clip(std::string_view(reinterpret_cast<const char*>(p + 1), n));
    }
    default: {
      std::string hex;
      char two[3];
      for (uint32_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02X", p[i]);
        hex += two;
      }
      return hex;
    }
  }
}

bool SetField(const vdb::VdbField& f, uint32_t element, uint8_t* record, const std::string& text,
              std::string* why) {
  uint32_t size = ElementSize(f);
  uint8_t* p = record + f.offset + element * size;
  const std::string name = f.name.value_or("?");
  auto integer = [&](long long lo, long long hi, long long* v) {
    if (text.empty()) {
      *v = 0;
      return true;
    }
    int64_t n = 0;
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
      size_t room = f.type == ft::kString ? size : (size ? size - 1 : 0);
      if (text.size() > room) {
        *why =
            "the text for " + name + " is longer than its " + std::to_string(room) + " characters";
        return false;
      }
      if (f.type == ft::kString) {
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
    if (f.type == ft::kGroup) continue;
    std::string label = f.name.value_or("FIELD" + std::to_string(i + 1));
    for (uint32_t e = 0; e < f.element_count; ++e) {
      std::string l = f.element_count > 1 ? label + "[" + std::to_string(e + 1) + "]" : label;
      columns.push_back({l, static_cast<int>(i), e, -1, song && i == kSongReleaseDate});
    }
  }
  for (size_t m = 0; m < table.memos.size(); ++m)
    columns.push_back({table.memos[m].label.value_or("MEMO" + std::to_string(m + 1)), -1, 0,
                       static_cast<int>(m), false});
  return columns;
}

int ColumnNamed(const std::vector<Column>& columns, const std::string& name) {
  // The label itself first, then the label without its prefix and blanks.
  for (size_t c = 0; c < columns.size(); ++c)
    if (Upper(columns[c].label) == Upper(name)) return static_cast<int>(c);
  const std::string wanted = Normalized(name);
  if (wanted.empty()) return -1;
  for (size_t c = 0; c < columns.size(); ++c)
    if (Normalized(columns[c].label) == wanted) return static_cast<int>(c);
  return -1;
}

std::string ColumnText(const vdb::VdbTable& table, const Column& column, const uint8_t* record,
                       DateForm dates) {
  if (column.memo >= 0) {
    const vdb::VdbMemo& m = table.memos[column.memo];
    if (m.Blob()) return std::string(m.buffer.data(), m.length);
    // A memo is blank-padded: its text ends at the last character that is not a blank.
    // Eight bytes are compared at a time over the (usually long) blank tail.
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    const char* b = m.buffer.data();
    size_t n = m.buffer.size();
    while (n >= 8) {
      uint64_t word;
      std::memcpy(&word, b + n - 8, 8);
      if (word != kBlanks) break;
      n -= 8;
    }
    while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\0')) --n;
    return std::string(b, n);
  }
  const vdb::VdbField& f = table.fields[column.field];
  if (column.date && dates == DateForm::kIso) {
    int32_t day = 0;
    std::memcpy(&day, record + f.offset, 4);
    return IsoDate(day);
  }
  return FieldText(f, column.element, record);
}

bool SetColumn(vdb::VdbTable& table, const Column& column, uint8_t* record, const std::string& text,
               std::string* why) {
  if (column.memo >= 0) {
    vdb::VdbMemo& m = table.memos[column.memo];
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
  if (dash == 4 && text.size() == 10 && text[7] == '-' && Number(text.substr(0, 4), 4, &year) &&
      Number(text.substr(5, 2), 2, &month) && Number(text.substr(8, 2), 2, &d)) {
    if (year < 1801) return false;
    *day = values::DateToDay(year, month, d);
    return *day > 0;
  }
  if (slash != std::string_view::npos) {
    size_t second = text.find('/', slash + 1);
    if (second == std::string_view::npos) return false;
    std::string_view y = text.substr(second + 1);
    if (!Number(text.substr(0, slash), 2, &month) ||
        !Number(text.substr(slash + 1, second - slash - 1), 2, &d) || !Number(y, 4, &year))
      return false;
    if (y.size() == 3 || (y.size() == 4 && year < 1801)) return false;
    *day = values::DateToDay(year, month, d);
    return *day > 0;
  }
  int number = 0;
  if (!Number(text, 10, &number)) return false;
  if (number != 0 && (number < kFirstDay || number > kLastDay)) return false;
  *day = number;
  return true;
}

std::string IsoDate(int32_t day) {
  if (day == 0) return "";
  auto date = values::DayToDate(day);
  if (!date) return std::to_string(day);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date->year, date->month, date->day);
  return buffer;
}

}  // namespace cantaro::tools
