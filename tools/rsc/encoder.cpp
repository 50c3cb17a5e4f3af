/*
 * Lays out a parsed module as resource bytes in one walk over the record tree, patching offsets in
 * as they become known. CompileModule parses the text and passes the result to EncodeModule, which
 * runs a fresh Encoder. The Encoder takes layouts from the schema tables, while the Writer holds
 * the growing body and maps buffer offsets to positions in it. A record goes through three stages
 * in fixed order: its blocks are appended, the record is reserved and filled, then its nested
 * records are written and linked. The first failure stops the walk and leaves its message in
 * error_.
 */
#include "tools/rsc/encoder.h"

#include <cstring>

#include "tools/rsc/schema.h"
#include "window/definitions/definition_format.h"

namespace cantaro::rsc {
namespace {

namespace f = cantaro::window::format;

// A byte buffer addressed by buffer offset rather than by index. Space has to be reserved before a
// Put call touches it, because those calls index the vector without growing it. Numbers go in low
// byte first, whatever the byte order of the host.
class Writer {
 public:
  // Buffer offset of the next byte written (body index + the two leading bytes).
  uint32_t Here() const { return static_cast<uint32_t>(body_.size() + f::kLeadingBytes); }

  // The new bytes are zero, so a property the source leaves out, an absent block and the last link
  // of a chain read as 0 unless something is stored over them.
  uint32_t Reserve(size_t size) {
    uint32_t at = Here();
    body_.resize(body_.size() + size, 0);
    return at;
  }
  void Put8(uint32_t at, uint8_t value) { body_[at - f::kLeadingBytes] = value; }
  // The shift has to work on the bit pattern, hence uint16_t: -2 becomes 0xfffe and is stored as
  // fe ff.
  void Put16(uint32_t at, int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    Put8(at, v & 0xff);
    Put8(at + 1, v >> 8);
  }
  // Keeps the low 32 bits, so -1 and 0xffffffff both store ff ff ff ff. Words printed in hex rely
  // on this to come back unchanged.
  void Put32(uint32_t at, int64_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) Put8(at + i, (v >> (8 * i)) & 0xff);
  }
  void PutReal(uint32_t at, double value) {
    uint64_t bits;
    // memcpy takes the bits out of the double without breaking the aliasing rules; the loop then
    // needs an integer to shift.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) Put8(at + i, (bits >> (8 * i)) & 0xff);
  }
  // The extra byte stays zero and is the terminating NUL, so "OK" takes three bytes. An empty
  // string still takes one byte and has a nonzero offset, which keeps it distinct from an absent
  // string.
  uint32_t String(const std::string& text) {
    uint32_t at = Reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
      Put8(at + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
    return at;
  }
  std::vector<uint8_t>& body() { return body_; }

 private:
  std::vector<uint8_t> body_;
};

// Good for one module per object, since nothing clears the Writer's body between calls.
class Encoder {
 public:
  bool Encode(const SourceModule& module, std::vector<uint8_t>& out, std::string& error) {
    // The first word of the body receives the offset of the first top-level record. Reserving it
    // before anything else also keeps later blocks and records away from offset 0, which is what
    // lets 0 stand for "none".
    uint32_t first_word = writer_.Reserve(4);
    if (!WriteChain(module.records, first_word, nullptr)) {
      error = error_;
      return false;
    }
    // The reference goes in front only now. Offsets were counted without it, so its length does
    // not shift them.
    out.assign(module.reference.begin(), module.reference.end());
    out.push_back(0);
    out.insert(out.end(), writer_.body().begin(), writer_.body().end());
    return true;
  }

 private:
  bool Fail(int line, const std::string& message) {
    error_ = "line " + std::to_string(line) + ": " + message;
    return false;
  }

  // Writes `records` as a sibling chain and stores the first one's offset at `slot`.
  bool WriteChain(const std::vector<SourceRecord>& records, uint32_t slot,
                  const RecordSpec* parent) {
    // 0 means that no sibling has been written yet. A record's whole subtree is written before its
    // next sibling, so the link can only be filled in afterwards, by writing into the previous
    // record's kNext.
    uint32_t previous = 0;
    for (const SourceRecord& record : records) {
      uint32_t at = 0;
      if (!WriteRecord(record, at)) return false;
      if (previous == 0) writer_.Put32(slot, at);
      else writer_.Put32(previous + f::kNext, at);
      previous = at;
    }
    (void)parent;
    return true;
  }

