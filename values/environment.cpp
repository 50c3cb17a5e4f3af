/*
 * Applies KEY=value settings to the shared locale tables and the message overrides.
 * LoadEnvironment reads the file, ApplyEnvironmentText cuts it into lines, and
 * ApplyEnvironmentEntry picks the handler for a key. Entries take effect one after the other on
 * top of the settings already in force, and nothing is reset beforehand. Their order matters: the
 * oem flag set by ORVCHARSET decides how the values after it are converted, so that entry has to
 * come before the ones it is meant for.
 */
#include "values/environment.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/charset.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "values/error.h"
#include "values/locale.h"
#include "values/messages.h"

namespace cantaro::values {
namespace {

constexpr char kEndOfFile = 0x1A;
// An environment file is a few lines; a larger file is read this far only, so that a
// wrong file named by mistake cannot claim the memory.
constexpr int64_t kEnvironmentReadLimit = 1 << 20;
// 95 characters from 32 to 126 plus 127 characters from 128 to 254.
constexpr size_t kCompleteOrderLength = 222;
constexpr size_t kButtonCount = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only a-z change; accented letters pass through as they are, which is enough for keys and
// keywords.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return UpperAscii(a) == UpperAscii(b); }

// Quoted items: "a","b" ... A doubled quote inside an item is a literal quote; text after
// a closing quote up to the next comma belongs to the item; an unclosed quote runs to the
// end of the value.
std::vector<std::string> QuotedItems(std::string_view value) {
  std::vector<std::string> items;
  size_t i = 0;
  for (;;) {
    std::string item;
    while (i < value.size() && IsBlank(value[i])) ++i;
    bool quoted = false;
    while (i < value.size()) {
      char c = value[i];
      if (c == '"') {
        // A doubled quote counts as a literal only inside quotes. At the start of an item the
        // first quote opens and the second closes it, so "" is an empty item.
        if (quoted && i + 1 < value.size() && value[i + 1] == '"') {
          item += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if (c == ',' && !quoted) break;
      item += c;
      ++i;
    }
    // An item is stored even when it is empty, so a comma at the end of the value adds a last
    // empty item. Positions matter to callers, which match items to months or buttons by index.
    items.push_back(std::move(item));
    if (i >= value.size()) break;
    ++i;  // the comma
  }
  return items;
}

// The items of a value: quoted items, or the value split at commas with each item trimmed.
std::vector<std::string> Items(std::string_view value) {
  // An empty value has no items at all, not one empty item.
  if (value.empty()) return {};
  if (value.front() == '"') return QuotedItems(value);
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    // Without a further comma the count is larger than the rest of the text, and substr stops at
    // the end.
    items.emplace_back(Trim(value.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// The whole value as one item (ORVCOLSEQ, ORVMSGn): a quoted value is its items joined.
std::string SingleItem(std::string_view value) {
  // An unquoted value keeps its commas, which matters for message texts and collating lists;
  // "a","b" becomes ab.
  if (value.empty() || value.front() != '"') return std::string(value);
  std::string joined;
  for (const std::string& item : QuotedItems(value)) joined += item;
  return joined;
}

// Characters 2-254 in the order the desktop's comparison sorts them (an insertion sort of
// one-character strings, so characters the desktop finds equal keep their code order).
// With `oem_codes` the codes are OEM characters, compared as their ANSI equivalents.
std::array<uint8_t, 256> DesktopOrder(bool oem_codes) {
  std::vector<uint8_t> order;
  for (int c = 2; c <= 254; ++c) {
    auto code = static_cast<uint8_t>(c);
    char ansi =
        oem_codes ? platform::OemToAnsiChar(static_cast<char>(code)) : static_cast<char>(code);
    size_t at = order.size();
    // Moves left past characters that sort after the new one and stops at an equal one, so the
    // lower code stays in front.
    while (at > 0) {
      uint8_t previous = order[at - 1];
      char previous_ansi = oem_codes ? platform::OemToAnsiChar(static_cast<char>(previous))
                                     : static_cast<char>(previous);
      if (platform::DesktopCompare(std::string_view(&previous_ansi, 1),
                                   std::string_view(&ansi, 1)) <= 0) {
        break;
      }
      --at;
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), code);
  }
  // Characters 0, 1 and 255 are not sorted and keep their own codes as weights.
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  // The 253 sorted characters receive the weights 2 to 254, each its own, so characters the
  // desktop finds equal still differ here.
  for (size_t i = 0; i < order.size(); ++i) table[order[i]] = static_cast<uint8_t>(2 + i);
  return table;
}

void ApplyCollatingSequence(std::string_view value) {
  LocaleTables& tables = MutableLocale();
  if (EqualsNoCase(value, "WINDOWS")) {
    tables.collating = DesktopOrder(false);
    tables.oem_collating = DesktopOrder(true);
    // The entries after this one are then taken as ANSI, whatever ORVCHARSET said before.
    tables.oem = false;
    return;
  }
  // The list is in the environment's character set; each table gets it in its own.
  std::string ansi = tables.oem ? platform::OemToAnsi(value) : std::string(value);
  std::string oem = tables.oem ? std::string(value) : platform::AnsiToOem(value);
  ApplyCollatingList(ansi, tables.collating);
  ApplyCollatingList(oem, tables.oem_collating);
}

// An empty value restores the default tables, WINDOWS asks the platform about each character, and
// two lists pair upper and lower case by position. A single item other than WINDOWS changes
// nothing.
void ApplyCase(std::string_view value, const std::vector<std::string>& items) {
  LocaleTables& tables = MutableLocale();
  if (value.empty()) {
    LocaleTables defaults = DefaultLocaleTables();
    tables.case_partner = defaults.case_partner;
    tables.char_class = defaults.char_class;
    return;
  }
  if (EqualsNoCase(value, "WINDOWS")) {
    for (int c = 0; c < 256; ++c) {
      auto code = static_cast<unsigned char>(c);
      tables.case_partner[c] = 0;
      tables.char_class[c] = platform::IsDigit(code) ? kClassDigit : kClassOther;
      if (!platform::IsAlpha(code)) continue;
      // A character the platform reports as both lower and upper case is classed as upper.
      bool lower = platform::IsLower(code) && !platform::IsUpper(code);
      tables.char_class[c] = lower ? kClassLower : kClassUpper;
      unsigned char partner = lower ? platform::ToUpper(code) : platform::ToLower(code);
      // 0 stands for "no partner", used for a letter whose conversion gives the letter itself.
      // Such a letter still keeps its case class.
      tables.case_partner[c] = partner == code ? 0 : partner;
    }
    return;
  }
  if (items.size() < 2) return;
  // Only the upper half is cleared and refilled, so ASCII characters keep their present classes
  // and partners.
  for (int c = 0x80; c < 256; ++c) {
    tables.case_partner[c] = 0;
    tables.char_class[c] = kClassOther;
  }
  const std::string& upper = items[0];
  const std::string& lower = items[1];
  // Characters without a counterpart in the other list are ignored. When a character is listed
  // twice, the later pair sets its partner.
  for (size_t i = 0; i < std::min(upper.size(), lower.size()); ++i) {
    auto u = static_cast<unsigned char>(upper[i]);
    auto l = static_cast<unsigned char>(lower[i]);
    if (u >= 0x80) {
      tables.char_class[u] = kClassUpper;
      tables.case_partner[u] = l;
    }
    // Each side is checked on its own: a high character paired with an ASCII letter gets that
    // letter as its partner, while the ASCII letter's entry is not touched.
    if (l >= 0x80) {
      tables.char_class[l] = kClassLower;
      tables.case_partner[l] = u;
    }
  }
}

// An empty item keeps the name in force, so ",,MAR" changes the third name only. Longer names are
// cut to limit, and items after the twelfth are ignored.
void ApplyNames(const std::vector<std::string>& items, std::array<std::string, 12>& names,
                size_t limit) {
  for (size_t i = 0; i < std::min<size_t>(items.size(), 12); ++i) {
    if (!items[i].empty()) names[i] = items[i].substr(0, limit);
  }
}

void ApplyAmPm(std::string_view value, const std::vector<std::string>& items) {
  LocaleTables& tables = MutableLocale();
  if (EqualsNoCase(value, "WINDOWS")) {
    tables.am_text = tables.desktop.s_1159.substr(0, kAmPmLimit);
    tables.pm_text = tables.desktop.s_2359.substr(0, kAmPmLimit);
    return;
  }
  // Each text is replaced only when its item is given; a single item sets the AM text and leaves
  // the PM text alone.
  if (!items.empty() && !items[0].empty()) tables.am_text = items[0].substr(0, kAmPmLimit);
  if (items.size() > 1 && !items[1].empty()) tables.pm_text = items[1].substr(0, kAmPmLimit);
}

void ApplyDigraphs(const std::vector<std::string>& items) {
  LocaleTables& tables = MutableLocale();
  // The new list replaces the old one, so an empty value removes the digraphs. Both lists are
  // filled together and keep the same index for the same digraph.
  tables.digraphs.clear();
  tables.oem_digraphs.clear();
  for (const std::string& item : items) {
    if (item.empty()) break;
    size_t i = 0;
    // An item is read in groups of three: the code, then its first and second letter. Quoted text
    // may hold several groups, as "xae,yoe" gives x for a, e and y for o, e. A comma is skipped
    // only between groups; inside a group it counts as a character.
    while (i < item.size() && tables.digraphs.size() < kDigraphLimit) {
      if (item[i] == ',') {
        ++i;
        continue;
      }
      if (i + 3 > item.size()) break;  // an incomplete tail
      Digraph digraph{item[i], item[i + 1], item[i + 2]};
      tables.digraphs.push_back(digraph);
      tables.oem_digraphs.push_back({platform::AnsiToOemChar(digraph.code),
                                     platform::AnsiToOemChar(digraph.first),
                                     platform::AnsiToOemChar(digraph.second)});
      i += 3;
    }
  }
}

void ApplyButtons(const std::vector<std::string>& items) {
  for (size_t i = 0; i < std::min(items.size(), kButtonCount); ++i) {
    // An empty item leaves that button's text as it is, so single buttons can be changed by
    // position.
    if (!items[i].empty()) SetMessageOverride(kMsgButtonBase + static_cast<int>(i), items[i]);
  }
}

// ORVMSG followed by decimal digits: the message number, else -1.
int MessageNumberOf(std::string_view upper_key) {
  constexpr std::string_view kPrefix = "ORVMSG";
  if (upper_key.size() <= kPrefix.size() || upper_key.substr(0, kPrefix.size()) != kPrefix) {
    return -1;
  }
  std::string_view digits = upper_key.substr(kPrefix.size());
  int number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The digits must reach the end of the key: ORVMSG12 gives 12, ORVMSG1X gives -1. from_chars
  // also accepts a minus sign and reports numbers too large for an int, so both are checked.
  if (ec != std::errc() || end != digits.data() + digits.size() || number < 0) return -1;
  return number;
}

}  // namespace

void ApplyCollatingList(std::string_view list, std::array<uint8_t, 256>& table) {
  // Starts from plain code order, so characters not in the list keep their own code as weight and
  // an empty list brings back the code order.
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  if (list.empty()) return;
  std::vector<uint8_t> chars;
  bool seen[256] = {};
  for (char c : list) {
    auto code = static_cast<uint8_t>(c);
    // The first place of a repeated character counts.
    if (seen[code]) continue;
    seen[code] = true;
    chars.push_back(code);
  }
  if (list.size() == kCompleteOrderLength && chars.size() == kCompleteOrderLength) {
    // The complete order of 32-126 and 128-254. A list that is not a rearrangement of
    // those characters is weighed the same way; characters it leaves out keep their codes.
    for (size_t i = 0; i < chars.size(); ++i) {
      // Positions 0 to 94 get the weights 32 to 126 and positions 95 to 221 get 128 to 254, which
      // leaves out 127.
      table[chars[i]] = static_cast<uint8_t>(i < 95 ? 32 + i : 128 + (i - 95));
    }
    return;
  }
  // A partial list only trades places among its own characters: their codes are sorted and handed
  // out in list order. With "CAB", C gets 65, A gets 66 and B gets 67, while the weights of the
  // others do not move.
  std::vector<uint8_t> positions(chars);
  std::sort(positions.begin(), positions.end());
  for (size_t i = 0; i < chars.size(); ++i) table[chars[i]] = positions[i];
}

// Blanks are removed anywhere in the key, before its length is checked. A key that is empty, too
// long or unknown is ignored without an error.
void ApplyEnvironmentEntry(std::string_view key, std::string_view raw_value) {
  std::string upper_key;
  for (char c : key) {
    if (!IsBlank(c)) upper_key += c;
  }
  if (upper_key.empty() || upper_key.size() > kEnvironmentKeyLimit) return;
  upper_key = UpperAscii(upper_key);
  LocaleTables& tables = MutableLocale();
  // The limit is applied before trimming, so leading blanks use up part of it.
  std::string value(Trim(raw_value.substr(0, std::min(raw_value.size(), kEnvironmentValueLimit))));
  // Handled before the conversion below, because ApplyCollatingSequence needs the list in its
  // original character set to build both tables.
  if (upper_key == "ORVCOLSEQ") {
    ApplyCollatingSequence(SingleItem(value));
    return;
  }
  if (tables.oem) value = platform::OemToAnsi(value);
  if (int number = MessageNumberOf(upper_key); number >= 0) {
    std::string text = SingleItem(value);
    // An empty text does not remove an override; the present message stays.
    if (!text.empty()) SetMessageOverride(number, text);
    return;
  }
  std::vector<std::string> items = Items(value);
  if (upper_key == "ORVCHARSET") {
    // A value other than OEM switches back to ANSI. Entries already applied are not converted
    // again.
    tables.oem = EqualsNoCase(value, "OEM");
  } else if (upper_key == "ORVCASE") {
    ApplyCase(value, items);
  } else if (upper_key == "ORVMONTH") {
    ApplyNames(items, tables.month_names, kMonthNameLimit);
  } else if (upper_key == "ORVMON") {
    ApplyNames(items, tables.month_abbreviations, kMonthAbbreviationLimit);
  } else if (upper_key == "ORVAMPM") {
    ApplyAmPm(value, items);
  } else if (upper_key == "ORVDIGRAPH") {
    ApplyDigraphs(items);
  } else if (upper_key == "ORVBUTTON") {
    ApplyButtons(items);
  }
}

void ApplyEnvironmentText(std::string_view text) {
  // Text from the first end-of-file character on is ignored, as is usual for DOS text files.
  if (size_t end = text.find(kEndOfFile); end != std::string_view::npos) text = text.substr(0, end);
  size_t start = 0;
  while (start <= text.size()) {
    // Either character ends a line. A CR LF pair thus yields an extra empty line, which has no
    // equals sign and is skipped.
    size_t end = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    // The first equals sign divides the line, so a value may contain more of them. Lines without
    // one are ignored.
    if (size_t equals = line.find('='); equals != std::string_view::npos) {
      std::string_view key = line.substr(0, equals);
      std::string_view value = line.substr(equals + 1);
      value = value.substr(0, std::min(value.size(), kEnvironmentValueLimit));
      ApplyEnvironmentEntry(key, value);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

bool LoadEnvironment(const std::string& file_name) {
  ClearError();
  // The keyword stands in place of a file name: nothing is read, and three settings are taken from
  // the desktop.
  if (EqualsNoCase(file_name, "WINDOWS")) {
    ApplyEnvironmentEntry("ORVCOLSEQ", "WINDOWS");
    ApplyEnvironmentEntry("ORVCASE", "WINDOWS");
    ApplyEnvironmentEntry("ORVAMPM", "WINDOWS");
    return true;
  }
  platform::File file;
  if (!file.Open(platform::MapDosPath(file_name),
                 platform::kAccessRead | platform::kShareDenyNone)) {
    int error = platform::LastError();
    if (error == platform::kErrFileNotFound || error == platform::kErrPathNotFound) {
      PostError(kMsgFileNotFound);
    } else {
      PostError(0);
    }
    return false;
  }
  int64_t length = file.Length();
  if (length < 0) {
    PostError(0);
    return false;
  }
  // The read is limited to the smaller of the file length and the limit; settings beyond that are
  // not seen.
  std::string text(static_cast<size_t>(std::min(length, kEnvironmentReadLimit)), '\0');
  int64_t got = file.ReadAt(0, text.data(), text.size());
  if (got < 0) {
    PostError(0);
    return false;
  }
  // ReadAt may deliver fewer bytes than requested, and the zero bytes left in the buffer must not
  // reach the parser.
  text.resize(static_cast<size_t>(got));
  ApplyEnvironmentText(text);
  // True means that the file was read, not that it held a known setting.
  return true;
}

// Only builds the name; whether such a file exists shows when it is loaded.
std::string EnvironmentFileName() {
  return platform::ReplaceExtension(platform::ExecutablePath(), ".ENV");
}

}  // namespace cantaro::values
