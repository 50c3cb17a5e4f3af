/*
 * Turns the bytes of a window definition into nested Record structs. A resource is split at its
 * first zero byte into a source reference and a body; the body is copied behind some leading
 * bytes, and stored offsets then index that buffer directly. Decoder follows the chain of
 * top-level records, reads their members through Reader and descends into child chains the same
 * way. Reader's number readers check nothing, so a size check has to come before them. The first
 * failure ends the decode and comes back as a DecodeStatus with a text.
 */
#include "window/definitions/definition_decoder.h"

#include <cstring>
#include <set>

namespace cantaro::window {
namespace {

namespace f = format;

// Reads little-endian values from a buffer it does not own, so the buffer must outlive the reader.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> buffer) : buffer_(buffer) {}

  // Adds in 64 bits, so a large stored offset cannot wrap round: 0xFFFFFFFC + 8 is 0x100000004,
  // not 4.
  bool Fits(uint64_t offset, uint64_t size) const { return offset + size <= buffer_.size(); }

  uint8_t U8(uint32_t at) const { return buffer_[at]; }
  int16_t I16(uint32_t at) const {
    // The cast restores the sign: the bytes 0xFE 0xFF form 0xFFFE, which is -2.
    return static_cast<int16_t>(buffer_[at] | (buffer_[at + 1] << 8));
  }
  uint32_t U32(uint32_t at) const {
    return static_cast<uint32_t>(buffer_[at]) | (static_cast<uint32_t>(buffer_[at + 1]) << 8) |
           (static_cast<uint32_t>(buffer_[at + 2]) << 16) |
           (static_cast<uint32_t>(buffer_[at + 3]) << 24);
  }
  int32_t I32(uint32_t at) const { return static_cast<int32_t>(U32(at)); }
  double Real(uint32_t at) const {
    uint64_t bits = 0;
    // Runs from the last byte to the first so that byte 0 ends up lowest; memcpy then takes the
    // bits over as a double without any demand on the alignment of the stored value.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | buffer_[at + i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // The string at a stored offset; false when it does not end inside the buffer.
  bool String(uint32_t offset, std::string& out) const {
    // Offset 0 fails here, so callers test for it first to tell an absent string from a bad one.
    if (offset == 0 || offset >= buffer_.size()) return false;
    const uint8_t* begin = buffer_.data() + offset;
    const void* nul = std::memchr(begin, 0, buffer_.size() - offset);
    if (nul == nullptr) return false;
    out.assign(reinterpret_cast<const char*>(begin), static_cast<const uint8_t*>(nul) - begin);
    return true;
  }

 private:
  std::span<const uint8_t> buffer_;
};

// The longest result, 0x with eight digits and the final zero, takes 11 of the 16 characters.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// Chain calls One for each record, One picks the reader for the type, and a reader with nested
// records calls Children, which runs Chain one level deeper. at_ and depth_ describe the record
// being read and are overwritten by nested ones, so code that goes on after a nested decode must
// restore them or keep copies.
class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> buffer) : in_(buffer) {}

  DecodeStatus Chain(uint32_t first, std::vector<Record>& out, int depth) {
    for (uint32_t at = first; at != 0;) {
      // Bounds the recursion, and with it the stack. The test is made per record, so an empty
      // chain passes at any depth.
      if (depth > kMaxDepth) return Error("records nested too deeply at " + Hex(at));
      // The set is shared by all chains of this decoder, so a record reached from two chains fails
      // just like a true loop.
      if (!seen_.insert(at).second) return Error("record chain loops at " + Hex(at));
      Record record;
      DecodeStatus status = One(at, record, depth);
      if (!status.ok()) return status;
      // Records decoded before a failure stay in the list; the failing one is not added.
      out.push_back(std::move(record));
      // The link is followed for undefined types too, so the siblings behind such a record are
      // still decoded.
      at = in_.U32(at + f::kNext);
    }
    return {};
  }