  // A property whose block is already written, waiting for its record to exist. Both pointers are
  // borrowed: `spec` from static tables, `property` from the source record, which must stay in
  // place until Store has run. `block` stays 0 for values kept in the record itself and for an
  // empty chain.
  struct Pending {
    const PropertySpec* spec;
    const Property* property;
    uint32_t block = 0;  // offset of the block written before the record
  };

  // Sets `at` only after the blocks are out, because they come first and push the record along. If
  // a button's one block is the text "OK" and it starts at offset 40, the text takes 40 to 42 and
  // the record starts at 43.
  bool WriteRecord(const SourceRecord& record, uint32_t& at) {
    const RecordSpec* spec = nullptr;
    uint8_t type = 0;
    size_t size = f::kHeaderSize;
    if (record.keyword == "raw") {
      type = static_cast<uint8_t>(record.raw_type);
      size_t known = f::RecordSize(type);
      if (known != 0) size = known;
      // The schema has no entry with this keyword, so `spec` is null for raw records. The code
      // below relies on that null to pick the two header properties and to refuse nested records.
      spec = FindSpecByKeyword("raw-header");  // header properties only
    } else {
      spec = FindSpecByKeyword(record.keyword);
      if (spec == nullptr) return Fail(record.line, "unknown record '" + record.keyword + "'");
      type = spec->type;
      size = f::RecordSize(type);
    }

    // 1. The blocks the record refers to, in the schema's property order (so that the
    //    layout does not depend on the order the source lists them in).
    std::vector<Pending> pending;
    for (const Property& property : record.properties) {
      if (FindProperty(spec, record, property.name) == nullptr)
        return Fail(property.line,
                    "'" + record.keyword + "' has no property '" + property.name + "'");
      // Addresses are compared so that a property is not matched with itself. A repeated name has
      // to stop here, since the loop below would otherwise write a block for both and let the
      // later value overwrite the earlier one.
      for (const Property& other : record.properties)
        if (&other != &property && other.name == property.name)
          return Fail(other.line, "'" + property.name + "' given twice");
    }
    std::vector<const PropertySpec*> order;
    if (spec != nullptr) {
      for (const PropertySpec& p : spec->properties) order.push_back(&p);
    } else {
      order = {FindProperty(nullptr, record, "attr"), FindProperty(nullptr, record, "field")};
    }
    for (const PropertySpec* prop : order) {
      for (const Property& property : record.properties) {
        if (property.name != prop->name) continue;
        Pending p{prop, &property};
        if (!WriteBlock(p)) return false;
        pending.push_back(p);
      }
    }

    // 2. The record itself.
    at = writer_.Reserve(size);
    writer_.Put8(at + f::kType, type);
    // Defaults for this type and for detail bands must go in before the Store loop, so that values
    // from the source replace them.
    if (type == f::kWindow) {
      // A window's position and size not written in the source are not given.
      for (size_t word : {f::window::kX, f::window::kY, f::window::kWidth, f::window::kHeight})
        writer_.Put32(at + static_cast<uint32_t>(word), f::kNotGiven);
    }
    // Words 2 and 3 of `reserve` default to -1, while words 0 and 1 keep their zeros. The printer
    // omits `reserve` for exactly 0 0 -1 -1, so the two places must agree.
    if (type == f::kDetailBand) {
      writer_.Put32(at + f::band::kDetailReserved + 8, -1);
      writer_.Put32(at + f::band::kDetailReserved + 12, -1);
    }
    for (const Pending& p : pending)
      if (!Store(at, p)) return false;

    // 3. Nested records, grouped by the slot their type chains into.
    if (!record.children.empty()) {
      if (spec == nullptr || spec->children.empty())
        return Fail(record.line, "'" + record.keyword + "' takes no nested records");
      // Pairs a slot's offset within the record with the children that go there, in source order.
      // The children are copied with their subtrees, which leaves the source module untouched.
      std::vector<std::pair<size_t, std::vector<SourceRecord>>> slots;
      for (const SourceRecord& child : record.children) {
        uint8_t child_type = child.keyword == "raw" ? static_cast<uint8_t>(child.raw_type) : 0;
        if (child.keyword != "raw") {
          const RecordSpec* child_spec = FindSpecByKeyword(child.keyword);
          if (child_spec == nullptr)
            return Fail(child.line, "unknown record '" + child.keyword + "'");
          child_type = child_spec->type;
        }
        size_t slot = 0;
        // An exact type match wins and ends the search; a slot with child_type 0 takes what is
        // left. In a window, `menubar` gets its own slot while `button` falls to the control slot.
        // A result of 0 means no match, so a chain head cannot sit at record offset 0.
        for (const ChildSlot& s : spec->children)
          if (s.child_type == child_type || (slot == 0 && s.child_type == 0)) {
            slot = s.offset;
            if (s.child_type == child_type) break;
          }
        if (slot == 0) return Fail(child.line, "'" + child.keyword + "' cannot be nested here");
        auto it = slots.begin();
        while (it != slots.end() && it->first != slot) ++it;
        if (it == slots.end()) {
          slots.push_back({slot, {}});
          it = slots.end() - 1;
        }
        it->second.push_back(child);
      }
      // Chains are written in the schema's slot order (menu bar, tool bar, controls).
      std::vector<std::pair<size_t, std::vector<SourceRecord>>> ordered;
      for (const ChildSlot& s : spec->children)
        for (auto& entry : slots)
          if (entry.first == s.offset) ordered.push_back(std::move(entry));
      slots = std::move(ordered);
      for (auto& [slot, children] : slots) {
        if (spec->type == f::kWindow && slot != f::window::kFirstControl && children.size() > 1)
          return Fail(record.line, "a window has one menu bar and one tool bar");
        if (!WriteChain(children, at + static_cast<uint32_t>(slot), spec)) return false;
      }
    }
    return true;
  }

