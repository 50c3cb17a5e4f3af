// The parser: recursive descent over the precedence levels of expr_ops.h, one function per
// kind of level. Two-operand operators of one level associate to the left; a comparison
// takes one relation only.
#include <vector>

#include "values/error.h"
#include "values/expr.h"
#include "values/expr_ops.h"
#include "values/messages.h"

namespace cantaro::values {
namespace {

using NodePtr = std::unique_ptr<ExprNode>;

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(text) { Advance(); }

  NodePtr ParseAll() {
    NodePtr root = ParseLevel(kLevelOr);
    if (!root || failed_ || current_.kind != TokenKind::kEnd) return nullptr;
    return root;
  }

 private:
  // Reads the next token and resolves a name through the current scope: a keyword
  // operator becomes an operator token; a name that the scope lacks posts 801.
  void Advance() {
    current_ = tokens_.Next();
    entry_ = nullptr;
    if (current_.kind == TokenKind::kInvalid) failed_ = true;
    if (current_.kind != TokenKind::kName) return;
    entry_ = LookupName(current_.text);
    if (entry_ == nullptr) {
      PostError(kMsgNoBind);
      Fail();
    } else if (entry_->kind == NameKind::kOperator) {
      current_.kind = TokenKind::kOperator;
      current_.op = static_cast<OpCode>(entry_->code);
    }
  }

  NodePtr Fail() {
    failed_ = true;
    current_ = Token{TokenKind::kInvalid};
    return nullptr;
  }

  bool IsOperator(OpCode op) const {
    return current_.kind == TokenKind::kOperator && current_.op == op;
  }

  bool Expect(OpCode op) {
    if (!IsOperator(op)) {
      Fail();
      return false;
    }
    Advance();
    return true;
  }

  // A node over `operands`, or nothing when the tree would grow too high.
  NodePtr MakeNode(NodeKind kind, ExprType type, std::vector<NodePtr> operands) {
    auto node = std::make_unique<ExprNode>();
    node->kind = kind;
    node->type = type;
    for (const NodePtr& operand : operands) node->depth = std::max(node->depth, operand->depth + 1);
    if (node->depth > kMaxTreeDepth) return Fail();
    node->operands = std::move(operands);
    return node;
  }

  NodePtr MakeUnary(OpCode op, NodePtr operand) {
    std::vector<NodePtr> operands;
    operands.push_back(std::move(operand));
    NodePtr node =
        MakeNode(NodeKind::kUnary, op == OpCode::kNot ? ExprType::kInteger : ExprType::kReal,
                 std::move(operands));
    if (node) node->op = op;
    return node;
  }

  bool EnterNesting() {
    if (++nesting_ <= kMaxNesting) return true;
    Fail();
    return false;
  }

  NodePtr ParseLevel(int level) {
    if (failed_) return nullptr;
    // A picture stands only as the picture argument of FORMAT or DEFORMAT, by itself.
    bool picture_argument = level == kLevelOr && picture_argument_;
    picture_argument_ = false;
    if (picture_argument && current_.kind == TokenKind::kPicture) {
      picture_allowed_ = true;
      NodePtr picture = ParsePrimary();
      picture_allowed_ = false;
      return picture;
    }
    if (level == kLevelNot) return ParseNot();
    if (level == kLevelSigned) return ParseSigned();
    if (level == kLevelPrimary) return ParsePrimary();
    NodePtr left = ParseLevel(level + 1);
    while (left && current_.kind == TokenKind::kOperator) {
      const BinaryOperator* row = FindBinaryOperator(current_.op);
      if (row == nullptr || row->level != level) break;
      Advance();
      NodePtr right = ParseLevel(level + 1);
      if (!right) return Fail();
      std::vector<NodePtr> operands;
      operands.push_back(std::move(left));
      operands.push_back(std::move(right));
      left = MakeNode(NodeKind::kBinary, row->result, std::move(operands));
      if (left) left->op = row->op;
      if (level == kLevelComparison) break;  // one relation: "a < b < c" is no expression
    }
    return left;
  }

  // Any number of NOT, then a comparison; NOT NOT x is the truth of x.
  NodePtr ParseNot() {
    int count = 0;
    for (; IsOperator(OpCode::kNot); Advance()) ++count;
    NodePtr operand = ParseLevel(kLevelComparison);
    if (!operand || count == 0) return operand;
    if (count % 2 == 0) operand = MakeUnary(OpCode::kNot, std::move(operand));
    if (!operand) return nullptr;
    return MakeUnary(OpCode::kNot, std::move(operand));
  }

