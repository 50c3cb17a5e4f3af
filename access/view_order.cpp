/*
 * Binds a record's fields as named variables and, on top of them, parses order lists, splits
 * filters and turns order values into byte strings that can be stored and compared.
 * BindProjectedFields has to run before a list is parsed, since names are looked up in the current
 * binding scope. EncodeOrderValues takes the values out of the variables, and CompareOrderValues
 * decodes two such strings side by side, so AppendValue and TakeValue must agree on each tag and
 * length.
 */
#include "access/view_order.h"

#include <cstring>

#include "values/error.h"
#include "values/messages.h"
#include "values/varref.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::access {
namespace {

std::string_view Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A tag byte, then the value: 258 becomes 1, 2, 1, 0, 0, and the text "AB" becomes 4, 2, 0, 0, 0,
// 'A', 'B'. The length in front lets a text hold any byte. A double keeps the machine's own byte
// order, so the form suits only the same kind of machine.
void AppendValue(std::string& out, const values::ExprValue& value) {
  if (const int32_t* i = std::get_if<int32_t>(&value)) {
    out.push_back(1);
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<char>(static_cast<uint32_t>(*i) >> (8 * k)));
  } else if (const double* d = std::get_if<double>(&value)) {
    out.push_back(2);
    char bytes[8];
    std::memcpy(bytes, d, 8);
    out.append(bytes, 8);
  } else {
    const std::string& s = std::get<std::string>(value);
    out.push_back(4);
    uint32_t n = static_cast<uint32_t>(s.size());
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(n >> (8 * k)));
    out.append(s);
  }
}

// The caller must have checked that four bytes remain at `at`. The cast to uint8_t keeps a char
// above 0x7F from spreading its sign into the higher bytes.
uint32_t Le32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(s[at + k]);
  return v;
}

// Reads one value at `at` (advanced); false when the form ends or is damaged.
bool TakeValue(std::string_view s, size_t& at, values::ExprValue* out) {
  if (at >= s.size()) return false;
  char tag = s[at++];
  if (tag == 1 && at + 4 <= s.size()) {
    *out = static_cast<int32_t>(Le32(s, at));
    at += 4;
    return true;
  }
  if (tag == 2 && at + 8 <= s.size()) {
    double d;
    std::memcpy(&d, s.data() + at, 8);
    *out = d;
    at += 8;
    return true;
  }
  if (tag == 4 && at + 4 <= s.size()) {
    uint32_t n = Le32(s, at);
    at += 4;
    // Compared with what is left rather than as at + n, a sum that could wrap around for a damaged
    // length.
    if (n > s.size() - at) return false;
    *out = std::string(s.substr(at, n));
    at += n;
    return true;
  }
  return false;
}

// Copies the operands recursively, so each term owns its tree, while the variables stay shared and
// go on reading the live record. A member added to ExprNode has to be copied here too.
std::unique_ptr<values::ExprNode> Clone(const values::ExprNode& node) {
  auto copy = std::make_unique<values::ExprNode>();
  copy->kind = node.kind;
  copy->type = node.type;
  copy->depth = node.depth;
  copy->constant = node.constant;
  copy->variable = node.variable;
  copy->selection = node.selection;
  copy->op = node.op;
  copy->function = node.function;
  for (const auto& operand : node.operands) copy->operands.push_back(Clone(*operand));
  return copy;
}

// Descends through nested ANDs from left to right: "(A OR B) AND C AND D" gives the three terms A
// OR B, C and D. The descent stops at anything else, so ANDs below an OR stay inside their term.
void CollectTerms(const values::ExprNode& node,
                  std::vector<std::unique_ptr<values::Expression>>* out) {
  if (node.kind == values::NodeKind::kBinary && node.op == values::OpCode::kAnd &&
      node.operands.size() == 2) {
    CollectTerms(*node.operands[0], out);
    CollectTerms(*node.operands[1], out);
    return;
  }
  out->push_back(std::make_unique<values::Expression>(Clone(node)));
}

// The field types a variable reference can stand for.
bool Referable(uint8_t type) {
  switch (type) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0D:
    case 0x0E:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x16:
    case 0x1F: return true;
    default: return false;
  }
}

}  // namespace

