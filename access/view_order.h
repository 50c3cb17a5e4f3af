// The pieces a view's reader is made of besides its sources: the order items with the
// byte form of their values that the sort stage stores and compares, the filter split
// into its AND terms, and the binding of the projected fields.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"
#include "values/bind.h"
#include "values/expr.h"

namespace cantaro::access {

struct OrderItem {
  std::string name;
  std::shared_ptr<const values::BoundVariable> variable;
  bool descending = false;
};

// Parses an order list ("+SNG:ARTIST, -SNG:RELEASEDATE") against the current binding
// scope: items separated by commas, blanks and tabs around them ignored, each a bound
// name optionally after "+" (ascending) or "-" (descending). False, with 801 posted, when
// an item names no bound variable; false without a post for an empty item.
[[nodiscard]] bool ParseOrderList(std::string_view text, std::vector<OrderItem>* out);

// The current values of the first `count` items in their byte form.
std::string EncodeOrderValues(const std::vector<OrderItem>& items, size_t count);

// Compares two byte forms over their first `count` items (each item's direction
// applied): negative, 0 or positive. A form that ends early sorts first.
int CompareOrderValues(std::string_view a, std::string_view b, const std::vector<OrderItem>& items,
                       size_t count);

// The filter's AND-connected terms (the whole expression when it is no AND), each a tree
// of its own sharing the bound variables.
std::vector<std::unique_ptr<values::Expression>> SplitAndTerms(const values::Expression& filter);

// Binds the fields that `description` projects (all fields when it is null) of the
// record buffer of `file` under their field-list names; answers each field bound (0-based
// in the field list) with its variable.
std::vector<std::pair<size_t, std::shared_ptr<const values::BoundVariable>>> BindProjectedFields(
    const FileDecl& file, const uint8_t* description);

}  // namespace cantaro::access
