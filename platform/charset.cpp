#include "platform/charset.h"

#include <iconv.h>
#include <locale.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ansi_base.h"

namespace cantaro::platform {
namespace {

constexpr char kReplacement = '_';
constexpr uint32_t kNoCodePoint = 0xFFFFFFFFu;

// One iconv conversion descriptor, closed on destruction.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; nullopt when iconv refuses any of it.
  std::optional<std::string> Convert(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    std::string out(in.size() * 8 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string CodePointToUtf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string CodePointToUtf32(uint32_t cp) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
  return out;
}

// The Unicode code point of each byte of an 8-bit code page (kNoCodePoint where the code
// page leaves the byte undefined). Bytes below 0x80 are ASCII in every code page we use.
std::array<uint32_t, 256> CodePoints(const std::string& code_page, bool* known) {
  std::array<uint32_t, 256> points{};
  for (uint32_t b = 0; b < 0x80; ++b) points[b] = b;
  Converter to_unicode("UTF-32LE", code_page);
  *known = to_unicode.ok();
  for (uint32_t b = 0x80; b < 0x100; ++b) {
    points[b] = kNoCodePoint;
    if (!to_unicode.ok()) continue;
    auto out = to_unicode.Convert(std::string(1, static_cast<char>(b)));
    if (out && out->size() == 4) {
      const auto* u = reinterpret_cast<const unsigned char*>(out->data());
      points[b] = u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t{u[3]} << 24);
    }
  }
  return points;
}

// The byte for `cp` in the code page whose code points are `points`, or -1.
int ExactByte(uint32_t cp, const std::array<uint32_t, 256>& points) {
  if (cp == kNoCodePoint) return -1;
  for (int b = 0; b < 256; ++b) {
    if (points[b] == cp) return b;
  }
  return -1;
}

// The single byte the system's transliteration offers for `cp`, or kReplacement.
char TransliteratedByte(uint32_t cp, Converter& translit) {
  if (cp == kNoCodePoint || !translit.ok()) return kReplacement;
  auto out = translit.Convert(CodePointToUtf32(cp));
  // glibc answers '?' when it has no transliteration; that is no answer for us.
  if (out && out->size() == 1 && (*out)[0] != '?') return (*out)[0];
  return kReplacement;
}

struct AnsiTables {
  std::array<uint32_t, 256> code_points{};
  std::array<std::string, 256> utf8;
  std::unordered_map<uint32_t, unsigned char> from_code_point;
};

// Windows-1252 as iconv knows it. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control characters of the same number, so
// that every ANSI byte survives a round trip through UTF-8. Without iconv's CP1252 the
// table falls back to ISO 8859-1 (equal to CP1252 from 0xA0 up).
const AnsiTables& Ansi() {
  static const AnsiTables tables = [] {
    AnsiTables t;
    bool known = false;
    t.code_points = CodePoints("CP1252", &known);
    for (uint32_t b = 0; b < 256; ++b) {
      if (t.code_points[b] == kNoCodePoint) t.code_points[b] = b;
      t.utf8[b] = CodePointToUtf8(t.code_points[b]);
      t.from_code_point.emplace(t.code_points[b], static_cast<unsigned char>(b));
    }
    return t;
  }();
  return tables;
}

struct OemTables {
  std::array<char, 256> ansi_to_oem{};
  std::array<char, 256> oem_to_ansi{};
};

// Makes the calling thread use the C locale while it lives: iconv's transliteration
// follows the thread's LC_CTYPE, and the tables must not depend on the user's locale.
class CLocaleScope {
 public:
  CLocaleScope() : c_(newlocale(LC_ALL_MASK, "C", nullptr)) {
    if (c_ != nullptr) old_ = uselocale(c_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;
  ~CLocaleScope() {
    if (c_ == nullptr) return;
    uselocale(old_);
    freelocale(c_);
  }

 private:
  locale_t c_;
  locale_t old_ = nullptr;
};

// A character the target set lacks becomes, in this order of preference, the unaccented
// letter (ANSI to OEM only: "\x8A" -> 'S'), the single character iconv transliterates it
// to ("\x93" -> '"', a box-drawing line -> '-'), or '_'.
char ConvertByte(uint32_t cp, char base_letter, const std::array<uint32_t, 256>& target,
                 Converter& translit) {
  if (int exact = ExactByte(cp, target); exact >= 0) return static_cast<char>(exact);
  if (base_letter != '\0') return base_letter;
  return TransliteratedByte(cp, translit);
}

std::unique_ptr<OemTables> BuildOemTables(const std::string& code_page) {
  CLocaleScope c_locale;
  bool known = false;
  std::array<uint32_t, 256> oem = CodePoints(code_page, &known);
  if (!known) return nullptr;
  const AnsiTables& ansi = Ansi();
  Converter to_oem(code_page + "//TRANSLIT", "UTF-32LE");
  Converter to_ansi("CP1252//TRANSLIT", "UTF-32LE");
  auto tables = std::make_unique<OemTables>();
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) {
      tables->ansi_to_oem[b] = tables->oem_to_ansi[b] = static_cast<char>(b);
      continue;
    }
    char base = AnsiBaseLetter(static_cast<unsigned char>(b));
    tables->ansi_to_oem[b] = ConvertByte(ansi.code_points[b], base, oem, to_oem);
    tables->oem_to_ansi[b] = ConvertByte(oem[b], '\0', ansi.code_points, to_ansi);
  }
  return tables;
}

// The OEM tables in use. Tables once built stay alive until the process ends, so a
// reader holding the old pointer while SetOemCodePage switches is never left dangling.
std::mutex oem_mutex;
std::vector<std::unique_ptr<OemTables>> oem_built;  // guarded by oem_mutex
std::atomic<const OemTables*> oem_current{nullptr};

const OemTables& Oem() {
  const OemTables* tables = oem_current.load(std::memory_order_acquire);
  if (tables != nullptr) return *tables;
  std::lock_guard lock(oem_mutex);
  tables = oem_current.load(std::memory_order_acquire);
  if (tables != nullptr) return *tables;
  auto built = BuildOemTables("CP437");
  if (!built) {  // no iconv module: ASCII only
    built = std::make_unique<OemTables>();
    for (int b = 0; b < 256; ++b) {
      built->ansi_to_oem[b] = built->oem_to_ansi[b] = b < 0x80 ? static_cast<char>(b) : '_';
    }
  }
  tables = built.get();
  oem_built.push_back(std::move(built));
  oem_current.store(tables, std::memory_order_release);
  return *tables;
}

// Decodes one UTF-8 sequence at `pos`; a malformed one (overlong, surrogate, truncated,
// beyond U+10FFFF) yields kNoCodePoint and consumes one byte.
uint32_t DecodeUtf8(std::string_view text, size_t* pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(*pos);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 1) {
    ++*pos;
    return lead;
  }
  if (length == 0 || lead > 0xF4 || *pos + length > text.size()) {
    ++*pos;
    return kNoCodePoint;
  }
  uint32_t cp = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char c = byte(*pos + i);
    if ((c & 0xC0) != 0x80) {
      ++*pos;
      return kNoCodePoint;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++*pos;
    return kNoCodePoint;
  }
  *pos += length;
  return cp;
}

}  // namespace