  DecodeStatus One(uint32_t at, Record& r, int depth) {
    // The four bytes at kFirstRecordAt hold the offset of the first record, so no record may begin
    // before their end. The header must fit before even the type is read.
    if (at < f::kFirstRecordAt + 4 || !in_.Fits(at, f::kHeaderSize))
      return Error("record offset " + Hex(at) + " outside the definition");
    r.type = in_.U8(at + f::kType);
    r.offset = at;
    size_t size = f::RecordSize(r.type);
    // The whole record is checked once here; RectAt and the reads of fixed members rely on it and
    // make no check of their own.
    if (size != 0 && !in_.Fits(at, size))
      return Error("record at " + Hex(at) + " runs past the end of the definition");
    r.attributes = in_.U32(at + f::kAttributes);
    if (size == 0) {  // a type this format does not define: header only, skipped by the engine
      r.field = in_.I32(at + f::kField);
      return {};
    }
    // The helpers below take their positions relative to at_, so it must be set before any reader
    // runs.
    at_ = at;
    depth_ = depth;
    switch (r.type) {
      case f::kWindow: return Window(r);
      case f::kReport: return Report(r);
      case f::kPageHeader:
      case f::kPageFooter:
      case f::kBreakBand:
      case f::kFormBand:
      case f::kDetailBand: return Band(r);
      case f::kMenuBar: return Children(at + f::menubar::kFirstMenu, r.children, depth);
      default: return Control(r, depth);
    }
  }

 private:
  DecodeStatus Error(const std::string& text) { return DecodeStatus{text}; }

  // Offset 0 succeeds and leaves the member unset, which keeps an absent string apart from an
  // empty one; false means a stored offset that leads to no terminated string. Image, Use, Font
  // and Pen treat 0 the same way.
  bool Str(size_t where, std::optional<std::string>& out) {
    uint32_t offset = in_.U32(at_ + static_cast<uint32_t>(where));
    if (offset == 0) return true;
    std::string s;
    if (!in_.String(offset, s)) return false;
    out = std::move(s);
    return true;
  }
  bool Image(size_t where, std::optional<ImageName>& out) {
    std::optional<std::string> s;
    if (!Str(where, s)) return false;
    if (!s) return true;
    ImageName name;
    if (!s->empty() && static_cast<uint8_t>((*s)[0]) == f::kBuiltinMarker) {
      // A built-in name needs the marker, a kind byte and two number bytes.
      if (s->size() < 4) return false;
      name.builtin = true;
      name.kind = static_cast<uint8_t>((*s)[1]);
      // The low byte comes first: 0x05 0x7F gives 0x7F05. The inner casts keep a byte of 0x80 or
      // more from being sign-extended where char is signed.
      name.number = static_cast<uint16_t>(static_cast<uint8_t>((*s)[2]) |
                                          (static_cast<uint8_t>((*s)[3]) << 8));
    } else {
      name.file = *s;
    }
    out = std::move(name);
    return true;
  }
  bool Use(size_t where, std::optional<UseDescriptor>& out) {
    uint32_t offset = in_.U32(at_ + static_cast<uint32_t>(where));
    if (offset == 0) return true;
    if (!in_.Fits(offset, f::use::kSize)) return false;
    out = UseDescriptor{in_.U8(offset + f::use::kType), in_.U32(offset + f::use::kSizeField)};
    return true;
  }
  bool Font(size_t where, std::optional<FontRecord>& out) {
    uint32_t offset = in_.U32(at_ + static_cast<uint32_t>(where));
    if (offset == 0) return true;
    if (!in_.Fits(offset, f::font::kSize)) return false;
    FontRecord font;
    uint32_t face = in_.U32(offset + f::font::kFace);
    // Without a face only that part stays open; the other three are copied as stored.
    if (face != 0) {
      std::string s;
      if (!in_.String(face, s)) return false;
      font.face = std::move(s);
    }
    font.points = in_.I32(offset + f::font::kPoints);
    font.colour = in_.I32(offset + f::font::kColour);
    font.weight = in_.I32(offset + f::font::kWeight);
    out = std::move(font);
    return true;
  }
  bool Pen(size_t where, std::optional<PenRecord>& out) {
    uint32_t offset = in_.U32(at_ + static_cast<uint32_t>(where));
    if (offset == 0) return true;
    if (!in_.Fits(offset, f::pen::kSize)) return false;
    out = PenRecord{in_.I32(offset + f::pen::kLine), in_.I32(offset + f::pen::kFill)};
    return true;
  }
  bool ChainValues(size_t where, std::vector<int32_t>& out) {
    // This set is separate from seen_, so only a loop within this one chain fails, and two records
    // may share entries.
    std::set<uint32_t> seen;
    for (uint32_t e = in_.U32(at_ + static_cast<uint32_t>(where)); e != 0;
         e = in_.U32(e + f::chain::kNextEntry)) {
      if (!in_.Fits(e, f::chain::kSize) || !seen.insert(e).second) return false;
      out.push_back(in_.I32(e + f::chain::kValue));
    }
    return true;
  }
  // Reads four 32-bit values in a row; kNotGiven passes through unchanged.
  Rect RectAt(size_t where) const {
    uint32_t a = at_ + static_cast<uint32_t>(where);
    return Rect{in_.I32(a), in_.I32(a + 4), in_.I32(a + 8), in_.I32(a + 12)};
  }
  // The slot is the position of the link to the first child, not the child's own offset; a link of
  // 0 gives an empty list. at_ is put back for the caller, but depth_ is not.
  DecodeStatus Children(uint32_t slot, std::vector<Record>& out, int depth) {
    uint32_t saved = at_;
    DecodeStatus status = Chain(in_.U32(slot), out, depth + 1);
    at_ = saved;
    return status;
  }
  DecodeStatus Bad(const Record& r, const char* what) {
    return Error(std::string("bad ") + what + " in record at " + Hex(r.offset));
  }

