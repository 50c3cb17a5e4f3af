/*
 * Keeps the names that expressions can see in one process-wide current scope with a stack of saved
 * ones. Bind and LookupName both go through FilledCurrent, which adds the built-in functions and
 * operators on first use; PushScope and PopScope move whole scopes, so a name bound in an inner
 * scope disappears with it.
 */
#include "values/bind.h"

#include <map>
#include <vector>

#include "values/builtin.h"
#include "values/expr_locale.h"
#include "values/expr_ops.h"
#include "values/expr_token.h"
#include "values/fatal.h"
#include "values/messages.h"
#include "values/string_stack.h"

namespace cantaro::values {
namespace {

// A scope's tree of names is keyed by NameKey, so that the order and equality of keys are
// those of the case-folding collated comparison. Keys are made when a name is filed; a
// later change of the collating sequence (LoadEnvironment) applies to scopes filled after
// it.
struct Scope {
  std::map<std::string, NameEntry> names;
  bool filled = false;
};

struct Scopes {
  Scope current;
  std::vector<Scope> saved;
};

Scopes& State() {
  static Scopes scopes;
  return scopes;
}

Scope& FilledCurrent() {
  Scope& scope = State().current;
  if (scope.filled) return scope;
  scope.filled = true;
  for (const BuiltinFunction& function : BuiltinFunctions()) {
    NameEntry entry;
    entry.kind = NameKind::kFunction;
    entry.name = std::string(function.name);
    entry.result_type = function.result;
    entry.max_arguments = function.max_arguments;
    entry.code = static_cast<int>(function.code);
    // std::move is only a cast here: the entry is moved from inside insert_or_assign, after
    // NameKey has read its name.
    scope.names.insert_or_assign(NameKey(entry.name), std::move(entry));
  }
  for (const KeywordOperator& keyword : KeywordOperators()) {
    NameEntry entry;
    entry.kind = NameKind::kOperator;
    entry.name = std::string(keyword.name);
    entry.code = static_cast<int>(keyword.op);
    scope.names.insert_or_assign(NameKey(entry.name), std::move(entry));
  }
  return scope;
}

}  // namespace

std::string BindableName(std::string_view text) {
  // The cut to 99 characters comes first, so a suffix character beyond that limit is dropped.
  text = text.substr(0, kMaxBindName);
  size_t length = 0;
  while (length < text.size() && IsNameChar(text[length])) ++length;
  // One suffix character ends the name: "NAME$X" is filed as "NAME$".
  if (length < text.size() && IsNameSuffix(text[length])) ++length;
  return std::string(text.substr(0, length));
}

void Bind(std::string_view name, std::shared_ptr<const BoundVariable> variable) {
  std::string filed = BindableName(name);
  if (filed.empty() || !variable) return;
  NameEntry entry;
  entry.kind = NameKind::kVariable;
  entry.name = filed;
  entry.result_type = variable->Type();
  entry.variable = std::move(variable);
  // The scope is filled before the insertion, so a variable named like a built-in function
  // replaces it in this scope instead of being overwritten by a later fill.
  FilledCurrent().names.insert_or_assign(NameKey(filed), std::move(entry));
}

void Bind(std::string_view name, const VariableReference& reference) {
  // Tested here as well, so that no bound variable is made for a name that would be dropped.
  if (BindableName(name).empty()) return;
  Bind(name, MakeBoundVariable(reference));
}

void Bind(const VariableReference& reference) {
  // The name is popped even when it turns out to be empty, which keeps the string stack balanced.
  std::string name = PopString();
  Bind(name, reference);
}

void PushScope() {
  Scopes& state = State();
  state.saved.push_back(std::move(state.current));
  // Needed after the move: a moved-from bool keeps its value, so filled could stay true and the
  // new scope would never get its built-ins.
  state.current = Scope{};
}

void PopScope() {
  Scopes& state = State();
  if (state.saved.empty()) {
    RaiseFatal(kMsgMismatchedScope, "Mismatched POPSCOPE");
    // RaiseFatal can return during shutdown; back() on an empty stack would then be undefined.
    return;
  }
  state.current = std::move(state.saved.back());
  state.saved.pop_back();
}

const NameEntry* LookupName(std::string_view name) {
  Scope& scope = FilledCurrent();
  auto found = scope.names.find(NameKey(name));
  return found == scope.names.end() ? nullptr : &found->second;
}

size_t SavedScopeCount() { return State().saved.size(); }

}  // namespace cantaro::values
