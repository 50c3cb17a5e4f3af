/*
 * Splits the text of an expression into tokens, one for each call of Next(). The first character
 * after any blanks picks the way: names are read in Next() itself, while digits, a quote, "@" and
 * whatever remains go to a scanner of their own. A scanner starts with position_ on the first
 * character of its token and, when it succeeds, leaves it just past the last one. A kInvalid
 * result latches failed_, so a position left inside a bad token is not scanned from again.
 */
#include "values/expr_token.h"

#include <cstdlib>
#include <limits>

namespace cantaro::values {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two-character relations first, so that "<>" is not read as "<" followed by ">".
struct OperatorText {
  std::string_view text;
  OpCode op;
};
// Spellings of one relation share a code: "<=", "=<" and "~>" (not greater) all give kLessEqual.
constexpr OperatorText kOperatorTexts[] = {
    {"<>", OpCode::kNotEqual},     {"~=", OpCode::kNotEqual},     {"<=", OpCode::kLessEqual},
    {"=<", OpCode::kLessEqual},    {"~>", OpCode::kLessEqual},    {">=", OpCode::kGreaterEqual},
    {"=>", OpCode::kGreaterEqual}, {"~<", OpCode::kGreaterEqual}, {"+", OpCode::kPlus},
    {"-", OpCode::kMinus},         {"*", OpCode::kTimes},         {"/", OpCode::kDivide},
    {"%", OpCode::kRemainder},     {"^", OpCode::kPower},         {"&", OpCode::kConcat},
    {"=", OpCode::kEqual},         {"<", OpCode::kLess},          {">", OpCode::kGreater},
    {"~", OpCode::kNot},           {"(", OpCode::kLeftParen},     {")", OpCode::kRightParen},
    {"[", OpCode::kLeftBracket},   {"]", OpCode::kRightBracket},  {",", OpCode::kComma},
    {":", OpCode::kColon},
};

}  // namespace

bool IsNameStart(char c) { return IsAsciiLetter(c) || c == '_' || c == '?'; }
// A colon directly after a name joins it, so "a:b" is one token, while "1:3" gives a number,
// kColon and a number.
bool IsNameChar(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == ':'; }
bool IsNameSuffix(char c) { return c == '#' || c == '$' || c == '"'; }

// Expects the token with both its quotes, as QuotedString() returns it. For 'it''s' the loop
// copies i and t, copies the first inner quote, steps over the second and copies s. The bound is
// written i + 1 < size because size - 1 would wrap around for an empty view.
std::string UnquoteString(std::string_view token_text) {
  std::string value;
  for (size_t i = 1; i + 1 < token_text.size(); ++i) {
    value += token_text[i];
    if (token_text[i] == '\'') ++i;  // the second quote of a pair
  }
  return value;
}

Token Tokenizer::Next() {
  if (failed_) return Token{TokenKind::kInvalid};
  while (position_ < source_.size() && (source_[position_] == ' ' || source_[position_] == '\t'))
    ++position_;
  if (position_ >= source_.size()) return Token{TokenKind::kEnd};
  char c = source_[position_];
  Token token;
  if (IsNameStart(c)) {
    size_t start = position_++;
    while (position_ < source_.size() && IsNameChar(source_[position_])) ++position_;
    // At most one suffix is taken: in "a#$" the token is "a#" and the "$" is left for the next
    // call.
    if (position_ < source_.size() && IsNameSuffix(source_[position_])) ++position_;
    token = Token{TokenKind::kName, source_.substr(start, position_ - start)};
  } else if (IsDigit(c)) {
    token = Number();
  } else if (c == '\'') {
    token = QuotedString();
  } else if (c == '@') {
    token = Picture();
  } else {
    token = Operator();
  }
  if (token.kind == TokenKind::kInvalid) failed_ = true;
  return token;
}