  DecodeStatus Window(Record& r) {
    namespace w = f::window;
    r.rect = RectAt(w::kX);
    if (!Str(w::kLabel, r.label)) return Bad(r, "label");
    if (!Font(w::kFont, r.font)) return Bad(r, "font");
    if (!Str(w::kTitle, r.text)) return Bad(r, "title");
    if (!Image(w::kIcon, r.image)) return Bad(r, "icon");
    if (!Str(w::kHelp, r.help)) return Bad(r, "help keyword");
    if (!Image(w::kCursor, r.cursor)) return Bad(r, "cursor");
    if (!ChainValues(w::kStatusBar, r.chain)) return Bad(r, "status bar");
    r.frame = in_.U32(at_ + w::kFrame);
    r.timer = in_.I32(at_ + w::kTimer);
    // Copies are needed because the nested One calls below overwrite at_ and depth_.
    uint32_t at = at_;
    int depth = depth_;
    for (auto [slot, list] :
         {std::pair{w::kMenuBar, &r.menubar}, std::pair{w::kToolBar, &r.toolbar}}) {
      uint32_t first = in_.U32(at + static_cast<uint32_t>(slot));
      if (first == 0) continue;
      Record one;
      // Each slot yields one record, whose link to a next one is not followed. Since Chain is
      // bypassed, the offset has to be entered in seen_ here.
      if (!seen_.insert(first).second) return Error("record chain loops at " + Hex(first));
      DecodeStatus status = One(first, one, depth + 1);
      if (!status.ok()) return status;
      list->push_back(std::move(one));
      at_ = at;
    }
    return Children(at + w::kFirstControl, r.children, depth);
  }

  DecodeStatus Report(Record& r) {
    namespace p = f::report;
    r.rect = RectAt(p::kX);
    if (!Str(p::kLabel, r.label)) return Bad(r, "label");
    if (!Font(p::kFont, r.font)) return Bad(r, "font");
    if (!Str(p::kTitle, r.text)) return Bad(r, "title");
    return Children(at_ + p::kFirstBand, r.children, depth_);
  }

  DecodeStatus Band(Record& r) {
    namespace b = f::band;
    r.field = in_.I32(at_ + f::kField);
    if (!Font(b::kFont, r.font)) return Bad(r, "font");
    r.rect = RectAt(b::kX);
    // Other bands keep the defaults of these members.
    if (r.type == f::kDetailBand) {
      r.with_prior = in_.I32(at_ + b::kWithPrior);
      r.with_next = in_.I32(at_ + b::kWithNext);
      r.page_before = in_.I32(at_ + b::kPageBefore);
      r.page_after = in_.I32(at_ + b::kPageAfter);
      for (int i = 0; i < 4; ++i) r.reserve[i] = in_.I32(at_ + b::kDetailReserved + 4 * i);
    }
    return Children(at_ + b::kFirstControl, r.children, depth_);
  }

