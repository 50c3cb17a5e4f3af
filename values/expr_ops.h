// The operator table of the expression grammar: every two-operand operator with its
// precedence level and result type. Adding an operator is one row in expr_ops.cpp.
#pragma once

#include <span>
#include <string_view>

#include "values/expr_token.h"
#include "values/expr_value.h"

namespace cantaro::values {

// Precedence levels, lowest first. Levels 3 (NOT) and 9 (signs) are prefix levels handled
// by the parser itself; primaries lie above kSigned.
enum PrecedenceLevel : int {
  kLevelOr = 1,          // OR, XOR
  kLevelAnd = 2,         // AND
  kLevelNot = 3,         // NOT, "~" (prefix)
  kLevelComparison = 4,  // one relation, not chained
  kLevelConcat = 5,      // &
  kLevelSum = 6,         // + -
  kLevelProduct = 7,     // * / %
  kLevelPower = 8,       // ^
  kLevelSigned = 9,      // prefix + and -
  kLevelPrimary = 10,
};

struct BinaryOperator {
  OpCode op;
  int level;
  ExprType result;  // integer for logical and comparison operators, real for arithmetic,
                    // string for concatenation
};

// The row of a two-operand operator, nullptr when `op` is none.
const BinaryOperator* FindBinaryOperator(OpCode op);

// The keyword operators filed in every binding scope.
struct KeywordOperator {
  std::string_view name;
  OpCode op;
};
std::span<const KeywordOperator> KeywordOperators();

// Applies a two-operand operator to evaluated operands.
ExprValue ApplyBinary(OpCode op, const ExprValue& left, const ExprValue& right);

}  // namespace cantaro::values
