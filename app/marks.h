// Marks: 100 evenly spaced key values between the first and the last value of a sort
// order, so that a scroll-bar thumb can stand for a place in the order without reading.
//
// The values are read as numbers of 4 digits in base n + 1, where the alphabet holds the
// n characters the locale classes as upper-case letters (in code order) and a character
// outside it (blank, digit, lower-case letter) counts 0. Only the 4 characters after the
// part the two values share are sampled; the shared part leads every mark.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cantaro::app {

inline constexpr int kMarkCount = 100;
using Marks = std::array<std::string, kMarkCount>;

// The characters 1..255 that the process-wide character tables class as upper-case
// letters, in code order.
std::string UpperCaseAlphabet();

// Marks 1..100 (indices 0..99) between `low` and `high` for a field `width` characters
// wide: mark 1 is low's shared part and its 4 following characters (upper-cased), mark
// 100 the same of high, marks 2..99 the shared part and the base-(n+1) rendering of
// low + step * (i - 1), with step = (high - low) / 99 truncated toward zero. A digit 0
// is written as the alphabet's first character. Every mark is blank-padded (or cut) to
// `width`. An empty alphabet gives marks of the shared part only.
Marks ComputeMarks(std::string_view low, std::string_view high, size_t width,
                   std::string_view alphabet);

// The thumb for `value`: the first i in 1..100 whose mark is not lower than the
// upper-cased value (the run-time's string comparison, trailing blanks not counting);
// 0 when that is mark 1, 101 when no mark qualifies.
int ThumbFor(const Marks& marks, std::string_view value);

}  // namespace cantaro::app