  // Gives null for an unknown name. The results point to static storage, so Pending may keep them.
  // `spec` may be null only for a raw record, which is answered before `spec` is used.
  static const PropertySpec* FindProperty(const RecordSpec* spec, const SourceRecord& record,
                                          const std::string& name) {
    static const PropertySpec kAttr{"attr", Kind::kInt, f::kAttributes};
    static const PropertySpec kField{"field", Kind::kInt, f::kField};
    if (record.keyword == "raw") {
      if (name == "attr") return &kAttr;
      if (name == "field") return &kField;
      return nullptr;
    }
    for (const PropertySpec& p : spec->properties)
      if (name == p.name) return &p;
    return nullptr;
  }

  // Number of plain values each kind takes.
  static int Arity(Kind kind) {
    // An image takes one or three values and a chain takes a varying number, so their -1 makes
    // WriteBlock skip the count check.
    switch (kind) {
      case Kind::kInt:
      case Kind::kByte:
      case Kind::kString:
      case Kind::kReal: return 1;
      case Kind::kPair:
      case Kind::kPen:
      case Kind::kUse:
      case Kind::kReal2: return 2;
      case Kind::kWords3: return 3;
      case Kind::kRect:
      case Kind::kWords4:
      case Kind::kFont: return 4;
      case Kind::kImage:
      case Kind::kChain: return -1;  // checked by the writer
    }
    return 0;
  }

  // `dash` is the value '-' stands for. The caller passes it because it differs by field: 0 for
  // font points, -1 for font colour, kNotGiven for coordinates.
  bool Number(const Property& property, size_t i, int64_t& value, int64_t dash) {
    const Token& t = property.values[i];
    if (t.kind == Token::kDash) {
      value = dash;
      return true;
    }
    if (t.kind != Token::kNumber || t.is_real)
      return Fail(property.line, "'" + property.name + "' needs whole numbers");
    value = t.integer;
    return true;
  }

