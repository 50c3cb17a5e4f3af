#include "access/view_range.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "access/thread_instance.h"
#include "values/expr_tree.h"
#include "vdb/driver_field_list.h"
#include "vdb/file_ops_storage.h"
#include "vdb/table.h"

namespace cantaro::access {
namespace {

using values::ExprNode;
using values::NodeKind;
using values::OpCode;

// An integer constant, also under any number of negations.
bool IntegerConstant(const ExprNode& node, int64_t* out) {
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

OpCode Mirrored(OpCode op) {
  switch (op) {
    case OpCode::kLess:
      return OpCode::kGreater;
    case OpCode::kGreater:
      return OpCode::kLess;
    case OpCode::kLessEqual:
      return OpCode::kGreaterEqual;
    case OpCode::kGreaterEqual:
      return OpCode::kLessEqual;
    default:
      return op;
  }
}

// Narrows [low, high] by a term "variable op constant"; false when the term is not one.
bool Narrow(const ExprNode& term, const values::BoundVariable* variable, int64_t* low,
            int64_t* high) {
  if (term.kind != NodeKind::kBinary || term.operands.size() != 2) return false;
  const ExprNode* a = term.operands[0].get();
  const ExprNode* b = term.operands[1].get();
  OpCode op = term.op;
  int64_t c = 0;
  auto is_field = [&](const ExprNode* n) {
    return n->kind == NodeKind::kVariable && n->selection == values::Selection::kWhole &&
           n->variable.get() == variable;
  };
  if (is_field(b) && IntegerConstant(*a, &c)) {
    std::swap(a, b);
    op = Mirrored(op);
  } else if (!(is_field(a) && IntegerConstant(*b, &c))) {
    return false;
  }
  switch (op) {
    case OpCode::kEqual:
      *low = std::max(*low, c);
      *high = std::min(*high, c);
      return true;
    case OpCode::kLess:
      *high = std::min(*high, c - 1);
      return true;
    case OpCode::kLessEqual:
      *high = std::min(*high, c);
      return true;
    case OpCode::kGreater:
      *low = std::max(*low, c + 1);
      return true;
    case OpCode::kGreaterEqual:
      *low = std::max(*low, c);
      return true;
    default:
      return false;
  }
}

// The smallest and largest value of an integer field type; false for other types.
bool TypeBounds(uint8_t type, int64_t* min, int64_t* max) {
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
    default:
      return false;
  }
}

// A key position naming the place before (forwards) or after (backwards) every entry whose
// leading component holds `value`.
std::string PositionAt(const vdb::VdbTable& table, const vdb::VdbKey& key,
                       const vdb::VdbField& field, int64_t value, bool forwards) {
  std::vector<uint8_t> image(table.record_length, 0);
  uint32_t width = std::min<uint32_t>(field.total_size, 4);
  uint32_t bits = static_cast<uint32_t>(value);
  for (uint32_t i = 0; i < width; ++i)
    image[field.offset + i] = static_cast<uint8_t>(bits >> (8 * i));
  std::string full = vdb::KeyValueOfImage(table, key, image.data());
  std::string out(4, forwards ? '\0' : '\xFF');
  out += full.substr(0, field.total_size);
  out.append(full.size() - std::min<size_t>(full.size(), field.total_size),
             forwards ? '\0' : '\xFF');
  return out;
}

}  // namespace

KeyRange DeriveKeyRange(FileDecl* file, KeyDecl* key,
                        const std::vector<std::unique_ptr<values::Expression>>& terms,
                        const std::vector<FieldBinding>& bindings) {
  KeyRange range;
  FileDecl* instance = ThreadInstance(file);
  auto* table = static_cast<vdb::VdbTable*>(instance->driver_object);
  if (table == nullptr || key == nullptr || terms.empty()) return range;
  const vdb::VdbKey* vkey = table->FindKey(ThreadKey(key));
  if (vkey == nullptr || vkey->components.empty()) return range;
  const vdb::KeyComponent& leading = vkey->components[0];
  const vdb::VdbField& field = table->fields[leading.field];
  int64_t low = 0, high = 0;
  if (field.InGroup() || !TypeBounds(field.type, &low, &high)) return range;
  auto bound = std::find_if(bindings.begin(), bindings.end(),
                            [&](const FieldBinding& b) { return b.first == leading.field; });
  if (bound == bindings.end() || !bound->second ||
      bound->second->Type() != values::ExprType::kInteger)
    return range;
  bool any = false;
  for (const auto& term : terms) any |= Narrow(term->Root(), bound->second.get(), &low, &high);
  if (!any) return range;
  range.active = true;
  range.empty = low > high;
  range.low = low;
  range.high = high;
  range.descending = leading.descending;
  range.variable = bound->second;
  if (!range.empty) {
    range.forward_start = PositionAt(*table, *vkey, field, leading.descending ? high : low, true);
    range.backward_start = PositionAt(*table, *vkey, field, leading.descending ? low : high, false);
  }
  return range;
}

}  // namespace cantaro::access
