/*
 * Builds file declarations on the heap, either by deep-copying an existing one or by translating a
 * stored table definition. Both routes fill the owned containers first: field list, record, texts,
 * key components, keys and memos. Link runs last, because it takes addresses inside those
 * containers and a later push_back could move what they point at. KeyNamed then searches the
 * finished keys by label.
 */
#include "access/owned_declaration.h"

#include <cstring>

#include "platform/charset.h"
#include "vdb/driver/driver.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::access {
namespace {

// Callers must reserve texts for every call they will make. Short strings keep their characters
// inside the string object, so a reallocation would leave the DeclText pointers handed out earlier
// dangling.
DeclText Own(OwnedDeclaration& d, const std::optional<std::string>& text) {
  if (!text) return DeclText{};
  // texts is reserved up front, so the strings do not move.
  d.texts.push_back(*text);
  return DeclText{d.texts.back().data(), static_cast<uint32_t>(d.texts.back().size())};
}

// Points the FileDecl and its keys at the parts d owns, replacing the pointers a copied
// declaration brought from its source. The driver slot is emptied so that the new declaration does
// not share the driver object of the source.
void Link(OwnedDeclaration& d) {
  for (KeyDecl& k : d.keys) {
    k.file = &d.file;
    d.key_list.push_back(&k);
  }
  for (MemoDecl& m : d.memos) d.memo_list.push_back(&m);
  d.file.name = DeclText{d.name.data(), static_cast<uint32_t>(d.name.size())};
  d.file.key_count = static_cast<uint8_t>(d.keys.size());
  d.file.memo_count = static_cast<uint8_t>(d.memos.size());
  d.file.keys = d.key_list.empty() ? nullptr : d.key_list.data();
  d.file.memos = d.memo_list.empty() ? nullptr : d.memo_list.data();
  d.file.field_list = d.field_list.data();
  d.file.record = d.record.data();
  d.file.driver_object = nullptr;
}

std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

KeyDecl* OwnedDeclaration::KeyNamed(const std::string& label) {
  // Both sides are compared in upper case; keys without a name are passed over and the first match
  // wins.
  for (KeyDecl& k : keys)
    if (k.name.text && Upper(std::string(k.name.text, k.name.length)) == Upper(label)) return &k;
  return nullptr;
}

std::unique_ptr<OwnedDeclaration> CopyDeclaration(const FileDecl& decl, const std::string& name,
                                                  uint8_t clear_attributes) {
  auto d = std::make_unique<OwnedDeclaration>();
  d->file = decl;
  d->file.attributes = static_cast<uint8_t>(decl.attributes & ~clear_attributes);
  d->name = name;
  vdb::FieldList list;
  size_t length = 0;
  // Parsed only to learn how many bytes to copy; a null or undecodable list leaves the length at 0
  // and the copy empty.
  if (decl.field_list &&
      vdb::ParseFieldList(decl.field_list, size_t{1} << 24, &list) == vdb::FieldListError::kNone)
    length = list.declared_length;
  d->field_list.assign(decl.field_list, decl.field_list + length);
  d->record.assign(decl.record_length, 0);
  d->texts.reserve(2u * decl.key_count + 2u * decl.memo_count);
  d->components.reserve(decl.key_count);
  for (unsigned k = 0; k < decl.key_count; ++k) {
    KeyDecl key = *decl.keys[k];
    const int32_t* first = key.components;
    const size_t count = key.component_count;
    d->components.emplace_back(first, first + count);
    key.components = d->components.back().data();
    key.leading =
        Own(*d, key.leading.text
                    ? std::optional<std::string>(std::string(key.leading.text, key.leading.length))
                    : std::nullopt);
    key.name = Own(*d, key.name.text
                           ? std::optional<std::string>(std::string(key.name.text, key.name.length))
                           : std::nullopt);
    key.driver_key = nullptr;
    d->keys.push_back(key);
  }
  for (unsigned m = 0; m < decl.memo_count; ++m) {
    MemoDecl memo = *decl.memos[m];
    memo.name =
        Own(*d, memo.name.text
                    ? std::optional<std::string>(std::string(memo.name.text, memo.name.length))
                    : std::nullopt);
    // Only the name is taken over as text; the leading text, buffer and driver slot of the source
    // are dropped.
    memo.leading = DeclText{};
    memo.buffer = nullptr;
    memo.driver_memo = nullptr;
    d->memos.push_back(memo);
  }
  Link(*d);
  return d;
}

std::unique_ptr<OwnedDeclaration> DeclarationFromDefinition(const vdb::StoredDefinition& def,
                                                            const std::string& name,
                                                            uint8_t attributes,
                                                            std::string* error) {
  namespace ft = vdb::field_type;
  auto d = std::make_unique<OwnedDeclaration>();
  d->name = name;
  vdb::FieldListBuilder builder;
  // Groups are rebuilt from the membership values (1 + the position of the enclosing
  // group); the caller's open finds any difference from the stored definition (47).
  std::vector<uint16_t> open_groups;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const vdb::StoredField& f = def.fields[i];
    // With a group at position 2, fields whose group value is 3 stay inside it. The first other
    // value closes it, and the loop goes on outward until the enclosing group matches or none is
    // open.
    while (!open_groups.empty() && f.group != open_groups.back() + 1) {
      builder.EndGroup();
      open_groups.pop_back();
    }
    std::string field_name = f.name.value_or("");
    uint32_t count = f.element_count ? f.element_count : 1;
    if (f.type == ft::kGroup) {
      if (count != 1) {
        *error = "arrays of groups are not supported by this tool";
        // The half-built declaration is freed with d; error must point at a string.
        return nullptr;
      }
      builder.BeginGroup(field_name, f.total_size);
      open_groups.push_back(f.position);
      continue;
    }
    if (f.type == ft::kDecimal || f.type == ft::kPDecimal) {
      // Each byte holds two half-bytes and one of them all is the sign, so 4 bytes give 7 digits.
      // Size 0 is given 1 digit, since the subtraction would wrap below zero.
      uint32_t digits = f.element_size ? f.element_size * 2u - 1u : 1u;
      builder.AddDecimal(f.type, field_name, static_cast<uint8_t>(digits), f.decimal_places, count);
    } else if (f.type >= ft::kString && f.type <= ft::kPString) {
      std::optional<std::string> picture;
      if (f.picture && !f.picture->empty()) picture = f.picture;
      builder.Add(f.type, field_name, f.string_size, picture, count);
    } else {
      builder.Add(f.type, field_name, 0, std::nullopt, count);
    }
  }
  d->field_list = builder.Finish(def.record_length);
  d->record.assign(def.record_length, 0);
  d->file.driver = &vdb::VantorEntry;
  d->file.attributes = attributes;
  d->file.record_length = def.record_length;
  d->texts.reserve(2 * def.keys.size() + 2 * def.memos.size());
  d->components.reserve(def.keys.size());
  for (const vdb::StoredKey& k : def.keys) {
    KeyDecl key;
    key.leading = Own(*d, k.leading);
    key.name = Own(*d, k.label);
    key.attributes = k.attributes & 0x1F;
    // Bit 0x20 falls outside the mask above and is carried over separately as kKeyIndex.
    if (k.attributes & 0x20) key.attributes |= vdb::kKeyIndex;
    std::vector<int32_t> components;
    for (auto [field, descending] : k.components) {
      // Stored field numbers count from 0, where a minus sign would be lost, so they are shifted
      // to start at 1: field 0 descending becomes -1, field 2 ascending becomes 3.
      int32_t n = static_cast<int32_t>(field) + 1;
      components.push_back(descending ? -n : n);
    }
    d->components.push_back(std::move(components));
    key.component_count = static_cast<uint8_t>(d->components.back().size());
    key.components = d->components.back().data();
    d->keys.push_back(key);
  }
  for (const vdb::StoredMemo& m : def.memos) {
    MemoDecl memo;
    memo.leading = Own(*d, m.leading);
    memo.name = Own(*d, m.label);
    memo.attributes = static_cast<uint8_t>(m.flags);
    memo.size = m.size;
    d->memos.push_back(memo);
  }
  Link(*d);
  return d;
}

}  // namespace cantaro::access