  bool WriteBlock(Pending& p) {
    const Property& prop = *p.property;
    // Checking the count first lets the fixed-size cases below, and Store later, index the values
    // without testing the size again.
    int arity = Arity(p.spec->kind);
    if (arity >= 0 && static_cast<int>(prop.values.size()) != arity)
      return Fail(prop.line, "'" + prop.name + "' takes " + std::to_string(arity) + " value(s)");
    switch (p.spec->kind) {
      case Kind::kString:
        if (prop.values[0].kind != Token::kString)
          return Fail(prop.line, "'" + prop.name + "' needs a string");
        p.block = writer_.String(prop.values[0].text);
        return true;
      case Kind::kImage: return WriteImage(p);
      case Kind::kUse: return WriteUse(p);
      case Kind::kFont: {
        uint32_t face = 0;
        if (prop.values[0].kind == Token::kString) face = writer_.String(prop.values[0].text);
        else if (prop.values[0].kind != Token::kDash)
          return Fail(prop.line, "font face must be a string or '-'");
        int64_t points = 0, colour = 0, weight = 0;
        if (!Number(prop, 1, points, 0) || !Number(prop, 2, colour, -1) ||
            !Number(prop, 3, weight, -1))
          return false;
        p.block = writer_.Reserve(f::font::kSize);
        writer_.Put32(p.block + f::font::kFace, face);
        writer_.Put32(p.block + f::font::kPoints, points);
        writer_.Put32(p.block + f::font::kColour, colour);
        writer_.Put32(p.block + f::font::kWeight, weight);
        return true;
      }
      case Kind::kPen: {
        int64_t line = 0, fill = 0;
        if (!Number(prop, 0, line, -1) || !Number(prop, 1, fill, -1)) return false;
        p.block = writer_.Reserve(f::pen::kSize);
        writer_.Put32(p.block + f::pen::kLine, line);
        writer_.Put32(p.block + f::pen::kFill, fill);
        return true;
      }
      case Kind::kChain: {
        if (prop.values.size() < 2 || prop.values.front().kind != Token::kListOpen ||
            prop.values.back().kind != Token::kListClose)
          return Fail(prop.line, "'" + prop.name + "' needs a list [ ... ]");
        // The brackets count as values: `[ 10 20 ]` arrives as four tokens, so `count` is 2 and
        // element i is at index i + 1.
        size_t count = prop.values.size() - 2;
        if (count == 0) return true;  // an empty chain is an absent one
        p.block = writer_.Reserve(count * f::chain::kSize);
        for (size_t i = 0; i < count; ++i) {
          int64_t value;
          if (!Number(prop, i + 1, value, f::kNotGiven)) return false;
          uint32_t entry = p.block + static_cast<uint32_t>(i * f::chain::kSize);
          writer_.Put32(entry + f::chain::kValue, value);
          // Entries lie back to back, so the next one is kSize further on. The last link keeps its
          // zero and ends the chain.
          if (i + 1 < count) writer_.Put32(entry + f::chain::kNextEntry, entry + f::chain::kSize);
        }
        return true;
      }
      default: return true;  // stored in the record itself
    }
  }

  bool WriteImage(Pending& p) {
    const Property& prop = *p.property;
    if (prop.values.size() == 1 && prop.values[0].kind == Token::kString) {
      if (prop.values[0].text.empty()) return Fail(prop.line, "empty image name");
      p.block = writer_.String(prop.values[0].text);
      return true;
    }
    if (prop.values.size() == 3 && prop.values[0].kind == Token::kWord &&
        prop.values[0].text == "builtin") {
      int64_t kind = 0, number = 0;
      if (!Number(prop, 1, kind, 0) || !Number(prop, 2, number, 0)) return false;
      // The kind and both bytes of the number become characters of a NUL-terminated name, so none
      // of them may be zero. 0x0203 is stored as 03 02, while 0x0200 is refused for its low byte.
      if (kind < 1 || kind > 255 || number < 0x101 || number > 0xffff || (number & 0xff) == 0 ||
          (number >> 8) == 0)
        return Fail(prop.line, "bad built-in image number");
      std::string name;
      name += static_cast<char>(f::kBuiltinMarker);
      name += static_cast<char>(kind);
      name += static_cast<char>(number & 0xff);
      name += static_cast<char>(number >> 8);
      p.block = writer_.String(name);
      return true;
    }
    return Fail(prop.line, "'" + prop.name + "' needs \"FILE\" or builtin KIND NUMBER");
  }

