// The tokenizer of expression texts. Tokens point into the source text, which must outlive
// them; the tokenizer keeps no state beyond its position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantaro::values {

// Operator codes. The keyword operators AND, OR, XOR and NOT reach the parser as names and
// become operators through the binding scope, where they are filed under these codes.
enum class OpCode : uint8_t {
  kNone,
  kPlus,
  kMinus,
  kTimes,
  kDivide,
  kRemainder,
  kPower,
  kConcat,
  kEqual,
  kLess,
  kGreater,
  kNotEqual,
  kLessEqual,
  kGreaterEqual,
  kNot,
  kAnd,
  kOr,
  kXor,
  kLeftParen,
  kRightParen,
  kLeftBracket,
  kRightBracket,
  kComma,
  kColon,
};

enum class TokenKind : uint8_t {
  kEnd,
  kInvalid,  // unrecognised character, "." without digits, unterminated string ...
  kInteger,
  kReal,
  kString,
  kPicture,
  kName,
  kOperator,
};

struct Token {
  Token() = default;
  explicit Token(TokenKind token_kind, std::string_view token_text = {},
                 OpCode token_op = OpCode::kNone)
      : kind(token_kind), text(token_text), op(token_op) {}

  TokenKind kind = TokenKind::kEnd;
  std::string_view text;  // the token's characters in the source (strings with quotes)
  OpCode op = OpCode::kNone;
  int32_t integer = 0;
  double real = 0.0;
};

// True for the characters a name may start with ("_", "?" and ASCII letters) and continue
// with (also digits and ":"), and for the one character that may end it.
bool IsNameStart(char c);
bool IsNameChar(char c);
bool IsNameSuffix(char c);

// The value of a quoted string token: the text between the quotes, two single quotes
// standing for one.
std::string UnquoteString(std::string_view token_text);

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view source) : source_(source) {}

  // The next token; kEnd at the end of the text, kInvalid (and from then on kInvalid)
  // when the text cannot be split into tokens there.
  Token Next();

 private:
  Token Number();
  Token QuotedString();
  Token Picture();
  Token Operator();

  std::string_view source_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace cantaro::values
