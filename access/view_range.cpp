/*
 * Derives from a filter's AND terms the span of a key's entries that can hold matching records.
 * DeriveKeyRange looks at the key's first component only: it finds the component's variable among
 * the bindings, gathers the terms that compare it with a constant, and has the table's own key
 * builder turn the limits into key bytes. Place then tells on which side of those limits the
 * record in the buffer lies. Terms it cannot use are passed over, so the span may still hold
 * records that the filter refuses.
 */
#include "access/view_range.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "access/thread_instance.h"
#include "values/expr_tree.h"
#include "values/locale.h"
#include "values/string_stack.h"
#include "vdb/records/driver_field_list.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table.h"

namespace cantaro::access {
namespace {

using values::ExprNode;
using values::NodeKind;
using values::OpCode;

// An integer constant, also under any number of negations.
bool IntegerConstant(const ExprNode& node, int64_t* out) {
  // Only int32_t constants count; a double or a text answers false. The result is 64 bits wide so
  // that negating -2,147,483,648 does not overflow.
  if (node.kind == NodeKind::kConstant) {
    const int32_t* i = std::get_if<int32_t>(&node.constant);
    if (i == nullptr) return false;
    *out = *i;
    return true;
  }
  if (node.kind == NodeKind::kUnary && node.op == OpCode::kMinus && node.operands.size() == 1 &&
      IntegerConstant(*node.operands[0], out)) {
    *out = -*out;
    return true;
  }
  return false;
}

const std::string* TextConstant(const ExprNode& node) {
  return node.kind == NodeKind::kConstant ? std::get_if<std::string>(&node.constant) : nullptr;
}

// Swapping the sides turns the comparison round: 5 < x is x > 5. Equality and the remaining
// operators stay as they are.
OpCode Mirrored(OpCode op) {
  switch (op) {
    case OpCode::kLess: return OpCode::kGreater;
    case OpCode::kGreater: return OpCode::kLess;
    case OpCode::kLessEqual: return OpCode::kGreaterEqual;
    case OpCode::kGreaterEqual: return OpCode::kLessEqual;
    default: return op;
  }
}

// A term "variable op constant" (either way round) on `variable`: the operator as seen
// from the variable's side and the constant's node.
bool TermOn(const ExprNode& term, const values::BoundVariable* variable, OpCode* op,
            const ExprNode** constant) {
  // The variable is recognised by its address, and only when used whole, since a part of a field
  // says nothing direct about the key bytes. The other side is handed back unchecked; the callers
  // find out whether it is a constant.
  if (term.kind != NodeKind::kBinary || term.operands.size() != 2) return false;
  auto is_field = [&](const ExprNode& n) {
    return n.kind == NodeKind::kVariable && n.selection == values::Selection::kWhole &&
           n.variable.get() == variable;
  };
  if (is_field(*term.operands[0])) {
    *op = term.op;
    *constant = term.operands[1].get();
    return true;
  }
  if (is_field(*term.operands[1])) {
    *op = Mirrored(term.op);
    *constant = term.operands[0].get();
    return true;
  }
  return false;
}

// Narrows [low, high] by an integer term; false when the term is not one.
bool NarrowInteger(OpCode op, const ExprNode& constant, int64_t* low, int64_t* high) {
  int64_t c = 0;
  if (!IntegerConstant(constant, &c)) return false;
  // Both ends are inclusive, so x > 5 makes low 6 and x < 5 makes high 4; in 64 bits, adding 1 to
  // the largest int32_t cannot overflow. An operator that gives no single span answers false and
  // leaves both ends alone.
  switch (op) {
    case OpCode::kEqual:
      *low = std::max(*low, c);
      *high = std::min(*high, c);
      return true;
    case OpCode::kLess: *high = std::min(*high, c - 1); return true;
    case OpCode::kLessEqual: *high = std::min(*high, c); return true;
    case OpCode::kGreater: *low = std::max(*low, c + 1); return true;
    case OpCode::kGreaterEqual: *low = std::max(*low, c); return true;
    default: return false;
  }
}

// The smallest and largest value of an integer field type; false for other types.
bool TypeBounds(uint8_t type, int64_t* min, int64_t* max) {
  // These are the ends that NarrowInteger starts from, so a one-sided term still gets a second
  // end: x >= 10 on a kByte field spans 10 to 255.
  switch (type) {
    case vdb::field_type::kByte:
      *min = 0;
      *max = 255;
      return true;
    case vdb::field_type::kShort:
      *min = -32768;
      *max = 32767;
      return true;
    case vdb::field_type::kUShort:
      *min = 0;
      *max = 65535;
      return true;
    case vdb::field_type::kLong:
      *min = std::numeric_limits<int32_t>::min();
      *max = std::numeric_limits<int32_t>::max();
      return true;
    default: return false;
  }
}

// The leading component's key bytes for an image whose field holds what `fill` puts there.
template <typename Fill>
std::string ComponentBytes(const vdb::VdbTable& table, const vdb::VdbKey& key,
                           const vdb::VdbField& field, Fill fill) {
  // Fills only the leading field of a zeroed record and lets KeyValueOfImage build the key, so the
  // bytes carry whatever conversion this key applies. The cut removes the components that follow
  // and relies on the first taking total_size bytes.
  std::vector<uint8_t> image(table.record_length, 0);
  fill(image.data() + field.offset);
  return vdb::KeyValueOfImage(table, key, image.data()).substr(0, field.total_size);
}

std::string IntegerBytes(const vdb::VdbTable& table, const vdb::VdbKey& key,
                         const vdb::VdbField& field, int64_t value) {
  return ComponentBytes(table, key, field, [&](uint8_t* at) {
    uint32_t bits = static_cast<uint32_t>(value);
    // Stored lowest byte first and cut to the field's size: -2 in a two-byte field becomes 0xFE,
    // 0xFF.
    for (uint32_t i = 0; i < std::min<uint32_t>(field.total_size, 4); ++i)
      at[i] = static_cast<uint8_t>(bits >> (8 * i));
  });
}

std::string TextBytes(const vdb::VdbTable& table, const vdb::VdbKey& key,
                      const vdb::VdbField& field, std::string_view text) {
  return ComponentBytes(table, key, field, [&](uint8_t* at) {
    values::StoreFixed(text, reinterpret_cast<char*>(at), field.total_size);
  });
}

// True when text equality as filters compare it implies equal key bytes for this key:
// no digraphs, and any two characters that compare equal have the same key bytes.
bool TextEqualityFitsKey(const vdb::VdbTable& table, const vdb::VdbKey& key,
                         const vdb::VdbField& field) {
  // Tries all 256 one-byte texts. Were 'a' and 'A' equal to the filter but different in the key, a
  // span built for 'a' would miss the records holding 'A', so a single such pair rules the span
  // out.
  std::string bytes[256];
  for (int b = 0; b < 256; ++b) {
    char probe[3] = {static_cast<char>(b), ' ', ' '};
    values::ExpandDigraphs(probe, sizeof probe);
    if (probe[0] != static_cast<char>(b) || probe[1] != ' ') return false;
    bytes[b] = TextBytes(table, key, field, std::string(1, static_cast<char>(b)));
  }
  // Goes through 256 * 255 / 2 = 32,640 pairs, but calls the comparison only for those whose key
  // bytes differ.
  for (int a = 0; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b)
      if (bytes[a] != bytes[b] && values::CompareStrings(std::string(1, static_cast<char>(a)),
                                                         std::string(1, static_cast<char>(b))) == 0)
        return false;
  return true;
}

std::string StartText(const std::string& component, size_t key_length, bool forwards) {
  // Four lead bytes, the component, then filler up to key_length: a 2-byte component of a 6-byte
  // key gives 4 + 2 + 4 = 10 bytes. Zeros place the start before the first entry with this
  // component, 0xFF after the last. The min keeps the unsigned subtraction from wrapping.
  std::string out(4, forwards ? '\0' : '\xFF');
  out += component;
  out.append(key_length - std::min(key_length, component.size()), forwards ? '\0' : '\xFF');
  return out;
}

}  // namespace

// Answers -1 before the span, 0 inside it and 1 beyond it, for the record in this thread's buffer.
// Without a table or key it answers 0, the same as inside.
int KeyRange::Place() const {
  FileDecl* instance = ThreadInstance(file);
  auto* table = static_cast<vdb::VdbTable*>(instance->driver_object);
  const vdb::VdbKey* vkey = table ? table->FindKey(ThreadKey(key)) : nullptr;
  if (vkey == nullptr) return 0;
  // Cut to the length of the limits, so later components do not make a record on the upper limit
  // look greater than it.
  std::string bytes = vdb::KeyValueOfImage(*table, *vkey, instance->record).substr(0, low.size());
  if (bytes < low) return -1;
  return bytes > high ? 1 : 0;
}

KeyRange DeriveKeyRange(FileDecl* file, KeyDecl* key,
                        const std::vector<std::unique_ptr<values::Expression>>& terms,
                        const std::vector<FieldBinding>& bindings) {
  KeyRange range;
  FileDecl* instance = ThreadInstance(file);
  auto* table = static_cast<vdb::VdbTable*>(instance->driver_object);
  if (table == nullptr || key == nullptr || terms.empty()) return range;
  const vdb::VdbKey* vkey = table->FindKey(ThreadKey(key));
  if (vkey == nullptr || vkey->components.empty()) return range;
  const vdb::VdbField& field = table->fields[vkey->components[0].field];
  auto bound = std::find_if(bindings.begin(), bindings.end(), [&](const FieldBinding& b) {
    return b.first == vkey->components[0].field;
  });
  // A field inside a group or one the view does not project gives no range; the inactive range
  // returned means that no limits are known.
  if (field.InGroup() || bound == bindings.end() || !bound->second) return range;
  const values::BoundVariable* variable = bound->second.get();

  int64_t low = 0, high = 0;
  std::string a, b;  // the two ends' key bytes, in either order
  bool any = false;
  if (TypeBounds(field.type, &low, &high) && variable->Type() == values::ExprType::kInteger) {
    // Each term narrows the same two ends: x > 5 AND x <= 9 leaves 6 to 9.
    for (const auto& term : terms) {
      OpCode op;
      const ExprNode* constant = nullptr;
      if (TermOn(term->Root(), variable, &op, &constant))
        any |= NarrowInteger(op, *constant, &low, &high);
    }
    if (!any) return range;
    // Contradicting terms cross the ends: x > 9 AND x < 3 gives low 10 and high 2, so no record
    // can match.
    range.empty = low > high;
    if (!range.empty) {
      a = IntegerBytes(*table, *vkey, field, low);
      b = IntegerBytes(*table, *vkey, field, high);
    }
  } else if (field.type == vdb::field_type::kString &&
             variable->Type() == values::ExprType::kString) {
    for (const auto& term : terms) {
      OpCode op;
      const ExprNode* constant = nullptr;
      if (!TermOn(term->Root(), variable, &op, &constant) || op != OpCode::kEqual) continue;
      const std::string* text = TextConstant(*constant);
      if (text == nullptr) continue;
      // Checked once, at the first usable equality, because the test is costly and its answer
      // depends only on the key and field.
      if (!any && !TextEqualityFitsKey(*table, *vkey, field)) return range;
      std::string bytes = TextBytes(*table, *vkey, field, *text);
      // Compared as key bytes, so two texts that the key stores alike do not count as a
      // contradiction.
      if (any && bytes != a) range.empty = true;  // two different values at once
      a = b = bytes;
      any = true;
    }
    if (!any) return range;
  } else {
    return range;
  }
  // Also set for an empty range, which tells "nothing can match" apart from "no limits known"; the
  // byte strings are then left unset.
  range.active = true;
  range.file = file;
  range.key = key;
  if (!range.empty) {
    // Sorted as bytes, because a key that stores its values in reverse gives the larger number the
    // smaller bytes.
    range.low = std::min(a, b);
    range.high = std::max(a, b);
    range.forward_start = StartText(range.low, vkey->key_length, true);
    range.backward_start = StartText(range.high, vkey->key_length, false);
  }
  return range;
}

}  // namespace cantaro::access
