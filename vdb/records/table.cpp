/*
 * Turns a file declaration into a VdbTable and ties the two together by pointers. BuildTable makes
 * the fields first, because key components are numbers into the field list, then the keys and
 * memos. Problems come back as message numbers while the new table is still local, so a failed
 * build leaves the declaration as it was. The declaration's slots are filled only once everything
 * is allocated, and DetachTable clears them again.
 */
#include "vdb/records/table.h"

#include <algorithm>
#include <new>

#include "values/messages.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::vdb {
namespace {

bool AcceptedType(uint8_t type) {
  switch (type) {
    case field_type::kByte:
    case field_type::kShort:
    case field_type::kUShort:
    case field_type::kLong:
    case field_type::kULong:
    case field_type::kSReal:
    case field_type::kReal:
    case field_type::kDecimal:
    case field_type::kString:
    case field_type::kCString:
    case field_type::kPString:
    case field_type::kGroup: return true;
    default: return false;
  }
}

// The field list's extent is bounded by its own header; a declaration cannot tell us
// more, so allow the largest list a 32-bit length can describe and let the header decide.
constexpr size_t kFieldListLimit = 1u << 24;

int BuildFields(const FileDecl& decl, VdbTable& table) {
  FieldList list;
  switch (ParseFieldList(decl.field_list, decl.field_list ? kFieldListLimit : 0, &list)) {
    case FieldListError::kNone: break;
    case FieldListError::kNoLeadingGroup: return values::kMsgInvalidFieldType;
    case FieldListError::kMalformed:
      return decl.field_list ? values::kMsgInvalidRecordDeclaration : values::kMsgInvalidFieldType;
  }
  table.fields.reserve(list.entries.size());
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const FieldListEntry& e = list.entries[i];
    // Only fields outside nested groups are held to the type list and the record's extent. Code
    // that uses a nested field's offset must test the extent itself, as the text mask does. The
    // sum is made in 64 bits so that it cannot wrap: offset 18 and size 4 give 22, too much for a
    // 20-byte record.
    if (e.parent_group < 0 && !AcceptedType(e.type)) return values::kMsgUnsupportedDataType;
    if (e.offset + uint64_t{e.TotalSize()} > decl.record_length && e.parent_group < 0)
      return values::kMsgInvalidRecordDeclaration;  // a field outside the record buffer
    VdbField f;
    f.type = e.type;
    f.offset = e.offset;
    f.name = e.name;
    f.element_count = e.element_count;
    f.total_size = e.TotalSize();
    // A parent of -1 becomes 0, no group; parent 2 becomes 3.
    f.group = static_cast<uint16_t>(e.parent_group + 1);
    f.position = static_cast<uint16_t>(i);
    if (e.type == field_type::kDecimal || e.type == field_type::kPDecimal) {
      f.decimal_places = e.places;
      f.element_size = static_cast<uint8_t>(e.size);
    }
    if (e.type >= field_type::kString && e.type <= field_type::kString15) {
      f.string_size = e.size;
      f.picture = e.picture;
    }
    table.fields.push_back(std::move(f));
  }
  return 0;
}

int BuildKeys(const FileDecl& decl, VdbTable& table) {
  table.keys.reserve(decl.key_count);
  for (unsigned k = 0; k < decl.key_count; ++k) {
    KeyDecl* kd = decl.keys ? decl.keys[k] : nullptr;
    if (kd == nullptr) return values::kMsgInvalidRecordDeclaration;
    VdbKey key;
    key.decl = kd;
    key.leading = DeclString(kd->leading);
    key.label = DeclString(kd->name);
    key.attributes = kd->attributes;
    key.number = static_cast<uint8_t>(k);
    key.runtime_index = kd->component_count == 0 && (kd->attributes & kKeyIndex);
    uint64_t length = 0;
    for (unsigned c = 0; c < kd->component_count; ++c) {
      if (kd->components == nullptr) return values::kMsgInvalidRecordDeclaration;
      int32_t n = kd->components[c];
      // Components are 1-based field numbers whose sign gives the direction: -3 means index 2,
      // descending. Widening before the negation keeps the lowest 32-bit value representable; 0 is
      // refused below.
      int64_t field = n < 0 ? -int64_t{n} : n;
      if (field < 1 || field > static_cast<int64_t>(table.fields.size()))
        return values::kMsgInvalidFieldType;
      const VdbField& f = table.fields[field - 1];
      if (f.element_count > 1) return values::kMsgInvalidFieldType;
      key.components.push_back({static_cast<uint16_t>(field - 1), n < 0});
      length += f.total_size;
    }
    // The 64-bit sum lets a key that repeats large fields be refused here, before it is narrowed
    // to 32 bits.
    if (length > kDeclMaxImage) return values::kMsgInvalidRecordDeclaration;
    key.key_length = static_cast<uint32_t>(length);
    table.keys.push_back(std::move(key));
  }
  return 0;
}

