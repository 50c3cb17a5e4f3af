/*
 * Turns the text of one module into a tree of records in two layers: the tokenizer cuts the text
 * into tokens on demand, and the recursive parser builds records and properties from them. The
 * parser looks just one token ahead, in `current_`, and each parsing step leaves there the first
 * token it did not use. A failure travels back as false with a message kept aside, and the
 * outermost step alone adds the line number. Whether a property or a nested record begins is
 * settled by the token after its name. Names are not checked against the schema here.
 */
#include "tools/rsc/source.h"

#include <cctype>
#include <cstdlib>

namespace cantaro::rsc {
namespace {

class Tokenizer {
 public:
  explicit Tokenizer(const std::string& text) : text_(text) {}

  // Reads the next token; false with `error_` set on a malformed one.
  bool Next(Token& token) {
    SkipSpace();
    // The reset gives the token its default kind, kEnd, so the return for exhausted text below
    // needs no further work, and calling again at the end gives kEnd again. The line is taken
    // after the skip, so it is the one the token starts on.
    token = Token{};
    token.line = line_;
    if (pos_ >= text_.size()) return true;
    char c = text_[pos_];
    if (c == '{' || c == '}' || c == '[' || c == ']') {
      ++pos_;
      token.kind = c == '{'   ? Token::kOpen
                   : c == '}' ? Token::kClose
                   : c == '[' ? Token::kListOpen
                              : Token::kListClose;
      return true;
    }
    if (c == '"') return ReadString(token);
    // A minus directly before a digit starts a number; otherwise it stands alone as "not given".
    // So "8 -400" is two numbers, while "8 - 400" is a number, a dash and a number.
    if (c == '-' && (pos_ + 1 >= text_.size() || !IsNumberChar(text_[pos_ + 1]))) {
      ++pos_;
      token.kind = Token::kDash;
      return true;
    }
    if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c)))
      return ReadNumber(token);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = pos_;
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
        ++pos_;
      token.kind = Token::kWord;
      token.text = text_.substr(start, pos_ - start);
      return true;
    }
    error_ = "unexpected character '" + std::string(1, c) + "'";
    return false;
  }

  const std::string& error() const { return error_; }
  int line() const { return line_; }

 private:
  static bool IsNumberChar(char c) { return std::isdigit(static_cast<unsigned char>(c)); }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        // A comment stops in front of its newline, which the next round then counts; swallowing
        // the newline with the comment would make later line numbers too small.
        break;
      }
    }
  }

  bool ReadNumber(Token& token) {
    size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    // Letters are taken along with the digits so that a misspelt number such as 12ab fails as a
    // whole instead of splitting into 12 and a word ab.
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
      ++pos_;
    token.kind = Token::kNumber;
    token.text = text_.substr(start, pos_ - start);
    const char* begin = token.text.c_str();
    char* end = nullptr;
    bool hex =
        token.text.find("0x") != std::string::npos || token.text.find("0X") != std::string::npos;
    // Hex must be ruled out first, because E is also a hex digit: 0x1E would otherwise be taken
    // for a real with an exponent.
    if (!hex && token.text.find_first_of(".eE") != std::string::npos) {
      token.real = std::strtod(begin, &end);
      token.is_real = true;
      token.integer = static_cast<int64_t>(token.real);
    } else {
      // Base 0 lets the prefix choose: 0x10 is 16, 10 is 10, and a leading zero means octal, so
      // 010 is 8 and 08 is a bad number.
      token.integer = std::strtoll(begin, &end, 0);
      token.real = static_cast<double>(token.integer);
    }
    // The conversion must use up the whole spelling. A lone "+" fails here too, since nothing was
    // converted.
    if (end == nullptr || *end != '\0') {
      error_ = "bad number '" + token.text + "'";
      return false;
    }
    return true;
  }

  bool ReadString(Token& token) {
    ++pos_;
    token.kind = Token::kString;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      // A string cannot span lines, so a forgotten quote is reported on its own line and `line_`
      // needs no counting in here.
      if (c == '\n') {
        error_ = "newline in string";
        return false;
      }
      if (c != '\\') {
        token.text += c;
        continue;
      }
      // A backslash as the very last character leaves the loop and is reported below as an
      // unterminated string.
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'n': token.text += '\n'; break;
        case 't': token.text += '\t'; break;
        case '\\': token.text += '\\'; break;
        case '"': token.text += '"'; break;
        // Takes one or two hex digits: \x41 gives 4 * 16 + 1 = 65, "A", and in \x414 the last 4 is
        // an ordinary character. A zero value is refused, so no string holds a NUL.
        case 'x': {
          int value = 0, digits = 0;
          while (digits < 2 && pos_ < text_.size() &&
                 std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            char h = text_[pos_++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                      ? h - '0'
                                      : (std::tolower(h) - 'a' + 10));
            ++digits;
          }
          if (digits == 0 || value == 0) {
            error_ = "bad \\x escape in string";
            return false;
          }
          token.text += static_cast<char>(value);
          break;
        }
        default: error_ = "unknown escape in string"; return false;
      }
    }
    if (pos_ >= text_.size()) {
      error_ = "unterminated string";
      return false;
    }
    ++pos_;
    return true;
  }

  // A reference, not a copy: the text must outlive the tokenizer.
  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
};

// Recursive descent over the tokens. Each method expects its first token already in `current_`; a
// method that breaks this makes its caller skip or reread a token.
class Parser {
 public:
  explicit Parser(const std::string& text) : tokenizer_(text) {}