  bool WriteUse(Pending& p) {
    const Property& prop = *p.property;
    static const std::pair<const char*, uint8_t> kNames[] = {
        {"byte", f::kUseByte},      {"long", f::kUseLong},       {"string", f::kUseString},
        {"memo", f::kUseMemo},      {"choices", f::kUseChoices}, {"queue", f::kUseQueue},
        {"refused", f::kUseRefused}};
    // Stays -1 for an unknown word, a string or a real, and the range check below then reports it.
    // Plain numbers are accepted because the printer writes types without a name in hex.
    int64_t type = -1;
    const Token& t = prop.values[0];
    if (t.kind == Token::kWord) {
      for (const auto& [name, code] : kNames)
        if (t.text == name) type = code;
    } else if (t.kind == Token::kNumber && !t.is_real) {
      type = t.integer;
    }
    if (type < 0 || type > 255) return Fail(prop.line, "bad use descriptor type");
    int64_t size;
    if (!Number(prop, 1, size, 0)) return false;
    p.block = writer_.Reserve(f::use::kSize);
    writer_.Put8(p.block + f::use::kType, static_cast<uint8_t>(type));
    writer_.Put32(p.block + f::use::kSizeField, size);
    return true;
  }

  // Fills in the reserved record. Kinds that have a block reach the default case, which stores the
  // block's offset.
  bool Store(uint32_t at, const Pending& p) {
    const Property& prop = *p.property;
    uint32_t where = at + static_cast<uint32_t>(p.spec->offset);
    switch (p.spec->kind) {
      case Kind::kInt: {
        int64_t v = 0;
        if (!Number(prop, 0, v, f::kNotGiven)) return false;
        writer_.Put32(where, v);
        return true;
      }
      case Kind::kByte: {
        int64_t v = 0;
        if (!Number(prop, 0, v, 0)) return false;
        if (v < 0 || v > 255) return Fail(prop.line, "'" + prop.name + "' is one byte");
        writer_.Put8(where, static_cast<uint8_t>(v));
        return true;
      }
      case Kind::kWords3:
        for (size_t i = 0; i < 3; ++i) {
          int64_t v = 0;
          if (!Number(prop, i, v, 0)) return false;
          if (v < -32768 || v > 32767) return Fail(prop.line, "16-bit value out of range");
          writer_.Put16(where + static_cast<uint32_t>(2 * i), static_cast<int16_t>(v));
        }
        return true;
      case Kind::kPair:
      case Kind::kRect:
      case Kind::kWords4:
        // Values lie 4 bytes apart: `rect 5 6 70 12` puts 70 at `where` + 8. A '-' is stored as
        // kNotGiven, which the printer's Int turns back into '-'.
        for (size_t i = 0; i < prop.values.size(); ++i) {
          int64_t v = 0;
          if (!Number(prop, i, v, f::kNotGiven)) return false;
          writer_.Put32(where + static_cast<uint32_t>(4 * i), v);
        }
        return true;
      case Kind::kReal:
      case Kind::kReal2:
        // is_real is not tested, so whole numbers are accepted here, but '-' is refused.
        for (size_t i = 0; i < prop.values.size(); ++i) {
          if (prop.values[i].kind != Token::kNumber) return Fail(prop.line, "expected a number");
          writer_.PutReal(where + static_cast<uint32_t>(8 * i), prop.values[i].real);
        }
        return true;
      default: writer_.Put32(where, p.block); return true;
    }
  }

  Writer writer_;
  std::string error_;
};

}  // namespace

bool EncodeModule(const SourceModule& module, std::vector<uint8_t>& out, std::string& error) {
  Encoder encoder;
  return encoder.Encode(module, out, error);
}

// `name` is set once parsing succeeds, even if encoding then fails. On failure `out` keeps its old
// contents.
bool CompileModule(const std::string& text, std::string& name, std::vector<uint8_t>& out,
                   std::string& error) {
  SourceModule module;
  if (!ParseModule(text, module, error)) return false;
  name = module.name;
  return EncodeModule(module, out, error);
}

}  // namespace cantaro::rsc
