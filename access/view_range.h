// Key ranges: when a view reads through a key, the filter's AND terms on the key's
// leading field can bound the entries that may pass. The reader then jumps over the
// entries before the range and stops after it instead of reading and rejecting them.
//
// Terms used: an integer field (types 1, 2, 3, 6) compared with an integer constant by
// "=", "<", "<=", ">" or ">="; a fixed text field (type 18) compared with a text constant
// by "=". An integer's key bytes sort exactly as the filter compares integers. A text's
// key bytes are its collated form (case folded for keys that ignore case, OEM weights for
// OEM files, digraphs expanded); a text range is used only when every two characters the
// filter's comparison holds equal have the same key bytes and no digraph is defined, so
// that every record the term accepts lies inside the range. Anything else is read whole:
// the records delivered are always those the filter alone would give.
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
  bool empty = false;  // no record can pass
  FileDecl* file = nullptr;
  KeyDecl* key = nullptr;
  // The leading component's key bytes at the two ends of the range, in key order.
  std::string low, high;
  std::string forward_start;  // key position texts that the jumps reset the key to
  std::string backward_start;

  // Where the record in the record buffer lies against the range in key order: -1 before
  // it, 0 inside, 1 after (0 when the file's table is not at hand).
  int Place() const;
};

// The range that `terms` allow for the leading component of `key` of `file` (an open
// file: its driver object is consulted for the key's encoding); inactive when no term
// applies. `bindings` are the fields as bound when the terms were compiled.
KeyRange DeriveKeyRange(FileDecl* file, KeyDecl* key,
                        const std::vector<std::unique_ptr<values::Expression>>& terms,
                        const std::vector<FieldBinding>& bindings);

}  // namespace cantaro::access
