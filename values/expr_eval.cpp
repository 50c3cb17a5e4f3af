// The evaluator: a walk over the tree. Both operands of every operator are evaluated
// (AND and OR included), so a filter's calls happen the same way for every record.
#include <algorithm>

#include "values/expr.h"
#include "values/expr_ops.h"

namespace cantaro::values {
namespace {

// A character or slice of a string variable. Positions outside the string are cut to it
// (a slice that selects nothing is empty) instead of stopping the program: the positions
// may come from a user's filter and from the record being tested.
std::string Select(const std::string& text, Selection selection, int32_t first, int32_t last) {
  if (selection == Selection::kCharacter) last = first;
  int64_t size = static_cast<int64_t>(text.size());
  int64_t from = std::max<int64_t>(first, 1);
  int64_t to = std::min<int64_t>(last, size);
  if (from > to) return std::string();
  return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

ExprValue EvaluateNode(const ExprNode& node) {
  switch (node.kind) {
    case NodeKind::kConstant:
    case NodeKind::kPicture: return node.constant;
    case NodeKind::kVariable: {
      ExprValue value = ConvertTo(node.variable->Read(), node.type);
      if (node.selection == Selection::kWhole) return value;
      int32_t first = ToInteger(EvaluateNode(*node.operands[0]));
      int32_t last =
          node.selection == Selection::kSlice ? ToInteger(EvaluateNode(*node.operands[1])) : first;
      return Select(std::get<std::string>(value), node.selection, first, last);
    }
    case NodeKind::kCall: {
      std::vector<ExprValue> arguments;
      arguments.reserve(node.operands.size());
      for (const auto& operand : node.operands) arguments.push_back(EvaluateNode(*operand));
      return ConvertTo(CallBuiltin(node.function, arguments), node.type);
    }
    case NodeKind::kUnary: {
      ExprValue operand = EvaluateNode(*node.operands[0]);
      if (node.op == OpCode::kNot) return int32_t{IsTrue(operand) ? 0 : 1};
      return -ToReal(operand);
    }
    case NodeKind::kBinary: {
      ExprValue left = EvaluateNode(*node.operands[0]);
      ExprValue right = EvaluateNode(*node.operands[1]);
      return ApplyBinary(node.op, left, right);
    }
  }
  return int32_t{0};
}

}  // namespace

ExprValue Evaluate(const Expression& expression) { return EvaluateNode(expression.Root()); }

bool EvaluateBoolean(const Expression& expression) { return IsTrue(Evaluate(expression)); }

double EvaluateNumber(const Expression& expression) { return ToReal(Evaluate(expression)); }

std::string EvaluateString(const Expression& expression) { return ToText(Evaluate(expression)); }

}  // namespace cantaro::values
