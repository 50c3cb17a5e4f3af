// Binding scopes: the names under which variables, built-in functions and keyword
// operators are visible to expressions.
//
// The current scope is one tree of names ordered without regard to case (by the collation
// and case tables, digraphs included); a stack of saved scopes lies below it. Lookups
// search the current scope only. A scope is filled with the built-in functions and the
// keyword operators AND, OR, XOR and NOT the first time a name is looked up or bound in it.
// Every application procedure calls PushScope on entry and PopScope on exit.
//
// The scopes are process-wide and unlocked: only the thread holding the run lock runs
// application code.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "values/expr_value.h"

namespace cantaro::values {

class VariableReference;

// A variable as expressions see it: its value type and its current value. Trees share
// the bound variable with the scope, so a tree stays usable after its scope is popped (the
// variable itself must of course still exist when the tree is evaluated).
class BoundVariable {
 public:
  virtual ~BoundVariable() = default;
  // Integer, real or string; fixed for the life of the binding.
  virtual ExprType Type() const = 0;
  // The variable's current value, of Type().
  virtual ExprValue Read() const = 0;
};

// The bound variable of a variable reference: integer-class variables are integers,
// real and decimal ones reals, strings strings; a picture string follows its picture's
// class (text, integer, or real for real and decimal pictures). The reference is copied
// (NewReference), so `reference` need not outlive the binding.
std::shared_ptr<const BoundVariable> MakeBoundVariable(const VariableReference& reference);

enum class NameKind : uint8_t { kVariable = 1, kOperator = 4, kFunction = 6 };

struct NameEntry {
  NameKind kind = NameKind::kVariable;
  std::string name;
  ExprType result_type = ExprType::kInteger;      // functions
  int max_arguments = 0;                          // functions
  int code = 0;                                   // FunctionCode or OpCode
  std::shared_ptr<const BoundVariable> variable;  // variables
};

inline constexpr size_t kMaxBindName = 99;

// The name BIND files `text` under: at most 99 characters, cut at the first character
// that is not a letter, digit, "_" or ":", where one following "#", "$" or double quote
// stays part of the name.
std::string BindableName(std::string_view text);

// Binds the name popped from the string stack to the variable `reference`. An empty name
// binds nothing; a name that already exists in the current scope has its entry replaced.
void Bind(const VariableReference& reference);

// The same with the name given directly.
void Bind(std::string_view name, const VariableReference& reference);
void Bind(std::string_view name, std::shared_ptr<const BoundVariable> variable);

// Saves the current scope and starts an empty one.
void PushScope();

// Discards the current scope and restores the saved one. Without a saved scope this is
// the fatal error 802 with the extra text "Mismatched POPSCOPE" (and, when the fatal error
// returns during shutdown, nothing changes).
void PopScope();

// The entry of `name` in the current scope, nullptr when there is none. The pointer is
// valid until the scope changes (Bind, PushScope, PopScope).
const NameEntry* LookupName(std::string_view name);

// The number of saved scopes below the current one.
size_t SavedScopeCount();

}  // namespace cantaro::values
