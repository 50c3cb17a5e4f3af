// Classification, case and the desktop's order of the 8-bit ANSI (Windows-1252) set.
//
// The tables are fixed here rather than taken from the process locale, so that every
// station sorts and folds ANSI text alike whatever locale it runs in.
#include <array>

#include "platform/ansi_base.h"
#include "platform/charset.h"

namespace cantaro::platform {
namespace {

enum Class : unsigned char { kOther = 0, kUpper = 1, kLower = 2, kAlphaOnly = 3, kDigit = 4 };

// Letters of Windows-1252 beyond ASCII and their base letters (for the order): Š Œ Ž Ÿ,
// š œ ž ÿ, ƒ, the Latin-1 letters 0xC0-0xFF except × and ÷; ª and º are letters without
// case; µ and ß are lower case letters with no upper case in the set.
struct Tables {
  std::array<Class, 256> cls{};
  std::array<unsigned char, 256> upper{}, lower{};
  std::array<char, 256> base{};  // base letter in upper case, '\0' for non-letters
};

const Tables& TheTables() {
  static const Tables tables = [] {
    Tables t;
    for (int c = 0; c < 256; ++c) {
      t.upper[c] = t.lower[c] = static_cast<unsigned char>(c);
      t.cls[c] = kOther;
    }
    auto pair = [&t](int upper, int lower, char base) {
      t.cls[upper] = kUpper;
      t.cls[lower] = kLower;
      t.upper[lower] = static_cast<unsigned char>(upper);
      t.lower[upper] = static_cast<unsigned char>(lower);
      t.base[upper] = t.base[lower] = base;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32, static_cast<char>(c));
    for (int c = '0'; c <= '9'; ++c) t.cls[c] = kDigit;
    pair(0x8A, 0x9A, 'S');
    pair(0x8C, 0x9C, 'O');
    pair(0x8E, 0x9E, 'Z');
    pair(0x9F, 0xFF, 'Y');
    // 0xC0-0xDE and their lower case 0xE0-0xFE; Þ/þ sort after Z.
    const char* latin1 = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUY[";
    for (int i = 0; i < 31; ++i) {
      if (latin1[i] == '*') continue;  // × and ÷
      pair(0xC0 + i, 0xE0 + i, latin1[i]);
    }
    auto lone = [&t](int c, Class cls, char base) {
      t.cls[c] = cls;
      t.base[c] = base;
    };
    lone(0x83, kLower, 'F');      // ƒ
    lone(0xB5, kLower, 'M');      // µ
    lone(0xDF, kLower, 'S');      // ß
    lone(0xAA, kAlphaOnly, 'A');  // ª
    lone(0xBA, kAlphaOnly, 'O');  // º
    return t;
  }();
  return tables;
}

// The three levels of the order: first the base letters (case and accents ignored) with
// every other character before the digits and the digits before the letters, then the
// accents, then the case (lower before upper).
int Primary(unsigned char c) {
  const Tables& t = TheTables();
  if (t.base[c] != '\0') return 512 + (t.base[c] - 'A');
  if (t.cls[c] == kDigit) return 256 + (c - '0');
  return c;
}

int Secondary(unsigned char c) {
  const Tables& t = TheTables();
  unsigned char folded = t.lower[c];
  bool plain = folded < 0x80;
  return t.base[c] == '\0' || plain ? 0 : folded;
}

int Tertiary(unsigned char c) { return TheTables().cls[c] == kUpper ? 1 : 0; }

template <typename Weight>
int CompareLevel(std::string_view a, std::string_view b, Weight weight) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int wa = weight(static_cast<unsigned char>(a[i]));
    int wb = weight(static_cast<unsigned char>(b[i]));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

}  // namespace

char AnsiBaseLetter(unsigned char c) {
  const Tables& t = TheTables();
  char base = t.base[c];
  if (base < 'A' || base > 'Z' || c == 0xB5) return '\0';
  return t.cls[c] == kLower ? static_cast<char>(base - 'A' + 'a') : base;
}

bool IsAlpha(unsigned char c) {
  Class cls = TheTables().cls[c];
  return cls == kUpper || cls == kLower || cls == kAlphaOnly;
}
bool IsUpper(unsigned char c) { return TheTables().cls[c] == kUpper; }
bool IsLower(unsigned char c) { return TheTables().cls[c] == kLower; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char ToUpper(unsigned char c) { return TheTables().upper[c]; }
unsigned char ToLower(unsigned char c) { return TheTables().lower[c]; }

// A deterministic rule rather than strcoll: the process locale differs between stations
// (and is often "C"), while stations must agree on an order. The weights above give the
// familiar dictionary order: "a" < "A" < "á" < "b", "Zeta" < "zoo", "10" < "9a".
int DesktopCompare(std::string_view a, std::string_view b) {
  if (int r = CompareLevel(a, b, Primary); r != 0) return r;
  if (int r = CompareLevel(a, b, Secondary); r != 0) return r;
  if (int r = CompareLevel(a, b, Tertiary); r != 0) return r;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

}  // namespace cantaro::platform
