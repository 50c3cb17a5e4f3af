// The string functions of the evaluator as plain functions on strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "values/expr_value.h"

namespace cantaro::values {

// The longest string that ALL, CENTER, LEFT and RIGHT build. A filter text comes from
// outside; a length argument in the millions must not claim that much memory for every
// record, so longer lengths are cut to this one.
inline constexpr int32_t kMaxBuiltLength = 65535;

std::string ClipText(std::string_view text);
// Leading blanks moved to the end, in `length` characters (the text's own length when
// `length` is negative).
std::string LeftText(std::string_view text, int32_t length);
// Trailing blanks moved to the front, right-aligned in `length` characters (own length
// when negative); a longer text keeps its last `length` characters.
std::string RightText(std::string_view text, int32_t length);
// Leading and trailing blanks removed, centred in `length` (own length when negative).
std::string CenterText(std::string_view text, int32_t length);
// The text repeated to `count` characters (255 when count is 0; empty for a negative count
// or an empty text).
std::string RepeatText(std::string_view text, int32_t count);
// The part from a 1-based start with a length; a negative start counts from the end, a
// start of 0 or before the first character counts as 1, a start past the end gives an
// empty string; the length is cut at the end, a negative length takes the rest.
std::string SubText(std::string_view text, int32_t start, int32_t length);
// INSTRING: the search of `needle` in `text` at the offsets start - 1 + k * step.
int32_t SearchText(std::string_view needle, std::string_view text, int32_t step, int32_t start);
// INLIST: the 1-based position of the first of `list` equal to `value` as strings, else 0.
int32_t ListPosition(const ExprValue& value, std::span<const ExprValue> list);
// NUMERIC: true when the clipped text (at most 40 characters) is a complete number.
bool IsNumericText(std::string_view text);

}  // namespace cantaro::values
