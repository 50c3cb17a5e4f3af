/*
 * Keeps one set of tables for date and time formats, month names, letter case and collating
 * weights, and does the text work that depends on them. Tables() builds the defaults on first use,
 * and ResetLocale, called by StartLocale, lays the desktop settings over fresh ones. Date formats
 * come from scanning a desktop pattern into runs and turning those into parts. Comparison reads
 * weights one at a time and has room for expanded digraphs, while key building works in place
 * within a fixed size.
 */
#include "values/locale.h"

#include <mutex>

#include "platform/charset.h"
#include "values/environment.h"
#include "values/messages.h"

namespace cantaro::values {
namespace {

constexpr const char* kDefaultMonthNames[12] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
constexpr const char* kDefaultShortDate = "MM/dd/yy";
constexpr const char* kDefaultLongDate = "ddd', 'MMMM' 'dd', 'yyyy";

LocaleTables& Tables() {
  // DefaultLocaleTables must not call Tables(), directly or through its helpers: this
  // initialisation would be entered again while still running.
  static LocaleTables tables = DefaultLocaleTables();
  return tables;
}

// The runs of format letters of a desktop date format, in order; text in single quotes
// is literal. Each run records the first other character met since the run before it
// (0 when none): the separator candidate.
struct FormatRun {
  char letter;
  size_t count;
  char before;
};

// "dd/MM/yy" gives d with count 2 and no candidate, then M and y with count 2 and '/' each. A
// quote is not a candidate itself, but a character inside quotes can be: "dd'.'MM" records '.' for
// the month.
std::vector<FormatRun> ScanDateFormat(std::string_view format) {
  std::vector<FormatRun> runs;
  char pending = 0;
  bool quoted = false;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    char letter = 0;
    if (!quoted) {
      if (c == 'd' || c == 'D') letter = 'd';
      if (c == 'M') letter = 'M';
      if (c == 'y' || c == 'Y') letter = 'y';
    }
    if (letter == 0) {
      if (pending == 0) pending = c;
      ++i;
      continue;
    }
    size_t count = 0;
    // A run lasts while the exact character repeats, so "dD" makes two runs of the letter d, and
    // PartsOf ignores the second.
    while (i < format.size() && format[i] == c) {
      ++count;
      ++i;
    }
    runs.push_back({letter, count, pending});
    pending = 0;
  }
  return runs;
}

// The parts of the runs; a day run of three or more letters is the weekday (not shown),
// and a letter already used is ignored.
DateFormat PartsOf(const std::vector<FormatRun>& runs, char separator_fallback,
                   bool take_separator) {
  DateFormat format;
  format.separator = separator_fallback;
  bool have_separator = false;
  bool used[3] = {false, false, false};
  for (const FormatRun& run : runs) {
    DatePart part;
    int slot;
    if (run.letter == 'd') {
      // The weekday is skipped before the day's slot is marked as used, so a later "dd" can still
      // supply the day.
      if (run.count >= 3) continue;
      part = {DatePartKind::kDay, static_cast<uint8_t>(run.count >= 2 ? 2 : 1)};
      slot = 0;
    } else if (run.letter == 'M') {
      part = {DatePartKind::kMonth, static_cast<uint8_t>(run.count >= 4 ? 4 : run.count)};
      slot = 1;
    } else {
      // A year has two or four digits: "y" and "yyy" both become 2.
      part = {DatePartKind::kYear, static_cast<uint8_t>(run.count >= 4 ? 4 : 2)};
      slot = 2;
    }
    if (used[slot]) continue;
    used[slot] = true;
    // The first character found between two accepted parts wins. In "ddd dd/MM/yy" the blank
    // before "dd" does not count, as no part is stored yet, and '/' is taken at the month. Runs
    // that touch, as in "ddMMyy", leave the fallback in place.
    if (take_separator && !format.parts.empty() && !have_separator && run.before != 0) {
      format.separator = run.before;
      have_separator = true;
    }
    format.parts.push_back(part);
  }
  return format;
}

std::array<uint8_t, 256> Identity() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  return table;
}

const Digraph* FindDigraph(const std::vector<Digraph>& digraphs, unsigned char c) {
  for (const Digraph& digraph : digraphs) {
    // The cast lets codes above 127 match even where plain char is signed.
    if (static_cast<unsigned char>(digraph.code) == c) return &digraph;
  }
  return nullptr;
}

// The characters of a text as CompareText weighs them: digraphs expanded, then lower-case
// letters folded when asked. A character whose folded form opens a digraph expands too.
class CollatedReader {
 public:
  CollatedReader(const LocaleTables& tables, std::string_view text, bool fold_case)
      : tables_(tables), text_(text), fold_case_(fold_case) {}

