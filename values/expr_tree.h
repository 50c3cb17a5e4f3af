// The nodes of a compiled expression: plain structs, built by the parser (expr_parse.cpp)
// and walked by the evaluator (expr_eval.cpp).
#pragma once

#include <memory>
#include <vector>

#include "values/bind.h"
#include "values/builtin.h"
#include "values/expr_token.h"
#include "values/expr_value.h"

namespace cantaro::values {

enum class NodeKind : uint8_t {
  kConstant,  // integer, real or string constant
  kPicture,   // a picture constant; its value is the picture text (with "@")
  kVariable,  // a bound variable, optionally with a subscript or a slice
  kCall,      // a built-in function call
  kUnary,     // negation or NOT
  kBinary,    // a two-operand operator
};

// How a variable node selects from its string: not at all, one character ("[i]"), or the
// characters first..last ("[first:last]"); the positions are the node's operands.
enum class Selection : uint8_t { kWhole, kCharacter, kSlice };

struct ExprNode {
  NodeKind kind = NodeKind::kConstant;
  ExprType type = ExprType::kInteger;
  int depth = 1;       // the height of the subtree rooted here
  ExprValue constant;  // constants and the picture text
  std::shared_ptr<const BoundVariable> variable;
  Selection selection = Selection::kWhole;
  OpCode op = OpCode::kNone;  // unary and binary operators
  FunctionCode function = FunctionCode::kAbs;
  std::vector<std::unique_ptr<ExprNode>> operands;  // operands, arguments or positions
};

}  // namespace cantaro::values
