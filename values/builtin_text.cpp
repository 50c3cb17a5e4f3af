/*
 * Trims, pads, cuts, repeats and searches strings, with widths and positions counted in bytes. The
 * padding functions settle a width first, from the length argument or the untrimmed text, and then
 * fit the trimmed body into it. The trim helpers remove spaces only, not tabs, and return views
 * into their argument, which the padding functions copy into a new string.
 */
#include "values/builtin_text.h"

#include <algorithm>

#include "values/expr_locale.h"
#include "values/varref_convert.h"

namespace cantaro::values {
namespace {

// Limits the upper end only; callers deal with negative lengths themselves.
int32_t CapLength(int32_t length) { return std::min(length, kMaxBuiltLength); }

std::string_view TrimLeading(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimTrailing(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

std::string ClipText(std::string_view text) { return std::string(TrimTrailing(text)); }

std::string LeftText(std::string_view text, int32_t length) {
  // The width is taken before trimming, so "  ab" with length -1 becomes "ab  ".
  int32_t size = length < 0 ? static_cast<int32_t>(std::min<size_t>(text.size(), kMaxBuiltLength))
                            : CapLength(length);
  std::string result(TrimLeading(text).substr(0, static_cast<size_t>(size)));
  result.resize(static_cast<size_t>(size), ' ');
  return result;
}

std::string RightText(std::string_view text, int32_t length) {
  int32_t size = length < 0 ? static_cast<int32_t>(std::min<size_t>(text.size(), kMaxBuiltLength))
                            : CapLength(length);
  std::string_view body = TrimTrailing(text);
  // Without this cut the unsigned subtraction below would wrap around for a body longer than the
  // width.
  if (body.size() > static_cast<size_t>(size)) body = body.substr(body.size() - size);
  return std::string(static_cast<size_t>(size) - body.size(), ' ') + std::string(body);
}

std::string CenterText(std::string_view text, int32_t length) {
  std::string_view body = TrimTrailing(TrimLeading(text));
  int32_t size = length < 0 ? static_cast<int32_t>(std::min<size_t>(text.size(), kMaxBuiltLength))
                            : CapLength(length);
  size_t width = static_cast<size_t>(size);
  if (body.size() > width) {
    // Characters are lost from both ends, an odd one from the left.
    size_t excess = body.size() - width;
    // For "abcdef" in 3 characters the excess is 3 and the start 3 - 1 = 2, which leaves "cde".
    return std::string(body.substr(excess - excess / 2, width));
  }
  size_t extra = width - body.size();
  size_t left = extra - extra / 2;  // an odd extra blank goes to the left
  return std::string(left, ' ') + std::string(body) + std::string(extra - left, ' ');
}

std::string RepeatText(std::string_view text, int32_t count) {
  if (count == 0) count = 255;
  // An empty text must leave here, as the loop below would never reach its size.
  if (count < 0 || text.empty()) return std::string();
  size_t size = static_cast<size_t>(CapLength(count));
  std::string result;
  result.reserve(size);
  while (result.size() < size) result.append(text.substr(0, size - result.size()));
  return result;
}

std::string SubText(std::string_view text, int32_t start, int32_t length) {
  int64_t size = static_cast<int64_t>(text.size());
  int64_t first = start;
  // The sum is formed in 64 bits, so even the lowest start cannot overflow. For "abcde" and -2 it
  // is 5 - 2 + 1 = 4, which gives "de".
  if (first < 0) first = std::max<int64_t>(size + first + 1, 1);
  if (first == 0) first = 1;
  if (first > size) return std::string();
  int64_t rest = size - first + 1;
  int64_t count = length < 0 ? rest : std::min<int64_t>(length, rest);
  return std::string(text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(count)));
}

// A negative step would walk the offsets backwards; nothing uses it and it is read as
// "not found" rather than guessed at.
int32_t SearchText(std::string_view needle, std::string_view text, int32_t step, int32_t start) {
  // The length test also keeps the unsigned subtraction below from wrapping.
  if (needle.empty() || start <= 0 || step < 0 || text.size() < needle.size()) return 0;
  // Step 0 reads the text as packed items as wide as the needle: "cd" in "abcdef" is found at
  // offset 2, and 2 / 2 + 1 gives item 2. Items are numbered from the beginning of the text, not
  // from start.
  int64_t stride = step == 0 ? static_cast<int64_t>(needle.size()) : step;
  int64_t last = static_cast<int64_t>(text.size() - needle.size());
  for (int64_t offset = int64_t{start} - 1; offset <= last; offset += stride) {
    if (text.compare(static_cast<size_t>(offset), needle.size(), needle) == 0)
      return static_cast<int32_t>(offset / stride + 1);
  }
  return 0;
}

int32_t ListPosition(const ExprValue& value, std::span<const ExprValue> list) {
  std::string text = ToText(value);
  for (size_t i = 0; i < list.size(); ++i)
    if (CompareCollated(text, ToText(list[i])) == 0) return static_cast<int32_t>(i + 1);
  return 0;
}

bool IsNumericText(std::string_view text) {
  text = TrimTrailing(text);
  if (text.empty() || text.size() > 40) return false;
  // A non-blank character is certain to exist here, because the trimmed text is not empty. Leading
  // blanks have already counted towards the 40 characters.
  const size_t begin = text.find_first_not_of(' ');
  const size_t length = NumberPrefixLength(text.substr(begin));
  return length != 0 && begin + length == text.size();
}

}  // namespace cantaro::values