  // The next weight, or -1 at the end.
  int Next() {
    unsigned char c;
    if (pending_count_ > 0) {
      c = pending_[2 - pending_count_];
      --pending_count_;
    } else {
      if (position_ >= text_.size()) return -1;
      c = static_cast<unsigned char>(text_[position_++]);
      if (!tables_.digraphs.empty()) {
        const Digraph* digraph = FindDigraph(tables_.digraphs, c);
        if (digraph == nullptr && fold_case_) digraph = FindDigraph(tables_.digraphs, Fold(c));
        if (digraph != nullptr) {
          // The first half is weighed now and the second on the next call. The second is not
          // looked up again, so a half that is itself a digraph code is not expanded further.
          c = static_cast<unsigned char>(digraph->first);
          pending_[1] = static_cast<unsigned char>(digraph->second);
          pending_count_ = 1;
        }
      }
    }
    return tables_.collating[fold_case_ ? Fold(c) : c];
  }

 private:
  unsigned char Fold(unsigned char c) const {
    // A partner of 0 means that the letter has no counterpart; without the test it would turn into
    // a null byte.
    if (tables_.char_class[c] == kClassLower && tables_.case_partner[c] != 0) {
      return tables_.case_partner[c];
    }
    return c;
  }

  const LocaleTables& tables_;
  std::string_view text_;
  bool fold_case_;
  size_t position_ = 0;
  unsigned char pending_[2] = {0, 0};
  int pending_count_ = 0;
};

void ReplaceByPartner(char* text, size_t size, uint8_t from_class) {
  const LocaleTables& tables = Tables();
  // Without a branch per character: the first letter of every word would otherwise be
  // a mispredicted jump.
  for (size_t i = 0; i < size; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    const uint8_t partner = tables.case_partner[c];
    const bool swap = (tables.char_class[c] == from_class) & (partner != 0);
    text[i] = static_cast<char>(swap ? partner : c);
  }
}

}  // namespace

DateFormat ShortDateFormatFrom(std::string_view desktop_format) {
  DateFormat format = PartsOf(ScanDateFormat(desktop_format), '/', true);
  // A pattern without a usable part, such as an empty one or "dddd" alone, falls back to the
  // default.
  if (format.parts.empty()) format = PartsOf(ScanDateFormat(kDefaultShortDate), '/', true);
  return format;
}

DateFormat LongDateFormatFrom(std::string_view desktop_format) {
  DateFormat format = PartsOf(ScanDateFormat(desktop_format), ' ', false);
  if (format.parts.empty()) format = PartsOf(ScanDateFormat(kDefaultLongDate), ' ', false);
  return format;
}

TimeFormat TimeFormatFrom(const platform::IntlSettings& settings, bool long_form) {
  TimeFormat format;
  format.leading_zero = settings.i_tlzero == 1;
  format.twelve_hour = settings.i_time == 0;
  format.seconds = long_form;
  // front() on an empty string is undefined, hence the test. Of a longer separator just the first
  // character is used.
  format.separator = settings.s_time.empty() ? ':' : settings.s_time.front();
  format.am = settings.s_1159.substr(0, kAmPmLimit);
  format.pm = settings.s_2359.substr(0, kAmPmLimit);
  return format;
}

LocaleTables DefaultLocaleTables() {
  LocaleTables tables;
  for (int m = 0; m < 12; ++m) {
    tables.month_names[m] = kDefaultMonthNames[m];
    tables.month_abbreviations[m] = tables.month_names[m].substr(0, kMonthAbbreviationLimit);
  }
  tables.collating = Identity();
  tables.oem_collating = Identity();
  // Pairs the ASCII letters in both directions: 'A' is upper with partner 'a', and 'a' is lower
  // with partner 'A'. Folding either way relies on both entries.
  for (int c = 'A'; c <= 'Z'; ++c) {
    tables.char_class[c] = kClassUpper;
    tables.case_partner[c] = static_cast<uint8_t>(c - 'A' + 'a');
    tables.char_class[c - 'A' + 'a'] = kClassLower;
    tables.case_partner[c - 'A' + 'a'] = static_cast<uint8_t>(c);
  }
  for (int c = '0'; c <= '9'; ++c) tables.char_class[c] = kClassDigit;
  platform::IntlSettings defaults;
  tables.desktop = defaults;
  tables.short_date = ShortDateFormatFrom(defaults.s_short_date);
  tables.long_date = LongDateFormatFrom(defaults.s_long_date);
  tables.short_time = TimeFormatFrom(defaults, false);
  tables.long_time = TimeFormatFrom(defaults, true);
  return tables;
}

const LocaleTables& Locale() { return Tables(); }
LocaleTables& MutableLocale() { return Tables(); }

