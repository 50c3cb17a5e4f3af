/*
 * Turns the process's LC_TIME formats into desktop patterns and settings. TimeLocale fetches each
 * format as ANSI text, Expand rewrites composite conversions into simple ones, and Parse cuts the
 * result into Items. DeriveIntlSettings then takes the clock settings from the first hour item and
 * has DatePattern build both dates. The month-name functions share TimeLocale but skip the format
 * steps. Nothing is cached between calls.
 */
#include "platform/locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <vector>

#include "platform/charset.h"

namespace cantaro::platform {
namespace {

// One strftime item: a conversion ("%d", with its flag) or a run of literal text.
struct Item {
  // Decides which fields count: flag and spec when true, only text when false.
  bool conversion = false;
  char flag = '\0';  // '-', '_', '0', '^', '#' or none
  char spec = '\0';
  std::string text;  // literal text
};

// Splits "%-d. %B" into d with flag '-', the text ". ", and B. Of several flags the last one is
// kept, and a lone '%' at the very end is literal text.
std::vector<Item> Parse(const std::string& format) {
  std::vector<Item> items;
  for (size_t i = 0; i < format.size();) {
    if (format[i] == '%' && i + 1 < format.size()) {
      Item item;
      item.conversion = true;
      size_t j = i + 1;
      while (j < format.size() && std::strchr("-_0^#", format[j]) != nullptr)
        item.flag = format[j++];
      while (j < format.size() && (format[j] == 'E' || format[j] == 'O')) ++j;  // modifiers
      // The format ended inside a conversion, so the unfinished piece is dropped.
      if (j >= format.size()) break;
      item.spec = format[j];
      i = j + 1;
      if (item.spec == '%' || item.spec == 'n' || item.spec == 't') {
        item = Item{false, '\0', '\0', item.spec == '%' ? "%" : " "};
      }
      items.push_back(item);
    } else {
      // Literal characters extend the current text item; a new one starts only at the beginning or
      // after a conversion.
      if (items.empty() || items.back().conversion) items.push_back(Item{});
      items.back().text += format[i++];
    }
  }
  return items;
}

// Replaces the composite conversions by what they stand for.
std::string Expand(const std::string& format, const std::string& ampm_format) {
  std::string out;
  for (const Item& item : Parse(format)) {
    if (!item.conversion) {
      // The result goes through Parse again, so a literal '%' has to be doubled to survive as
      // text.
      for (char c : item.text) out += c == '%' ? std::string("%%") : std::string(1, c);
      continue;
    }
    switch (item.spec) {
      case 'r': out += ampm_format.empty() ? "%I:%M:%S %p" : ampm_format; break;
      case 'T': out += "%H:%M:%S"; break;
      case 'R': out += "%H:%M"; break;
      case 'D': out += "%m/%d/%y"; break;
      case 'F': out += "%Y-%m-%d"; break;
      default:
        out += '%';
        if (item.flag != '\0') out += item.flag;
        out += item.spec;
    }
  }
  return out;
}

// Both flags remove the leading zero: '-' drops the padding, '_' pads with a space.
bool Unpadded(const Item& item) { return item.flag == '-' || item.flag == '_'; }

// The desktop's date pattern for a strftime date format; time conversions are dropped
// together with the literal text that precedes them.
std::string DatePattern(const std::string& format, bool long_form) {
  std::string out;
  std::string pending;  // literal text, written once a date item follows it
  for (const Item& item : Parse(format)) {
    if (!item.conversion) {
      // A run of letters is quoted as one literal ("de" -> 'de'); a quote is doubled.
      bool quoted = false;
      for (char c : item.text) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter != quoted) {
          pending += '\'';
          quoted = letter;
        }
        pending += c == '\'' ? std::string("''") : std::string(1, c);
      }
      if (quoted) pending += '\'';
      continue;
    }
    std::string field;
    switch (item.spec) {
      case 'd': field = Unpadded(item) ? "d" : "dd"; break;
      // %e has no leading zero by default, so only the '0' flag gives "dd".
      case 'e': field = item.flag == '0' ? "dd" : "d"; break;
      case 'm': field = Unpadded(item) ? "M" : "MM"; break;
      case 'b':
      case 'h': field = long_form ? "MMMM" : "MMM"; break;
      case 'B': field = "MMMM"; break;
      case 'y': field = "yy"; break;
      case 'Y':
      case 'G': field = "yyyy"; break;
      case 'a': field = "ddd"; break;
      case 'A': field = "dddd"; break;
      default: break;  // time, zone and week conversions have no place in a date
    }
    if (field.empty()) {
      // Forgets the separator before a dropped item: in "%d %H:%M" the space goes at %H and the
      // colon at %M, leaving "dd".
      pending.clear();
      continue;
    }
    // Text before the first field is left out, and text after the last one stays in pending, so a
    // pattern starts and ends with a field.
    if (!out.empty()) out += pending;
    pending.clear();
    out += field;
  }
  return out;
}

// Each field DatePattern writes contains d, M or y, so this fails only when no field was found and
// the default must stay.
bool HasDateField(const std::string& pattern) {
  return pattern.find_first_of("dMy") != std::string::npos;
}