  // Any number of "+" and "-", then a primary; an odd number of "-" negates it.
  NodePtr ParseSigned() {
    int minus = 0;
    for (; IsOperator(OpCode::kPlus) || IsOperator(OpCode::kMinus); Advance())
      if (current_.op == OpCode::kMinus) ++minus;
    NodePtr operand = ParseLevel(kLevelPrimary);
    if (!operand || minus % 2 == 0) return operand;
    return MakeUnary(OpCode::kMinus, std::move(operand));
  }

  NodePtr ParsePrimary() {
    switch (current_.kind) {
      case TokenKind::kInteger: return Constant(current_.integer, NodeKind::kConstant);
      case TokenKind::kReal: return Constant(current_.real, NodeKind::kConstant);
      case TokenKind::kString: return Constant(UnquoteString(current_.text), NodeKind::kConstant);
      case TokenKind::kPicture:
        if (!picture_allowed_) return Fail();
        return Constant(std::string(current_.text), NodeKind::kPicture);
      case TokenKind::kOperator:
        if (!IsOperator(OpCode::kLeftParen) || !EnterNesting()) return Fail();
        return Parenthesised();
      case TokenKind::kName:
        if (entry_->kind == NameKind::kVariable) return Variable();
        return Call();
      default: return Fail();
    }
  }

  NodePtr Constant(ExprValue value, NodeKind kind) {
    NodePtr node = MakeNode(kind, TypeOf(value), {});
    node->constant = std::move(value);
    Advance();
    return node;
  }

  NodePtr Parenthesised() {
    Advance();
    NodePtr inner = ParseLevel(kLevelOr);
    if (!inner || !Expect(OpCode::kRightParen)) return Fail();
    --nesting_;
    return inner;
  }

  // A variable, optionally followed by "[i]" (one character of a string) or "[first:last]"
  // (a slice). Bound variables are single values, so more than one subscript, or a
  // subscript of a number, is no expression.
  NodePtr Variable() {
    std::shared_ptr<const BoundVariable> variable = entry_->variable;
    Advance();
    std::vector<NodePtr> positions;
    Selection selection = Selection::kWhole;
    if (IsOperator(OpCode::kLeftBracket)) {
      if (variable->Type() != ExprType::kString || !EnterNesting()) return Fail();
      Advance();
      positions.push_back(ParseLevel(kLevelOr));
      selection = Selection::kCharacter;
      if (positions.back() && IsOperator(OpCode::kColon)) {
        Advance();
        positions.push_back(ParseLevel(kLevelOr));
        selection = Selection::kSlice;
      }
      if (!positions.back() || !Expect(OpCode::kRightBracket)) return Fail();
      --nesting_;
    }
    NodePtr node = MakeNode(NodeKind::kVariable, variable->Type(), std::move(positions));
    if (!node) return nullptr;
    node->variable = std::move(variable);
    node->selection = selection;
    return node;
  }

  // A function name and its arguments in parentheses; a function that takes no arguments
  // may stand without them ("TODAY" or "TODAY()").
  NodePtr Call() {
    const BuiltinFunction& row = FunctionRow(static_cast<FunctionCode>(entry_->code));
    int max_arguments = entry_->max_arguments;
    ExprType result = entry_->result_type;
    Advance();
    std::vector<NodePtr> arguments;
    if (IsOperator(OpCode::kLeftParen)) {
      if (!EnterNesting()) return nullptr;
      Advance();
      if (!IsOperator(OpCode::kRightParen)) {
        for (;;) {
          if (static_cast<int>(arguments.size()) == max_arguments) return Fail();
          picture_argument_ = arguments.size() == 1 && (row.code == FunctionCode::kFormat ||
                                                        row.code == FunctionCode::kDeformat);
          NodePtr argument = ParseLevel(kLevelOr);
          if (!argument) return Fail();
          arguments.push_back(std::move(argument));
          if (!IsOperator(OpCode::kComma)) break;
          Advance();
        }
      }
      if (!Expect(OpCode::kRightParen)) return nullptr;
      --nesting_;
    } else if (max_arguments != 0) {
      return Fail();
    }
    if (static_cast<int>(arguments.size()) < row.min_arguments) return Fail();
    NodePtr node = MakeNode(NodeKind::kCall, result, std::move(arguments));
    if (node) node->function = row.code;
    return node;
  }

  Tokenizer tokens_;
  Token current_;
  const NameEntry* entry_ = nullptr;
  bool failed_ = false;
  int nesting_ = 0;
  bool picture_argument_ = false;  // parsing the picture argument of FORMAT or DEFORMAT
  bool picture_allowed_ = false;
};

}  // namespace

std::unique_ptr<Expression> CompileExpression(std::string_view text) {
  ClearError();
  NodePtr root = Parser(text).ParseAll();
  if (!root) return nullptr;
  return std::make_unique<Expression>(std::move(root));
}

}  // namespace cantaro::values