void ResetLocale(const platform::IntlSettings& settings) {
  LocaleTables& tables = Tables();
  // The tables are assigned in place, so a reference from Locale() stays valid but shows the new
  // contents. Changes made through MutableLocale() are lost.
  tables = DefaultLocaleTables();
  tables.desktop = settings;
  tables.short_date = ShortDateFormatFrom(settings.s_short_date);
  tables.long_date = LongDateFormatFrom(settings.s_long_date);
  tables.short_time = TimeFormatFrom(settings, false);
  tables.long_time = TimeFormatFrom(settings, true);
  ClearMessageOverrides();
}

void StartLocale() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The reset has to come before the environment file is loaded, since it would wipe whatever
    // the load puts into the tables.
    ResetLocale(platform::ReadIntlSettings());
    Tables().oem_collating = Tables().collating;
    (void)LoadEnvironment(EnvironmentFileName());
  });
}

const std::string& MonthName(int month) {
  static const std::string empty;
  // The reference points into the live tables, so a caller that needs the name beyond a reset must
  // copy it. A month outside 1 to 12 gives an empty string.
  return month >= 1 && month <= 12 ? Tables().month_names[month - 1] : empty;
}

const std::string& MonthAbbreviation(int month) {
  static const std::string empty;
  return month >= 1 && month <= 12 ? Tables().month_abbreviations[month - 1] : empty;
}

// Both readers advance one weight at a time, so a digraph can match two plain characters: a code
// that expands to "ae" compares equal to the text "ae".
int CompareText(std::string_view a, std::string_view b, bool fold_case) {
  const LocaleTables& tables = Tables();
  CollatedReader left(tables, a, fold_case);
  CollatedReader right(tables, b, fold_case);
  for (;;) {
    int x = left.Next();
    int y = right.Next();
    if (x != y) return x < y ? -1 : 1;  // an ended text (-1) sorts first
    if (x < 0) return 0;
  }
}

int CompareText(const char* a, const char* b, size_t length, bool fold_case) {
  return CompareText(std::string_view(a, length), std::string_view(b, length), fold_case);
}

void LowerText(char* text, size_t size) { ReplaceByPartner(text, size, kClassUpper); }
void UpperText(char* text, size_t size) { ReplaceByPartner(text, size, kClassLower); }

std::string LowerText(std::string_view text) {
  std::string out(text);
  LowerText(out.data(), out.size());
  return out;
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  UpperText(out.data(), out.size());
  return out;
}

void ExpandDigraphs(char* text, size_t size) {
  const LocaleTables& tables = Tables();
  if (tables.digraphs.empty() || size == 0) return;
  std::string expanded;
  expanded.reserve(size * 2);
  // Each character adds one or two, so the loop ends with at least size characters, and copy()
  // fills the whole field and cuts the rest. If a code X stands for "ch", the four characters
  // "Xabc" become "chab" and the c is dropped.
  for (size_t i = 0; i < size && expanded.size() < size; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (const Digraph* digraph = FindDigraph(tables.digraphs, c)) {
      expanded += digraph->first;
      expanded += digraph->second;
    } else {
      expanded += static_cast<char>(c);
    }
  }
  expanded.copy(text, size);
}

void WeighText(char* text, size_t size) {
  const LocaleTables& tables = Tables();
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>(tables.collating[static_cast<unsigned char>(text[i])]);
  }
}

void WeighTextOem(char* text, size_t size) {
  const LocaleTables& tables = Tables();
  // The conversion comes first because oem_collating is indexed by the OEM code.
  platform::AnsiToOem(text, size);
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>(tables.oem_collating[static_cast<unsigned char>(text[i])]);
  }
}

void CollateKeyText(char* text, size_t size, bool fold_case, bool oem_file) {
  const LocaleTables& tables = Tables();
  if (tables.digraphs.empty()) {
    // Without digraphs each character maps on its own: the lower case, the OEM code and
    // the weight are taken in one pass (key building runs for every key of every record
    // written).
    const char* oem = oem_file ? platform::AnsiToOemTable() : nullptr;
    const std::array<uint8_t, 256>& weight = oem_file ? tables.oem_collating : tables.collating;
    for (size_t i = 0; i < size; ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (fold_case) {
        const uint8_t partner = tables.case_partner[c];
        // The case tables are indexed by the character's code before conversion, so the fold has
        // to precede the OEM mapping.
        if (tables.char_class[c] == kClassUpper && partner != 0) c = partner;
      }
      if (oem) c = static_cast<unsigned char>(oem[c]);
      text[i] = static_cast<char>(weight[c]);
    }
    return;
  }
  // The order of these steps matters: once weighed, the bytes are no longer characters, and
  // neither the case tables nor the digraph list would apply to them. The letters that a digraph
  // expands to are not folded.
  if (fold_case) LowerText(text, size);
  ExpandDigraphs(text, size);
  if (oem_file) {
    WeighTextOem(text, size);
  } else {
    WeighText(text, size);
  }
}

}  // namespace cantaro::values