// A blank text is a valid empty order, but "A," fails on the empty item after its comma. Items
// parsed before a bad one stay in *out, so callers must look at the answer before using the list.
bool ParseOrderList(std::string_view text, std::vector<OrderItem>* out) {
  out->clear();
  if (Trim(text).empty()) return true;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    std::string_view item =
        Trim(text.substr(at, comma == std::string_view::npos ? text.npos : comma - at));
    OrderItem parsed;
    if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
      parsed.descending = item[0] == '-';
      item = Trim(item.substr(1));
    }
    if (item.empty()) return false;
    const values::NameEntry* entry = values::LookupName(item);
    if (entry == nullptr || entry->kind != values::NameKind::kVariable || !entry->variable) {
      values::PostError(values::kMsgNoBind);
      return false;
    }
    parsed.name = std::string(item);
    parsed.variable = entry->variable;
    out->push_back(std::move(parsed));
    if (comma == std::string_view::npos) return true;
    at = comma + 1;
  }
}

// Reads the variables as they are now, so the wanted record must be in the buffer. Directions are
// not encoded; only the comparison applies them.
std::string EncodeOrderValues(const std::vector<OrderItem>& items, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < items.size(); ++i)
    AppendValue(out, items[i].variable->Read());
  return out;
}

int CompareOrderValues(std::string_view a, std::string_view b, const std::vector<OrderItem>& items,
                       size_t count) {
  size_t pa = 0, pb = 0;
  for (size_t i = 0; i < count && i < items.size(); ++i) {
    values::ExprValue va, vb;
    bool ha = TakeValue(a, pa, &va), hb = TakeValue(b, pb, &vb);
    // A form that ends early sorts first whatever the item's direction; two that end together are
    // equal.
    if (!ha || !hb) return ha == hb ? 0 : (ha ? 1 : -1);
    int c = values::CompareValues(va, vb);
    // For a descending item the sign is turned round: 3 against 5 gives 1, so 5 comes first.
    if (c != 0) return items[i].descending ? (c < 0 ? 1 : -1) : (c < 0 ? -1 : 1);
  }
  return 0;
}

std::vector<std::unique_ptr<values::Expression>> SplitAndTerms(const values::Expression& filter) {
  std::vector<std::unique_ptr<values::Expression>> terms;
  CollectTerms(filter.Root(), &terms);
  return terms;
}

std::vector<std::pair<size_t, std::shared_ptr<const values::BoundVariable>>> BindProjectedFields(
    const FileDecl& file, const uint8_t* description) {
  std::vector<std::pair<size_t, std::shared_ptr<const values::BoundVariable>>> bound;
  if (file.field_list == nullptr || file.record == nullptr) return bound;
  vdb::FieldList list;
  if (vdb::ParseFieldList(file.field_list, 1u << 20, &list) != vdb::FieldListError::kNone)
    return bound;
  std::vector<size_t> fields;
  if (description == nullptr) {
    for (size_t i = 0; i < list.entries.size(); ++i) fields.push_back(i);
  } else {
    size_t at = 1;
    if (description[0] == 0xFF) {
      // A named description: the name runs to its NUL (bounded, the bytes are ours).
      while (at < 256 && description[at] != 0) ++at;
      ++at;
    }
    uint16_t n = static_cast<uint16_t>(description[at] | description[at + 1] << 8);
    at += 2;
    for (uint16_t i = 0; i < n; ++i, at += 2) {
      uint16_t number = static_cast<uint16_t>(description[at] | description[at + 1] << 8);
      // Field numbers are 1-based: 1 becomes index 0, and 0 or a number past the list is passed
      // over.
      if (number >= 1 && number <= list.entries.size()) fields.push_back(number - 1u);
    }
  }
  for (size_t index : fields) {
    const vdb::FieldListEntry& f = list.entries[index];
    // A field must lie wholly inside the record buffer: 4 bytes at offset 10 do not fit a record
    // of 12. Unnamed fields and types without a reference are skipped too, and their names stay
    // unbound.
    if (!f.name || f.offset + f.TotalSize() > file.record_length || !Referable(f.type)) continue;
    uint32_t size = f.size;
    if (f.type == vdb::field_type::kDecimal || f.type == vdb::field_type::kPDecimal)
      size = values::PackedDecimalSize(f.digits, f.places);
    // A group is bound as one string over all its bytes.
    if (f.type == vdb::field_type::kGroup) size = f.TotalSize();
    std::unique_ptr<values::VariableReference> ref =
        values::MakeReference(file.record + f.offset,
                              f.type == vdb::field_type::kGroup ? vdb::field_type::kString : f.type,
                              size, f.picture.value_or(""));
    values::Bind(*f.name, *ref);
    // Looked up again to get the shared variable the name now stands for; it is what order items
    // and filter terms are later matched with.
    if (const values::NameEntry* entry = values::LookupName(*f.name); entry && entry->variable)
      bound.emplace_back(index, entry->variable);
  }
  return bound;
}

}  // namespace cantaro::access
