/*
 * Looks up one value in profile text by a single forward scan. GetProfileText checks the file
 * name, reads a limited part of the file into memory and hands it to FindProfileValue, which walks
 * it line by line and remembers only whether it is inside the wanted section. A failure along the
 * way ends in the caller's fallback. No state is kept between calls, so each lookup reads the file
 * again.
 */
#include "values/builtin_getini.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/path.h"

namespace cantaro::values {
namespace {

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Folds only a to z, by the ASCII distance of 32; other bytes must match exactly, whatever the
// locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string FindProfileValue(std::string_view profile, std::string_view section,
                             std::string_view entry, std::string_view fallback) {
  section = Trim(section);
  entry = Trim(entry);
  bool in_section = false;
  size_t position = 0;
  while (position < profile.size()) {
    size_t end = profile.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = profile.size();
    std::string_view line = Trim(profile.substr(position, end - position));
    // A CR LF pair ends two lines, the second one empty, which the next test skips.
    position = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      if (in_section) break;  // the first matching section has been read
      in_section = EqualNoCase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section) continue;
    // The first equals sign splits the line, so a=b=c gives entry a the value b=c.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualNoCase(Trim(line.substr(0, equals)), entry)) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // The length test keeps a lone quote from counting as both ends. A value of "" gives an empty
    // string, not the fallback.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::string(fallback);
}

std::string GetProfileText(std::string_view section, std::string_view entry,
                           std::string_view fallback, std::string_view file) {
  std::string name(Trim(file));
  if (name.empty() || name.find('\0') != std::string::npos) return std::string(fallback);
  if (platform::IsDosPath(name)) name = platform::MapDosPath(name);
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) return std::string(fallback);
  std::ifstream stream(name, std::ios::binary);
  if (!stream) return std::string(fallback);
  uintmax_t size = std::filesystem::file_size(name, error);
  if (error) return std::string(fallback);
  std::string text(static_cast<size_t>(std::min<uintmax_t>(size, kMaxProfileBytes)), '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A read that comes up short must not leave trailing NUL bytes in the text.
  text.resize(static_cast<size_t>(stream.gcount()));
  return FindProfileValue(text, section, entry, fallback);
}

}  // namespace cantaro::values
