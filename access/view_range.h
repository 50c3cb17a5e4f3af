// Key ranges: when a view reads through a key whose leading component is an integer
// field, the filter's AND terms that compare that field with an integer constant ("=",
// "<", "<=", ">", ">=") bound the records that can pass. The reader then jumps over the
// records before the range and stops after it instead of reading and rejecting them.
//
// Only integer fields are used: their key bytes sort exactly as the filter compares
// them, so the records delivered are the same as without the range. (Text components
// are not used: the key's collation, case folding, digraph expansion and OEM form need
// not agree with the filter's string comparison, so a range could lose records.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "access/declarations.h"
#include "values/bind.h"
#include "values/expr.h"

namespace cantaro::access {

// A field (0-based in the field list) and the variable it was bound as.
using FieldBinding = std::pair<size_t, std::shared_ptr<const values::BoundVariable>>;

struct KeyRange {
  bool active = false;
  bool empty = false;         // no value can pass
  int64_t low = 0, high = 0;  // inclusive
  bool descending = false;    // the component runs from high to low in the key
  std::shared_ptr<const values::BoundVariable> variable;
  std::string forward_start;  // key position texts that the jumps reset the key to
  std::string backward_start;

  // Where `value` lies against the range in key order: -1 before it, 0 inside, 1 after.
  int Place(int64_t value) const {
    int p = value < low ? -1 : (value > high ? 1 : 0);
    return descending ? -p : p;
  }
};

// The range that `terms` allow for the leading component of `key` of `file` (an open
// file: its driver object is consulted for the key's encoding); inactive when no term
// applies. `bindings` are the fields as bound when the terms were compiled.
KeyRange DeriveKeyRange(FileDecl* file, KeyDecl* key,
                        const std::vector<std::unique_ptr<values::Expression>>& terms,
                        const std::vector<FieldBinding>& bindings);

}  // namespace cantaro::access
