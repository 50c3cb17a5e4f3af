/*
 * Divides the range between two key values into evenly spaced strings and finds where a value
 * falls among them. ComputeMarks strips the common prefix, turns the next four characters of each
 * end into a number, steps between the numbers and turns each result back into text. ThumbFor then
 * needs only the finished array, without the alphabet or the width.
 */
#include "app/marks.h"

#include "values/locale.h"
#include "values/string_stack.h"

namespace cantaro::app {
namespace {

constexpr size_t kDigits = 4;

std::string PaddedTo(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string UpperCaseAlphabet() {
  const values::LocaleTables& locale = values::Locale();
  std::string alphabet;
  for (int c = 1; c < 256; ++c)
    if (locale.char_class[static_cast<size_t>(c)] == values::kClassUpper)
      alphabet.push_back(static_cast<char>(c));
  return alphabet;
}

Marks ComputeMarks(std::string_view low_text, std::string_view high_text, size_t width,
                   std::string_view alphabet) {
  const std::string low = PaddedTo(low_text, width);
  const std::string high = PaddedTo(high_text, width);
  // Equal values make the prefix the full width; the sampled digits are then blank and cut off
  // again by the padding, so every mark equals the value.
  size_t prefix = 0;
  while (prefix < width && low[prefix] == high[prefix]) ++prefix;

  const int64_t base = static_cast<int64_t>(alphabet.size()) + 1;
  auto digit_of = [&](char c) -> int64_t {
    const size_t at = alphabet.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
  };
  // The (upper-cased) characters after the shared part; beyond the width they are blank.
  auto sampled = [&](const std::string& value) {
    std::string digits = values::UpperText(value.substr(prefix, kDigits));
    digits.resize(kDigits, ' ');
    return digits;
  };
  auto number_of = [&](const std::string& digits) {
    int64_t n = 0;
    // With A to Z the base is 27, so "AB  " is 1*19683 + 2*729 = 21141.
    for (char c : digits) n = n * base + digit_of(c);
    return n;
  };
  auto rendered = [&](int64_t n) {
    std::string digits(kDigits, ' ');
    for (size_t i = kDigits; i-- > 0;) {
      int64_t d = n % base;
      // A negative remainder is lifted into 0..base-1, which keeps the index valid and the
      // division below exact.
      if (d < 0) d += base;
      n = (n - d) / base;
      // Digit 0 has no character of its own; it is written as the first letter.
      const size_t index = d == 0 ? 0 : static_cast<size_t>(d - 1);
      digits[i] = alphabet.empty() ? ' ' : alphabet[index];
    }
    return digits;
  };

  const std::string shared = low.substr(0, prefix);
  const std::string low_digits = sampled(low);
  const std::string high_digits = sampled(high);
  const int64_t low_number = number_of(low_digits);
  // From "A" to "B" the step is 19683 / 99 = 198, so mark 2 is 19881, digits 1, 0, 7, 9, written
  // "AAGI". The step is negative when high samples lower than low.
  const int64_t step = (number_of(high_digits) - low_number) / (kMarkCount - 1);

  Marks marks;
  marks[0] = PaddedTo(shared + low_digits, width);
  marks[kMarkCount - 1] = PaddedTo(shared + high_digits, width);
  for (int i = 2; i < kMarkCount; ++i)
    marks[static_cast<size_t>(i - 1)] =
        PaddedTo(shared + rendered(low_number + step * (i - 1)), width);
  return marks;
}

int ThumbFor(const Marks& marks, std::string_view value) {
  const std::string upper = values::UpperText(value);
  // The scan takes the first match, so it relies on the marks ascending. The result 1 never
  // occurs, since mark 1 answers 0.
  for (int i = 1; i <= kMarkCount; ++i)
    if (values::CompareStrings(marks[static_cast<size_t>(i - 1)], upper) >= 0)
      return i == 1 ? 0 : i;
  return kMarkCount + 1;
}

}  // namespace cantaro::app
