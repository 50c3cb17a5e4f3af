// The locale services the evaluator uses beyond those of locale.h: the blank-padded
// collated comparison of strings and the search key under which a name is filed in a
// binding scope.
#pragma once

#include <string>
#include <string_view>

namespace cantaro::values {

// Compares two strings by the collating sequence, trailing blanks not counting (the
// shorter string is compared as if padded with blanks). Negative, 0 or positive.
int CompareCollated(std::string_view a, std::string_view b);

// The key of a name in a binding scope: lower-case letters replaced by their case partner,
// digraphs expanded and every character replaced by its collating weight, so that two
// names have equal keys exactly when CompareText(a, b, fold_case = true) finds them equal
// and keys order as the names do.
std::string NameKey(std::string_view name);

}  // namespace cantaro::values