  // Reads the members the type stores, then its children if it has any. The first bad offset stops
  // the && chain, and all such failures share one message.
  DecodeStatus Control(Record& r, int depth) {
    r.field = in_.I32(at_ + f::kField);
    bool ok = true;
    // Stays 0 for a type without children.
    size_t child_slot = 0;
    switch (r.type) {
      case f::kTextString:
        r.rect = RectAt(f::kRectAt);
        ok = Use(f::text_string::kUse, r.use) && Str(f::text_string::kText, r.text) &&
             Font(f::text_string::kFont, r.font);
        break;
      case f::kVariableString:
        // Types with their use descriptor at kUseAt have their rectangle at kBoundRectAt, except
        // the list, which has a place of its own.
        r.rect = RectAt(f::kBoundRectAt);
        r.computed = in_.U8(at_ + f::variable_string::kComputed);
        ok = Use(f::kUseAt, r.use) && Str(f::variable_string::kPicture, r.picture) &&
             Font(f::variable_string::kFont, r.font) &&
             Use(f::variable_string::kReadUse, r.reads) &&
             ChainValues(f::variable_string::kBands, r.chain);
        break;
      case f::kPrompt:
        r.rect = RectAt(f::kRectAt);
        ok = Str(f::prompt::kText, r.text);
        break;
      case f::kEntry:
        r.rect = RectAt(f::kBoundRectAt);
        ok = Use(f::kUseAt, r.use) && Str(f::entry::kPicture, r.picture);
        break;
      case f::kText:
        r.rect = RectAt(f::kBoundRectAt);
        ok = Use(f::kUseAt, r.use);
        break;
      case f::kButton:
        r.rect = RectAt(f::kRectAt);
        r.action = in_.I32(at_ + f::button::kAction);
        r.flags = in_.U8(at_ + f::button::kFlags);
        ok = Str(f::button::kMessage, r.message) && Str(f::button::kTooltip, r.tooltip) &&
             Str(f::button::kText, r.text) && Image(f::button::kIcon, r.image);
        break;
      case f::kImage:
        r.rect = RectAt(f::kRectAt);
        ok = Image(f::image::kName, r.image);
        break;
      case f::kPanel:
        r.rect = RectAt(f::kRectAt);
        // Three 16-bit values stand in a row, hence the step of two bytes.
        for (int i = 0; i < 3; ++i) r.bevel[i] = in_.I16(at_ + f::panel::kOuterBevel + 2 * i);
        break;
      case f::kLine:
      case f::kBox:
        r.rect = RectAt(f::kRectAt);
        ok = Pen(f::shape::kPen, r.pen);
        break;
      case f::kGroup:
        r.rect = RectAt(f::kRectAt);
        ok = Str(f::group::kCaption, r.caption);
        child_slot = f::group::kFirstChild;
        break;
      case f::kOption:
        r.rect = RectAt(f::kBoundRectAt);
        ok = Use(f::kUseAt, r.use) && Str(f::option::kCaption, r.caption);
        child_slot = f::option::kFirstRadio;
        break;
      case f::kRadio:
        r.rect = RectAt(f::kRectAt);
        ok = Str(f::radio::kText, r.text) && Str(f::radio::kValue, r.value);
        break;
      case f::kSpin:
        r.rect = RectAt(f::kBoundRectAt);
        r.low = in_.Real(at_ + f::spin::kLow);
        r.high = in_.Real(at_ + f::spin::kHigh);
        r.step = in_.Real(at_ + f::spin::kStep);
        ok = Use(f::kUseAt, r.use) && Str(f::spin::kMessage, r.message) &&
             Str(f::spin::kPicture, r.picture);
        break;
      case f::kList:
        r.rect = RectAt(f::list::kRect);
        r.drop = in_.U8(at_ + f::list::kDrop);
        r.colour = in_.I32(at_ + f::list::kColour);
        ok = Use(f::kUseAt, r.use) && Str(f::list::kFormat, r.format) &&
             Str(f::list::kMessage, r.message) && Use(f::list::kSource, r.source);
        break;
      case f::kProgress:
        r.rect = RectAt(f::kBoundRectAt);
        r.low = in_.Real(at_ + f::progress::kLow);
        r.high = in_.Real(at_ + f::progress::kHigh);
        ok = Use(f::kUseAt, r.use);
        break;
      case f::kSheet:
        r.rect = RectAt(f::kBoundRectAt);
        ok = Use(f::kUseAt, r.use);
        child_slot = f::sheet::kFirstTab;
        break;
      case f::kTab:
        // No rectangle is read for a tab, so its coordinates stay kNotGiven.
        ok = Str(f::tab::kText, r.text);
        child_slot = f::tab::kFirstChild;
        break;
      case f::kMenu:
        r.action = in_.I32(at_ + f::menu::kAction);
        ok = Str(f::menu::kText, r.text) && Str(f::menu::kMessage, r.message);
        child_slot = f::menu::kFirstItem;
        break;
      case f::kItem:
        // An item is read through the menu's offsets, but it gets no child slot.
        r.action = in_.I32(at_ + f::menu::kAction);
        ok = Use(f::menu::kUse, r.use) && Str(f::menu::kText, r.text) &&
             Str(f::menu::kMessage, r.message);
        break;
      case f::kToolBar:
        // Only the size is read; x and y stay kNotGiven.
        r.rect.width = in_.I32(at_ + f::toolbar::kWidth);
        r.rect.height = in_.I32(at_ + f::toolbar::kHeight);
        child_slot = f::toolbar::kFirstControl;
        break;
      default: break;  // a defined type in a control position: nothing further to read
    }
    if (!ok) return Bad(r, "string, descriptor or font offset");
    if (child_slot == 0) return {};
    return Children(at_ + static_cast<uint32_t>(child_slot), r.children, depth);
  }

