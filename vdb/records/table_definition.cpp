/*
 * Turns a table's declaration into its stored definition, writes and reads that as a byte stream,
 * and tells whether a stored one still fits the declaration. The stream carries no tags, so
 * DecodeStoredDefinition must read the same items in the same order as EncodeStoredDefinition
 * writes them. DiffersInStructure builds the declaration's stored form afresh and compares the
 * decoded one with it.
 */
#include "vdb/records/table_definition.h"

namespace cantaro::vdb {
namespace {

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutText(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    out.push_back('\0');
    out.push_back('\1');
  } else if (text->empty()) {
    out.push_back('\0');
    out.push_back('\0');
  } else {
    out.append(*text);
    out.push_back('\0');
  }
}

// Reads past the end give zeros, yet the position still moves on, which lets Overrun tell
// afterwards how far the reading went.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  uint8_t U8() { return pos_ < s_.size() ? static_cast<uint8_t>(s_[pos_++]) : (++pos_, 0); }
  uint16_t U16() {
    // The low byte needs a statement of its own, as the operands of | have no fixed order of
    // evaluation; bytes 34 12 (hex) give 0x1234.
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  std::optional<std::string> Text() {
    std::string text;
    for (;;) {
      if (pos_ >= s_.size() + 64) return std::string();  // ran far past the end
      uint8_t c = U8();
      if (c == 0) break;
      text.push_back(static_cast<char>(c));
      if (text.size() > 4096) return std::nullopt;
    }
    if (!text.empty()) return text;
    // After a leading zero one more byte decides: 1 means absent, anything else empty, as does the
    // zero read past the end.
    return U8() == 1 ? std::nullopt : std::optional<std::string>(std::string());
  }
  bool Overrun() const { return pos_ > s_.size() + 512; }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

bool IsDecimal(uint8_t type) { return type == 10 || type == 11; }
bool IsString(uint8_t type) { return type == 18 || type == 19 || type == 20; }

}  // namespace

// Two facts from outside the five low bits are folded into the byte: low bits 0x03 with kKeyIndex
// and no run-time index give 0x23.
uint8_t StoredKeyAttributes(const VdbKey& key) {
  uint8_t a = static_cast<uint8_t>(key.attributes & 0x1F);
  if (key.attributes & kKeyIndex) a |= 0x20;
  if (key.runtime_index) a |= 0x40;
  return a;
}

StoredDefinition StoredDefinitionOf(const VdbTable& table) {
  StoredDefinition d;
  for (const VdbMemo& m : table.memos)
    if (m.Blob()) d.version = 2;
  d.record_length = static_cast<uint16_t>(table.record_length);
  for (const VdbField& f : table.fields) {
    StoredField s;
    s.type = f.type;
    s.offset = static_cast<uint16_t>(f.offset);
    s.name = f.name;
    s.element_count = static_cast<uint16_t>(f.element_count);
    s.total_size = static_cast<uint16_t>(f.total_size);
    s.group = f.group;
    s.position = f.position;
    s.decimal_places = f.decimal_places;
    s.element_size = f.element_size;
    s.string_size = static_cast<uint16_t>(f.string_size);
    s.picture = f.picture;  // absent when the field list gives no picture
    d.fields.push_back(std::move(s));
  }
  for (const VdbMemo& m : table.memos)
    d.memos.push_back({m.leading, m.label, static_cast<uint16_t>(m.size), m.flags});
  for (const VdbKey& k : table.keys) {
    StoredKey s{k.leading, k.label, StoredKeyAttributes(k), {}};
    for (const KeyComponent& c : k.components)
      s.components.push_back({c.field, c.descending ? 1 : 0});
    d.keys.push_back(std::move(s));
  }
  return d;
}

std::string EncodeStoredDefinition(const StoredDefinition& d) {
  std::string out;
  Put16(out, d.version);
  Put16(out, d.record_length);
  // The counts precede all entries, so the decoder can check them before it reads a list.
  Put16(out, static_cast<uint32_t>(d.fields.size()));
  Put16(out, static_cast<uint32_t>(d.memos.size()));
  Put16(out, static_cast<uint32_t>(d.keys.size()));
  for (const StoredField& f : d.fields) {
    out.push_back(static_cast<char>(f.type));
    Put16(out, f.offset);
    PutText(out, f.name);
    Put16(out, f.element_count);
    Put16(out, f.total_size);
    Put16(out, f.group);
    Put16(out, f.position);
    // The decoder makes the same test on the type byte it has already read, so both must agree on
    // which types carry these bytes.
    if (IsDecimal(f.type)) {
      out.push_back(static_cast<char>(f.decimal_places));
      out.push_back(static_cast<char>(f.element_size));
    }
    if (IsString(f.type)) {
      Put16(out, f.string_size);
      PutText(out, f.picture);
    }
  }
  for (const StoredMemo& m : d.memos) {
    PutText(out, m.leading);
    PutText(out, m.label);
    Put16(out, m.size);
    Put16(out, m.flags);
  }
  for (const StoredKey& k : d.keys) {
    PutText(out, k.leading);
    PutText(out, k.label);
    out.push_back(static_cast<char>(k.attributes));
    Put16(out, static_cast<uint32_t>(k.components.size()));
    for (auto [field, descending] : k.components) {
      Put16(out, field);
      Put16(out, descending);
    }
  }
  return out;
}

// Works on a local definition, so a failed decode leaves `out` untouched. A stream of 512 zero
// bytes decodes as version 0 with empty lists, which DiffersInStructure then reports as different,
// since a declaration gives version 1 or 2.
bool DecodeStoredDefinition(std::string_view stream, StoredDefinition* out) {
  Reader r(stream);
  StoredDefinition d;
  d.version = r.U16();
  d.record_length = r.U16();
  uint16_t fields = r.U16(), memos = r.U16(), keys = r.U16();
  if (fields > 16000 || memos > 255 || keys > 255) return false;
  // Stops a count larger than the stream can fill soon after the data ends, instead of adding
  // entries of zeros up to the count.
  for (unsigned i = 0; i < fields && !r.Overrun(); ++i) {
    StoredField f;
    f.type = r.U8();
    f.offset = r.U16();
    f.name = r.Text();
    f.element_count = r.U16();
    f.total_size = r.U16();
    f.group = r.U16();
    f.position = r.U16();
    if (IsDecimal(f.type)) {
      f.decimal_places = r.U8();
      f.element_size = r.U8();
    }
    if (IsString(f.type)) {
      f.string_size = r.U16();
      f.picture = r.Text();
    }
    d.fields.push_back(std::move(f));
  }
  for (unsigned i = 0; i < memos && !r.Overrun(); ++i) {
    StoredMemo m;
    m.leading = r.Text();
    m.label = r.Text();
    m.size = r.U16();
    m.flags = r.U16();
    d.memos.push_back(std::move(m));
  }
  for (unsigned i = 0; i < keys && !r.Overrun(); ++i) {
    StoredKey k;
    k.leading = r.Text();
    k.label = r.Text();
    k.attributes = r.U8();
    uint16_t n = r.U16();
    // The component loop has no Overrun test; this limit keeps it to 1020 bytes per key.
    if (n > 255) return false;
    for (unsigned c = 0; c < n; ++c) {
      uint16_t field = r.U16();
      uint16_t descending = r.U16();
      k.components.push_back({field, descending});
    }
    d.keys.push_back(std::move(k));
  }
  if (r.Overrun()) return false;
  *out = std::move(d);
  return true;
}

// Names, labels, pictures, decimal places, element and string sizes and memo flags are left out,
// so a change in those alone gives false.
bool DiffersInStructure(const StoredDefinition& s, const VdbTable& table) {
  StoredDefinition d = StoredDefinitionOf(table);
  // Equal counts are needed before the loops below, which index both definitions with one counter.
  if (s.version != d.version || s.record_length != d.record_length ||
      s.fields.size() != d.fields.size() || s.memos.size() != d.memos.size() ||
      s.keys.size() != d.keys.size())
    return true;
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const StoredField& a = s.fields[i];
    const StoredField& b = d.fields[i];
    if (a.type != b.type || a.offset != b.offset || a.element_count != b.element_count ||
        a.total_size != b.total_size || a.group != b.group || a.position != b.position)
      return true;
  }
  for (size_t i = 0; i < d.memos.size(); ++i)
    if (s.memos[i].size != d.memos[i].size) return true;
  for (size_t i = 0; i < d.keys.size(); ++i) {
    // A declared kKeyAttr10 takes bit 0x10 out of the comparison, so stored 0x03 matches 0x13 from
    // the declaration. Without it, a stored 0x10 counts as a difference.
    uint8_t ignore = (table.keys[i].attributes & kKeyAttr10) ? 0x10 : 0;
    if ((s.keys[i].attributes & ~ignore) != (d.keys[i].attributes & ~ignore)) return true;
    if (s.keys[i].components != d.keys[i].components) return true;
  }
  return false;
}

}  // namespace cantaro::vdb