int BuildMemos(const FileDecl& decl, VdbTable& table) {
  table.memos.reserve(decl.memo_count);
  for (unsigned m = 0; m < decl.memo_count; ++m) {
    MemoDecl* md = decl.memos ? decl.memos[m] : nullptr;
    if (md == nullptr) return values::kMsgInvalidRecordDeclaration;
    if (md->size > kDeclMaxMemoSize) return values::kMsgInvalidRecordDeclaration;
    VdbMemo memo;
    memo.decl = md;
    memo.leading = DeclString(md->leading);
    memo.label = DeclString(md->name);
    memo.flags = md->attributes;
    memo.size = md->size;
    // A buffer of spaces is a blank memo; a blob is empty through its length, which starts at 0.
    memo.buffer.assign(md->size, ' ');
    table.memos.push_back(std::move(memo));
  }
  return 0;
}

}  // namespace

// Matches by the declaration's address, not by name.
VdbKey* VdbTable::FindKey(const KeyDecl* key) {
  for (VdbKey& k : keys)
    if (k.decl == key) return &k;
  return nullptr;
}

// Text of blanks only gives an empty string, which stays distinct from the absent text of a null
// pointer.
std::optional<std::string> DeclString(const DeclText& text) {
  if (text.text == nullptr) return std::nullopt;
  uint32_t n = text.length;
  while (n > 0 && text.text[n - 1] == ' ') --n;
  return std::string(text.text, n);
}

// Running out of memory at any point of the build ends in the handler as 8, and the partly built
// table is freed on the way out.
int BuildTable(FileDecl* decl, std::unique_ptr<VdbTable>* out) try {
  if (decl->key_count > kDeclMaxKeys) return values::kMsgInvalidRecordDeclaration;
  if (decl->record_length > kDeclMaxRecordLength) return values::kMsgInvalidRecordDeclaration;
  if (decl->record_length > kDeclMaxImage)
    return values::kMsgInvalidRecordDeclaration;  // could never be stored
  auto table = std::make_unique<VdbTable>();
  table->decl = decl;
  table->name_text = DeclString(decl->name);
  table->second_text = DeclString(decl->second);
  table->owner_text = DeclString(decl->owner);
  table->attributes = decl->attributes;
  table->record = decl->record;
  table->record_length = decl->record_length;
  if (int e = BuildFields(*decl, *table)) return e;
  table->text_mask.assign(table->record_length, 0);
  for (const VdbField& f : table->fields) {
    if ((f.type != 18 && f.type != 19 && f.type != 20) ||
        uint64_t{f.offset} + f.total_size > table->record_length)
      continue;
    // Marks a text's whole declared size: offset 4 and size 3 mark bytes 4 to 6. A high byte after
    // a terminator therefore only costs a walk over the fields, since the conversion stops at the
    // terminator.
    std::fill_n(table->text_mask.begin() + f.offset, f.total_size, uint8_t{0x80});
  }
  if (int e = BuildKeys(*decl, *table)) return e;
  if (int e = BuildMemos(*decl, *table)) return e;
  table->saved_image.assign(decl->record_length, 0);
  table->stored_image.assign(decl->record_length, 0);
  // These slots point at vector elements, so keys and memos must not grow or be reordered, nor a
  // memo buffer be reallocated, while they are set. Handing over the unique_ptr moves no table
  // data.
  for (VdbKey& k : table->keys) k.decl->driver_key = &k;
  for (VdbMemo& m : table->memos) {
    m.decl->driver_memo = &m;
    m.decl->buffer = m.buffer.data();
  }
  decl->driver_object = table.get();
  *out = std::move(table);
  return 0;
} catch (const std::bad_alloc&) {
  return 8;
}

// Clears a slot only if it still points into this table, so a declaration since tied to another
// table keeps its links. The declarations must still exist, as they are written through here.
void DetachTable(VdbTable& table) {
  for (VdbKey& k : table.keys)
    if (k.decl && k.decl->driver_key == &k) k.decl->driver_key = nullptr;
  for (VdbMemo& m : table.memos) {
    if (m.decl && m.decl->driver_memo == &m) {
      m.decl->driver_memo = nullptr;
      m.decl->buffer = nullptr;
    }
  }
  if (table.decl && table.decl->driver_object == &table) table.decl->driver_object = nullptr;
}

}  // namespace cantaro::vdb