bool SetOemCodePage(const std::string& iconv_name) {
  if (iconv_name.empty() || iconv_name.find('/') != std::string::npos) return false;
  auto built = BuildOemTables(iconv_name);
  if (!built) return false;
  std::lock_guard lock(oem_mutex);
  oem_current.store(built.get(), std::memory_order_release);
  oem_built.push_back(std::move(built));
  return true;
}

char AnsiToOemChar(char c) { return Oem().ansi_to_oem[static_cast<unsigned char>(c)]; }
char OemToAnsiChar(char c) { return Oem().oem_to_ansi[static_cast<unsigned char>(c)]; }

const char* AnsiToOemTable() { return Oem().ansi_to_oem.data(); }

void AnsiToOem(char* text, size_t size) {
  const OemTables& tables = Oem();
  for (size_t i = 0; i < size; ++i)
    text[i] = tables.ansi_to_oem[static_cast<unsigned char>(text[i])];
}

void OemToAnsi(char* text, size_t size) {
  const OemTables& tables = Oem();
  for (size_t i = 0; i < size; ++i)
    text[i] = tables.oem_to_ansi[static_cast<unsigned char>(text[i])];
}

std::string AnsiToOem(std::string_view text) {
  std::string out(text);
  AnsiToOem(out.data(), out.size());
  return out;
}

std::string OemToAnsi(std::string_view text) {
  std::string out(text);
  OemToAnsi(out.data(), out.size());
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  const AnsiTables& tables = Ansi();
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += tables.utf8[static_cast<unsigned char>(c)];
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  const AnsiTables& tables = Ansi();
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t cp = DecodeUtf8(text, &pos);
    auto found = tables.from_code_point.find(cp);
    out += found == tables.from_code_point.end() ? '?' : static_cast<char>(found->second);
  }
  return out;
}

}  // namespace cantaro::platform