  bool Parse(SourceModule& module, std::string& error) {
    if (!Advance()) return Fail(error, tokenizer_.error());
    if (!IsWord("resource")) return Fail(error, "expected 'resource NAME \"REFERENCE\"'");
    if (!Advance() || current_.kind != Token::kWord) return Fail(error, "expected resource name");
    module.name = current_.text;
    if (!Advance() || current_.kind != Token::kString)
      return Fail(error, "expected the source reference string");
    module.reference = current_.text;
    if (!Advance()) return Fail(error, tokenizer_.error());
    // Records are appended as they are completed, so after a failure the module still holds those
    // parsed before the error.
    while (current_.kind != Token::kEnd) {
      SourceRecord record;
      if (!ParseRecord(record)) return Fail(error, message_);
      module.records.push_back(std::move(record));
    }
    return true;
  }

 private:
  // Lines count from 1, so a line of 0 means that no token has been read yet. The line reported is
  // that of the token where parsing stopped.
  bool Fail(std::string& error, const std::string& message) {
    error = "line " + std::to_string(current_.line ? current_.line : tokenizer_.line()) + ": " +
            message;
    return false;
  }
  bool Advance() { return tokenizer_.Next(current_); }
  bool IsWord(const char* word) const {
    return current_.kind == Token::kWord && current_.text == word;
  }
  // Returns false so that a caller can record the message and give up in one statement.
  bool Error(const std::string& message) {
    message_ = message;
    return false;
  }

  // record := WORD [number] '{' (record | property)* '}'
  bool ParseRecord(SourceRecord& record) {
    if (current_.kind != Token::kWord) return Error("expected a record keyword");
    record.keyword = current_.text;
    record.line = current_.line;
    if (!Advance()) return Error(tokenizer_.error());
    if (record.keyword == "raw") {
      if (current_.kind != Token::kNumber || current_.integer < 0 || current_.integer > 255)
        return Error("raw needs a record type byte");
      record.raw_type = static_cast<int>(current_.integer);
      if (!Advance()) return Error(tokenizer_.error());
    }
    if (current_.kind != Token::kOpen) return Error("expected '{' after " + record.keyword);
    return ParseBlock(record);
  }

  // Parses "{ ... }" into a record whose keyword is already set; current_ is '{'.
  bool ParseBlock(SourceRecord& record) {
    if (!Advance()) return Error(tokenizer_.error());
    while (current_.kind != Token::kClose) {
      if (current_.kind == Token::kEnd) return Error("missing '}' for " + record.keyword);
      if (current_.kind != Token::kWord) return Error("expected a property or record name");
      // The name is kept because only the next token tells what it begins: '{' means a nested
      // record, otherwise it is a property. "raw" followed by a number is a record as well, the
      // number being its type byte.
      Token name = current_;
      if (!Advance()) return Error(tokenizer_.error());
      if (current_.kind == Token::kOpen ||
          (name.text == "raw" && current_.kind == Token::kNumber)) {
        SourceRecord child;
        child.keyword = name.text;
        child.line = name.line;
        if (name.text == "raw") {
          if (current_.integer < 0 || current_.integer > 255) return Error("bad raw type");
          child.raw_type = static_cast<int>(current_.integer);
          if (!Advance()) return Error(tokenizer_.error());
          if (current_.kind != Token::kOpen) return Error("expected '{' after raw");
        }
        // The inner call has already set the message, so it is passed up unchanged.
        if (!ParseBlock(child)) return false;
        record.children.push_back(std::move(child));
        continue;
      }
      Property property;
      property.name = name.text;
      property.line = name.line;
      if (!ParseValues(property)) return false;
      record.properties.push_back(std::move(property));
    }
    // Steps over the '}'. After the last record this reads kEnd, which counts as success.
    return Advance() || Error(tokenizer_.error());
  }

  // Values run until the next word that is followed by something other than a value
  // would be ambiguous, so a property takes every following number, dash, string and
  // bracketed list, plus words only as its first values (e.g. "use string 30",
  // "icon builtin 2 0x7F06").
  bool ParseValues(Property& property) {
    bool words_allowed = true;
    for (;;) {
      switch (current_.kind) {
        case Token::kNumber:
        case Token::kDash:
        case Token::kString:
          words_allowed = false;
          property.values.push_back(current_);
          break;
        case Token::kWord:
          // Leaves the word in `current_` for ParseBlock to take as the next name. In "icon
          // builtin 2 0x7F06 size 380 189" the values are builtin, 2 and 32518; size ends them.
          if (!words_allowed || !IsValueWord(current_.text)) return true;
          property.values.push_back(current_);
          break;
        // The brackets are stored as values too, so "[ 1 2 ]" gives four tokens and the bounds of
        // the list stay visible to the reader of the property.
        case Token::kListOpen: {
          property.values.push_back(current_);
          if (!Advance()) return Error(tokenizer_.error());
          while (current_.kind == Token::kNumber) {
            property.values.push_back(current_);
            if (!Advance()) return Error(tokenizer_.error());
          }
          if (current_.kind != Token::kListClose) return Error("expected ']'");
          property.values.push_back(current_);
          words_allowed = false;
          break;
        }
        default: return true;
      }
      if (!Advance()) return Error(tokenizer_.error());
    }
  }

  // A word listed here is taken as a value when it directly follows a property name, so adding one
  // changes how a property or record of that name parses after a property without values.
  static bool IsValueWord(const std::string& word) {
    static const char* const kWords[] = {"builtin", "byte",    "long",  "string",
                                         "memo",    "choices", "queue", "refused"};
    for (const char* w : kWords)
      if (word == w) return true;
    return false;
  }

  Tokenizer tokenizer_;
  Token current_;
  std::string message_;
};

}  // namespace

// Records are added to those already in `module`, so pass an empty one.
bool ParseModule(const std::string& text, SourceModule& module, std::string& error) {
  Parser parser(text);
  return parser.Parse(module, error);
}

}  // namespace cantaro::rsc
