/*
 * Maps each two-operand operator to a precedence level and result type, and computes its value.
 * The parser looks up a row to decide whether the current level takes the operator and to set the
 * node's type; the evaluator later passes both finished operand values to ApplyBinary. Table and
 * switch must agree on types, because the evaluator returns ApplyBinary's result without
 * converting it.
 */
#include "values/expr_ops.h"

#include <cmath>

namespace cantaro::values {
namespace {

// Rows are found by op, so their order is free; the level alone sets how tightly an operator
// binds. Equal levels group to the left, so 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
constexpr BinaryOperator kBinaryOperators[] = {
    {OpCode::kOr, kLevelOr, ExprType::kInteger},
    {OpCode::kXor, kLevelOr, ExprType::kInteger},
    {OpCode::kAnd, kLevelAnd, ExprType::kInteger},
    {OpCode::kEqual, kLevelComparison, ExprType::kInteger},
    {OpCode::kLess, kLevelComparison, ExprType::kInteger},
    {OpCode::kGreater, kLevelComparison, ExprType::kInteger},
    {OpCode::kNotEqual, kLevelComparison, ExprType::kInteger},
    {OpCode::kLessEqual, kLevelComparison, ExprType::kInteger},
    {OpCode::kGreaterEqual, kLevelComparison, ExprType::kInteger},
    {OpCode::kConcat, kLevelConcat, ExprType::kString},
    {OpCode::kPlus, kLevelSum, ExprType::kReal},
    {OpCode::kMinus, kLevelSum, ExprType::kReal},
    {OpCode::kTimes, kLevelProduct, ExprType::kReal},
    {OpCode::kDivide, kLevelProduct, ExprType::kReal},
    {OpCode::kRemainder, kLevelProduct, ExprType::kReal},
    {OpCode::kPower, kLevelPower, ExprType::kReal},
};

constexpr KeywordOperator kKeywords[] = {
    {"AND", OpCode::kAnd},
    {"OR", OpCode::kOr},
    {"XOR", OpCode::kXor},
    {"NOT", OpCode::kNot},
};

// The int32_t matches the kInteger result type of the logical and comparison rows.
int32_t Truth(bool value) { return value ? 1 : 0; }

}  // namespace

const BinaryOperator* FindBinaryOperator(OpCode op) {
  for (const auto& row : kBinaryOperators)
    if (row.op == op) return &row;
  // A parenthesis, comma or NOT has no row, and the null result ends the parser's operator loop.
  return nullptr;
}

std::span<const KeywordOperator> KeywordOperators() { return kKeywords; }

ExprValue ApplyBinary(OpCode op, const ExprValue& left, const ExprValue& right) {
  switch (op) {
    case OpCode::kOr: return Truth(IsTrue(left) || IsTrue(right));
    case OpCode::kXor: return Truth(IsTrue(left) != IsTrue(right));
    case OpCode::kAnd: return Truth(IsTrue(left) && IsTrue(right));
    case OpCode::kEqual: return Truth(CompareValues(left, right) == 0);
    case OpCode::kLess: return Truth(CompareValues(left, right) < 0);
    case OpCode::kGreater: return Truth(CompareValues(left, right) > 0);
    case OpCode::kNotEqual: return Truth(CompareValues(left, right) != 0);
    case OpCode::kLessEqual: return Truth(CompareValues(left, right) <= 0);
    case OpCode::kGreaterEqual: return Truth(CompareValues(left, right) >= 0);
    case OpCode::kConcat: return ToText(left) + ToText(right);
    case OpCode::kPlus: return ToReal(left) + ToReal(right);
    case OpCode::kMinus: return ToReal(left) - ToReal(right);
    case OpCode::kTimes: return ToReal(left) * ToReal(right);
    // Division and remainder by zero give 0: a filter typed by a user must not stop the
    // program, and an infinite or undefined value would only spread into later results.
    case OpCode::kDivide: {
      double divisor = ToReal(right);
      return divisor == 0.0 ? 0.0 : ToReal(left) / divisor;
    }
    case OpCode::kRemainder: {
      double divisor = ToReal(right);
      // The result takes the sign of the left operand and may be fractional: -7 % 3 gives -1, 7.5
      // % 2 gives 1.5.
      return divisor == 0.0 ? 0.0 : std::fmod(ToReal(left), divisor);
    }
    case OpCode::kPower: return std::pow(ToReal(left), ToReal(right));
    default: return int32_t{0};
  }
}

}  // namespace cantaro::values
