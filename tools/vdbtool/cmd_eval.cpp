// vdbtool eval [--bind NAME=VALUE]... EXPRESSION: the value of an expression.
//
// Each --bind (also written --bind=NAME=VALUE) makes NAME a string variable holding VALUE for the
// expression. The value is printed on one line: a string as it is, an integer in decimal, a real
// with at most 14 significant digits in the general form. A text that does not compile (a syntax
// error or a name that is not bound) fails with "invalid expression" and exit code 2.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vdbtool/command.h"
#include "values/bind.h"
#include "values/expr.h"
#include "values/expr_token.h"
#include "values/locale.h"
#include "values/varref.h"

namespace cantaro::tools {
namespace {

constexpr std::string_view kBindOption = "--bind";

// The bound variables live as long as the command; the scope is left as it was found.
class EvalScope {
 public:
  EvalScope() { values::PushScope(); }
  ~EvalScope() { values::PopScope(); }
  EvalScope(const EvalScope&) = delete;
  EvalScope& operator=(const EvalScope&) = delete;

  // Binds `name` to a NUL-terminated string variable holding exactly `value`.
  void BindString(const std::string& name, const std::string& value) {
    auto reference = values::MakeOwnedReference(values::value_type::kCString,
                                                static_cast<uint32_t>(value.size() + 1));
    reference->StoreText(value);
    values::Bind(name, *reference);
    variables_.push_back(std::move(reference));
  }

 private:
  std::vector<std::unique_ptr<values::VariableReference>> variables_;
};

// A name --bind accepts: one the expression can name, exactly as BIND would file it.
bool IsBindableName(const std::string& name) {
  return !name.empty() && values::IsNameStart(name[0]) && values::BindableName(name) == name;
}

}  // namespace

CommandResult RunEval(const CommandArgs& args) {
  values::StartLocale();
  EvalScope scope;
  size_t i = 0;
  while (i + 1 < args.size()) {
    // "--bind NAME=VALUE", or the same as one argument "--bind=NAME=VALUE".
    std::string binding;
    if (args[i] == kBindOption) {
      binding = args[i + 1];
      i += 2;
    } else if (args[i].rfind(std::string(kBindOption) + "=", 0) == 0) {
      binding = args[i].substr(kBindOption.size() + 1);
      i += 1;
    } else {
      break;
    }
    size_t equals = binding.find('=');
    if (equals == std::string::npos)
      return Fail("--bind expects NAME=VALUE, not \"" + binding + "\"");
    std::string name = binding.substr(0, equals);
    if (!IsBindableName(name)) return Fail("\"" + name + "\" cannot be bound as a name");
    scope.BindString(name, binding.substr(equals + 1));
  }
  if (i + 1 != args.size()) return Fail("expected [--bind NAME=VALUE]... EXPRESSION");
  std::unique_ptr<values::Expression> tree = values::CompileExpression(args[i]);
  if (!tree) return Fail("invalid expression");
  return Line(values::EvaluateString(*tree));
}

}  // namespace cantaro::tools