// Called with position_ on a digit, so ".5" does not get here, and a sign in front of a number is
// an operator token of its own.
Token Tokenizer::Number() {
  size_t start = position_;
  bool real = false;
  auto digits = [&] {
    size_t first = position_;
    while (position_ < source_.size() && IsDigit(source_[position_])) ++position_;
    return position_ > first;
  };
  digits();
  if (position_ < source_.size() && source_[position_] == '.') {
    ++position_;
    // The point must be followed by digits, so "1." fails, as "1e+" does below.
    if (!digits()) return Token{TokenKind::kInvalid};
    real = true;
  }
  if (position_ < source_.size() && (source_[position_] == 'e' || source_[position_] == 'E')) {
    ++position_;
    if (position_ < source_.size() && (source_[position_] == '+' || source_[position_] == '-'))
      ++position_;
    if (!digits()) return Token{TokenKind::kInvalid};
    real = true;
  }
  Token token{TokenKind::kReal, source_.substr(start, position_ - start)};
  // strtod needs a terminating null, which a view into the source does not provide, hence the
  // copy.
  std::string text(token.text);
  token.real = std::strtod(text.c_str(), nullptr);
  // An integer constant too large for 32 bits is kept as a real rather than cut.
  if (!real && token.real <= std::numeric_limits<int32_t>::max()) {
    // 2147483647 becomes an integer and 2147483648 stays real. "1.0" and "1e3" stay real as well,
    // although their values would fit.
    token.kind = TokenKind::kInteger;
    token.integer = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  }
  return token;
}

Token Tokenizer::QuotedString() {
  size_t start = position_++;
  while (position_ < source_.size()) {
    if (source_[position_++] != '\'') continue;
    // A quote followed by another belongs to the text, so 'a''b' is one token. The pair stays
    // doubled in the token until UnquoteString() reduces it.
    if (position_ < source_.size() && source_[position_] == '\'') {
      ++position_;
      continue;
    }
    return Token{TokenKind::kString, source_.substr(start, position_ - start)};
  }
  return Token{TokenKind::kInvalid};
}

// A picture runs from "@" to a blank, "," or ")". Pattern and key-in pictures ("@P...P",
// "@K...K") may contain blanks and run to their closing letter; as their text may hold the
// letter itself ("@pPage <<<#p"), the closing letter is the first one that is followed by a
// blank, ",", ")" or the end of the text.
Token Tokenizer::Picture() {
  size_t start = position_++;
  auto is_end = [&](size_t i) {
    return i >= source_.size() || source_[i] == ' ' || source_[i] == '\t' || source_[i] == ',' ||
           source_[i] == ')';
  };
  char kind = position_ < source_.size() ? source_[position_] : '\0';
  char upper_kind = (kind >= 'a' && kind <= 'z') ? static_cast<char>(kind - 'a' + 'A') : kind;
  if (upper_kind == 'P' || upper_kind == 'K') {
    for (size_t i = position_ + 1; i < source_.size(); ++i) {
      char u = (source_[i] >= 'a' && source_[i] <= 'z') ? static_cast<char>(source_[i] - 32)
                                                        : source_[i];
      if (u == upper_kind && is_end(i + 1)) {
        position_ = i + 1;
        return Token{TokenKind::kPicture, source_.substr(start, position_ - start)};
      }
    }
    // These two kinds do not fall back to ending at a blank, so "@P" alone is invalid.
    return Token{TokenKind::kInvalid};
  }
  while (!is_end(position_)) ++position_;
  if (position_ == start + 1) return Token{TokenKind::kInvalid};
  return Token{TokenKind::kPicture, source_.substr(start, position_ - start)};
}

Token Tokenizer::Operator() {
  for (const auto& entry : kOperatorTexts) {
    // substr() clips at the end of the source, so a final "<" differs from "<>" and goes on to
    // match "<".
    if (source_.substr(position_, entry.text.size()) == entry.text) {
      Token token{TokenKind::kOperator, source_.substr(position_, entry.text.size()), entry.op};
      position_ += entry.text.size();
      return token;
    }
  }
  return Token{TokenKind::kInvalid};
}

}  // namespace cantaro::values