  Reader in_;
  uint32_t at_ = 0;
  int depth_ = 0;
  std::set<uint32_t> seen_;
};

}  // namespace

// Byte n of the body lands at n + kLeadingBytes, the position that stored offsets count from.
std::vector<uint8_t> MakeBodyBuffer(std::span<const uint8_t> body) {
  std::vector<uint8_t> buffer(body.size() + f::kLeadingBytes, 0);
  // An empty span may hold a null pointer, which memcpy must not be given.
  if (!body.empty()) std::memcpy(buffer.data() + f::kLeadingBytes, body.data(), body.size());
  return buffer;
}

DecodeStatus SplitResource(std::span<const uint8_t> resource, std::string& reference,
                           std::vector<uint8_t>& buffer) {
  const void* nul = resource.empty() ? nullptr : std::memchr(resource.data(), 0, resource.size());
  if (nul == nullptr) return DecodeStatus{"the resource has no source reference"};
  size_t length = static_cast<const uint8_t*>(nul) - resource.data();
  reference.assign(reinterpret_cast<const char*>(resource.data()), length);
  // Skips the zero itself: with the zero at index 5, the reference has 5 characters and the body
  // starts at index 6.
  buffer = MakeBodyBuffer(resource.subspan(length + 1));
  return {};
}

// Decodes one record with its children and does not follow its link to the next. Each call has its
// own Decoder, so the same offset can be decoded again. On failure the output may be partly
// filled.
DecodeStatus DecodeRecord(std::span<const uint8_t> buffer, uint32_t offset, Record& out) {
  Decoder decoder(buffer);
  return decoder.One(offset, out, 0);
}

DecodeStatus DecodeBuffer(std::span<const uint8_t> buffer, Definition& out) {
  Reader in(buffer);
  // Covers the link read below. A link of 0 is valid and gives a definition without records.
  if (!in.Fits(f::kFirstRecordAt, 4)) return DecodeStatus{"the definition body is too short"};
  Decoder decoder(buffer);
  return decoder.Chain(in.U32(f::kFirstRecordAt), out.records, 0);
}

DecodeStatus DecodeResource(std::span<const uint8_t> resource, std::string& reference,
                            Definition& out) {
  std::vector<uint8_t> buffer;
  DecodeStatus status = SplitResource(resource, reference, buffer);
  if (!status.ok()) return status;
  // The reference is already set at this point, so the caller has it even when the body fails to
  // decode.
  return DecodeBuffer(buffer, out);
}

// Reads the label without decoding the record. The result is empty for an offset outside the
// buffer, a type other than window or report, and a label that is absent or unterminated.
std::string RecordLabel(std::span<const uint8_t> buffer, uint32_t offset) {
  Reader in(buffer);
  if (!in.Fits(offset, f::kHeaderSize)) return {};
  uint8_t type = in.U8(offset);
  size_t slot = type == f::kWindow ? f::window::kLabel : type == f::kReport ? f::report::kLabel : 0;
  // The full size depends on the type, so it can only be checked after the header check has
  // allowed the type to be read.
  if (slot == 0 || !in.Fits(offset, f::RecordSize(type))) return {};
  std::string label;
  if (!in.String(in.U32(offset + static_cast<uint32_t>(slot)), label)) return {};
  return label;
}

}  // namespace cantaro::window
