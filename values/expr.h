// The expression evaluator: expression texts compiled once into trees and evaluated many
// times (filters and order lists of views, vdbtool eval).
//
//   auto tree = CompileExpression("UPPER(SNG:ARTIST) = 'SMITH' AND YEAR(SNG:RELEASEDATE) > 1975");
//   if (tree) passes = EvaluateBoolean(*tree);
//
// Names are resolved against the current binding scope (bind.h) when the text is compiled;
// a tree refers to its bound variables directly and reads their values at each evaluation.
// A view compiles its text again after a property change; compiling is one pass over the
// text without backtracking, one scope lookup per name.
//
// An expression text may come from outside the program (a user's filter). It can only read
// bound variables and call the built-in functions; it never writes, runs or opens anything
// but a profile file read by GETINI. Texts nested more than kMaxNesting levels deep, or
// whose tree would be more than kMaxTreeDepth levels high, do not compile, so that neither
// compiling nor evaluating can exhaust the stack (not even the smallest stack a procedure
// thread gets, platform::kMinimumStackSize).
//
// Like the binding scopes, compiling and evaluating are used by the thread that holds the
// run lock: the scopes, the generator behind RANDOM and the last picture of FORMAT are
// process-wide and unlocked.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "values/expr_tree.h"
#include "values/expr_value.h"

namespace cantaro::values {

inline constexpr int kMaxNesting = 32;     // parentheses, calls and subscripts inside each other
inline constexpr int kMaxTreeDepth = 200;  // e.g. 200 terms joined by "+" or OR

// A compiled expression. Movable, not copyable; owns its nodes and shares its bound
// variables with the scope they were bound in.
class Expression {
 public:
  explicit Expression(std::unique_ptr<ExprNode> root) : root_(std::move(root)) {}
  const ExprNode& Root() const { return *root_; }
  ExprType Type() const { return root_->type; }

 private:
  std::unique_ptr<ExprNode> root_;
};

// Compiles `text`. Returns nothing when the text is not one complete expression: a name
// that the current scope does not hold posts 801 "No BIND on variable"; every other error
// (an unrecognised character, a missing ")", a "." without digits, an unterminated string,
// too many or too few arguments, too deep a nesting) returns nothing without posting.
[[nodiscard]] std::unique_ptr<Expression> CompileExpression(std::string_view text);

// The value of a compiled expression, of its Type().
ExprValue Evaluate(const Expression& expression);

// The truth of the value: a number is true when it is not zero, a string when it holds a
// non-blank character. A filter's record passes when this is true.
bool EvaluateBoolean(const Expression& expression);
// The value as a real (strings read as numbers).
double EvaluateNumber(const Expression& expression);
// The value as text (integers in decimal, reals with at most 14 significant digits).
std::string EvaluateString(const Expression& expression);

}  // namespace cantaro::values