// Goes from the locale's codeset through UTF-8 to ANSI. If iconv can't open or convert, the
// original bytes are passed on as if they were UTF-8.
std::string LocaleText(const char* text, const char* codeset) {
  if (text == nullptr) return "";
  std::string utf8 = text;
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") != 0 &&
      std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      std::string out(utf8.size() * 4 + 4, '\0');
      char* src = utf8.data();
      size_t src_left = utf8.size();
      char* dst = out.data();
      size_t dst_left = out.size();
      bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1);
      iconv_close(cd);
      // iconv lowers dst_left as it writes: 3 input bytes get a 16-byte buffer, and 12 left over
      // means 4 bytes of result.
      if (ok) utf8.assign(out.data(), out.size() - dst_left);
    }
  }
  return Utf8ToAnsi(utf8);
}

bool IsCLocale(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

// The process's LC_TIME as a locale object, or nullptr for the C locale.
class TimeLocale {
 public:
  TimeLocale() {
    // A null second argument only queries the current name and changes nothing.
    const char* name = setlocale(LC_TIME, nullptr);
    // LC_CTYPE is loaded along with LC_TIME because CODESET, which Text needs for decoding, comes
    // from LC_CTYPE. If that fails, the next line settles for LC_TIME alone.
    if (!IsCLocale(name)) loc_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, nullptr);
    if (loc_ == nullptr && !IsCLocale(name)) loc_ = newlocale(LC_TIME_MASK, name, nullptr);
  }
  // The object owns loc_; a copy would free the same locale twice.
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;
  ~TimeLocale() {
    if (loc_ != nullptr) freelocale(loc_);
  }
  bool ok() const { return loc_ != nullptr; }
  // Call only when ok() is true, since loc_ is passed on unchecked.
  std::string Text(nl_item item) const {
    return LocaleText(nl_langinfo_l(item, loc_), nl_langinfo_l(CODESET, loc_));
  }

 private:
  locale_t loc_ = nullptr;
};

// Month names of the C locale, used when the process locale is "C".
std::string CMonthName(int month, bool abbreviated) {
  locale_t c = newlocale(LC_TIME_MASK, "C", nullptr);
  if (c == nullptr) return "";
  // Copied into a string before freelocale, because the returned pointer belongs to the locale
  // object.
  std::string name = nl_langinfo_l((abbreviated ? ABMON_1 : MON_1) + month - 1, c);
  freelocale(c);
  return name;
}

std::string MonthName(int month, bool abbreviated) {
  // The range check comes first because the month is used as an offset from the January item: 3
  // gives MON_1 + 2, which is March.
  if (month < 1 || month > 12) return "";
  TimeLocale loc;
  if (!loc.ok()) return CMonthName(month, abbreviated);
  return loc.Text((abbreviated ? ABMON_1 : MON_1) + month - 1);
}

}  // namespace

// For "%H:%M:%S" this gives i_time 1, i_tlzero 1 and s_time ":"; for "%l.%M" it gives 0, 0 and
// ".".
IntlSettings DeriveIntlSettings(const LocaleTimeFormats& formats) {
  IntlSettings settings;
  std::vector<Item> time = Parse(Expand(formats.time_format, formats.time_format_ampm));
  for (size_t i = 0; i < time.size(); ++i) {
    const Item& item = time[i];
    if (!item.conversion || std::strchr("HkIl", item.spec) == nullptr) continue;
    settings.i_time = (item.spec == 'H' || item.spec == 'k') ? 1 : 0;
    bool padded = (item.spec == 'H' || item.spec == 'I') ? !Unpadded(item) : item.flag == '0';
    settings.i_tlzero = padded ? 1 : 0;
    // Only text directly after the hour counts as the separator; without it the default stays.
    if (i + 1 < time.size() && !time[i + 1].conversion && !time[i + 1].text.empty()) {
      settings.s_time = time[i + 1].text;
    }
    break;
  }
  if (!formats.am.empty()) settings.s_1159 = formats.am;
  if (!formats.pm.empty()) settings.s_2359 = formats.pm;
  std::string short_date = DatePattern(Expand(formats.date_format, ""), false);
  if (HasDateField(short_date)) settings.s_short_date = short_date;
  // "%a %d %b %Y %T" becomes "ddd dd MMMM yyyy": the time part falls away and the month is written
  // out.
  std::string long_date = DatePattern(Expand(formats.date_time_format, ""), true);
  if (HasDateField(long_date)) settings.s_long_date = long_date;
  return settings;
}

IntlSettings ReadIntlSettings() {
  TimeLocale loc;
  // Also taken when newlocale failed for a named locale, so the defaults cover that case too.
  if (!loc.ok()) return IntlSettings{};
  LocaleTimeFormats formats;
  formats.time_format = loc.Text(T_FMT);
  formats.time_format_ampm = loc.Text(T_FMT_AMPM);
  formats.date_format = loc.Text(D_FMT);
  formats.date_time_format = loc.Text(D_T_FMT);
  formats.am = loc.Text(AM_STR);
  formats.pm = loc.Text(PM_STR);
  return DeriveIntlSettings(formats);
}

std::string LocaleMonthName(int month) { return MonthName(month, false); }
std::string LocaleMonthAbbreviation(int month) { return MonthName(month, true); }

}  // namespace cantaro::platform
