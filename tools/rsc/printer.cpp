/*
 * Turns a decoded definition back into source text by walking its records depth first. For each
 * record, Print looks up the schema entry by type, and that entry supplies the keyword and the
 * order of the property lines. Property then maps a property name to the matching field of the
 * record and prints it only when it differs from what the encoder would store by default. The
 * small formatting functions mirror the value forms the encoder accepts, so a change to a default
 * or a form has to be made on both sides.
 */
#include "tools/rsc/printer.h"

#include <cstdio>
#include <sstream>

#include "tools/rsc/schema.h"

namespace cantaro::rsc {
namespace {

namespace f = cantaro::window::format;
using window::Record;

// Looping over unsigned char lets bytes from 0x80 up pass through unchanged. As signed values they
// would be negative and fall into the escape branch for control characters.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      // The longest result is four characters and a NUL, since c is below 0x80 here and gives two
      // digits: a tab becomes \x09.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Reverses Encoder::Number for fields where '-' means kNotGiven. Fields with another dash value,
// such as those of a font, need their own test.
std::string Int(int64_t v) { return v == f::kNotGiven ? "-" : std::to_string(v); }

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// 17 significant digits are enough to read the same double back; fewer may not be. The price is
// that 0.1 prints as 0.10000000000000001.
std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A type without a name is printed in hex, which WriteUse takes as a plain number.
std::string Use(const window::UseDescriptor& use) {
  const char* name = nullptr;
  switch (use.type) {
    case f::kUseByte: name = "byte"; break;
    case f::kUseLong: name = "long"; break;
    case f::kUseString: name = "string"; break;
    case f::kUseMemo: name = "memo"; break;
    case f::kUseChoices: name = "choices"; break;
    case f::kUseQueue: name = "queue"; break;
    case f::kUseRefused: name = "refused"; break;
    default: break;
  }
  return (name ? std::string(name) : Hex(use.type)) + " " + std::to_string(use.size);
}

std::string Image(const window::ImageName& image) {
  if (!image.builtin) return Quote(image.file);
  return "builtin " + std::to_string(image.kind) + " " + Hex(image.number);
}

// The values shown as '-' are the ones the encoder stores for '-': face offset 0, points 0, colour
// -1 and weight -1. A colour of 0 is therefore printed as 0.
std::string Font(const window::FontRecord& font) {
  return (font.face ? Quote(*font.face) : std::string("-")) + " " +
         (font.points == 0 ? std::string("-") : std::to_string(font.points)) + " " +
         (font.colour == -1 ? std::string("-") : std::to_string(font.colour)) + " " +
         (font.weight == -1 ? std::string("-") : std::to_string(font.weight));
}

std::string Chain(const std::vector<int32_t>& values) {
  std::string out = "[";
  for (int32_t v : values) out += " " + Int(v);
  return out + " ]";
}

// Prints one module per object, since out_ collects text and is not cleared.
class Printer {
 public:
  std::string Run(const std::string& name, const std::string& reference,
                  const window::Definition& definition) {
    out_ << "resource " << name << " " << Quote(reference) << "\n";
    for (const Record& r : definition.records) {
      out_ << "\n";
      Print(r, 0);
    }
    return out_.str();
  }

 private:
  // Properties sit one level inside their record, so depth 0 indents by two spaces and depth 1 by
  // four.
  void Line(int depth, const std::string& text) {
    out_ << std::string(2 * depth + 2, ' ') << text << "\n";
  }

  void Print(const Record& r, int depth) {
    const RecordSpec* spec = FindSpecByType(r.type);
    std::string indent(2 * depth, ' ');
    // A type the schema does not know can still be written in the `raw` form. Zero header words
    // are left out because the encoder's reserved bytes are zero already.
    if (spec == nullptr) {
      out_ << indent << "raw " << Hex(r.type) << " {";
      if (r.attributes) out_ << " attr " << Hex(r.attributes);
      if (r.field) out_ << " field " << r.field;
      out_ << " }\n";
      return;
    }
    out_ << indent << spec->keyword << " {\n";
    for (const PropertySpec& p : spec->properties) Property(r, p.name, depth);
    // Menu bar, tool bar, then controls is also the order of the window's slots in the schema, so
    // the text lists nested records in the order their chains are encoded.
    for (const Record& m : r.menubar) Print(m, depth + 1);
    for (const Record& t : r.toolbar) Print(t, depth + 1);
    for (const Record& c : r.children) Print(c, depth + 1);
    out_ << indent << "}\n";
  }

  // Tests for presence, not for content: an empty string is printed as "" because the encoder
  // gives it a block of its own, unlike an absent one.
  void Opt(int depth, const char* name, const std::optional<std::string>& s) {
    if (s) Line(depth, std::string(name) + " " + Quote(*s));
  }

  // A name without a branch here prints nothing and raises no error, so a property added to the
  // schema needs a branch as well. Names shared by several record types, such as `text`, read the
  // same field of Record.
  void Property(const Record& r, const std::string& name, int d) {
    const window::Rect& rc = r.rect;
    bool any_rect = rc.x || rc.y || rc.width || rc.height;
    if (name == "attr") {
      if (r.attributes) Line(d, "attr " + Hex(r.attributes));
    } else if (name == "field") {
      if (r.field) Line(d, "field " + Int(r.field));
    } else if (name == "at") {
      // A window's position is printed even when it is 0 0. Left out, it would be encoded as
      // kNotGiven rather than zero; other records default to zero and can omit it. The same holds
      // for `size`.
      if (r.type == f::kWindow || rc.x || rc.y) Line(d, "at " + Int(rc.x) + " " + Int(rc.y));
    } else if (name == "size") {
      if (r.type == f::kWindow || rc.width || rc.height)
        Line(d, "size " + Int(rc.width) + " " + Int(rc.height));
    } else if (name == "rect" || name == "area") {
      if (any_rect)
        Line(d,
             name + " " + Int(rc.x) + " " + Int(rc.y) + " " + Int(rc.width) + " " + Int(rc.height));
    } else if (name == "label") {
      Opt(d, "label", r.label);
    } else if (name == "title" || name == "text") {
      Opt(d, name.c_str(), r.text);
    } else if (name == "message") {
      Opt(d, "message", r.message);
    } else if (name == "tip") {
      Opt(d, "tip", r.tooltip);
    } else if (name == "picture") {
      Opt(d, "picture", r.picture);
    } else if (name == "format") {
      Opt(d, "format", r.format);
    } else if (name == "caption") {
      Opt(d, "caption", r.caption);
    } else if (name == "value") {
      Opt(d, "value", r.value);
    } else if (name == "help") {
      Opt(d, "help", r.help);
    } else if (name == "icon" || name == "name") {
      if (r.image) Line(d, name + " " + Image(*r.image));
    } else if (name == "cursor") {
      if (r.cursor) Line(d, "cursor " + Image(*r.cursor));
    } else if (name == "font") {
      if (r.font) Line(d, "font " + Font(*r.font));
    } else if (name == "pen") {
      if (r.pen) Line(d, "pen " + std::to_string(r.pen->line) + " " + std::to_string(r.pen->fill));
    } else if (name == "use") {
      if (r.use) Line(d, "use " + Use(*r.use));
    } else if (name == "source") {
      if (r.source) Line(d, "source " + Use(*r.source));
    } else if (name == "reads") {
      if (r.reads) Line(d, "reads " + Use(*r.reads));
    } else if (name == "status" || name == "bands") {
      if (!r.chain.empty()) Line(d, name + " " + Chain(r.chain));
    } else if (name == "frame") {
      if (r.frame) Line(d, "frame " + Hex(r.frame));
    } else if (name == "timer") {
      if (r.timer) Line(d, "timer " + Int(r.timer));
    } else if (name == "action") {
      // The cast makes a negative action print as its 32-bit pattern, -1 as 0xffffffff, which
      // Put32 stores as the same bytes.
      if (r.action) Line(d, "action " + Hex(static_cast<uint32_t>(r.action)));
    } else if (name == "flags") {
      if (r.flags) Line(d, "flags " + std::to_string(r.flags));
    } else if (name == "drop") {
      if (r.drop) Line(d, "drop " + std::to_string(r.drop));
    } else if (name == "colour") {
      if (r.colour) Line(d, "colour " + Int(r.colour));
    } else if (name == "computed") {
      if (r.computed) Line(d, "computed " + std::to_string(r.computed));
    } else if (name == "bevel") {
      if (r.bevel[0] || r.bevel[1] || r.bevel[2])
        Line(d, "bevel " + std::to_string(r.bevel[0]) + " " + std::to_string(r.bevel[1]) + " " +
                    std::to_string(r.bevel[2]));
    } else if (name == "range") {
      if (r.low != 0 || r.high != 0) Line(d, "range " + Real(r.low) + " " + Real(r.high));
    } else if (name == "step") {
      if (r.step != 0) Line(d, "step " + Real(r.step));
    } else if (name == "with_prior") {
      if (r.with_prior) Line(d, "with_prior " + Int(r.with_prior));
    } else if (name == "with_next") {
      if (r.with_next) Line(d, "with_next " + Int(r.with_next));
    } else if (name == "page_before") {
      if (r.page_before) Line(d, "page_before " + Int(r.page_before));
    } else if (name == "page_after") {
      if (r.page_after) Line(d, "page_after " + Int(r.page_after));
    } else if (name == "reserve") {
      // These four values are the encoder's defaults for a detail band. A single differing word
      // prints the whole set, because the property takes four values.
      if (r.reserve[0] != 0 || r.reserve[1] != 0 || r.reserve[2] != -1 || r.reserve[3] != -1)
        Line(d, "reserve " + Int(r.reserve[0]) + " " + Int(r.reserve[1]) + " " + Int(r.reserve[2]) +
                    " " + Int(r.reserve[3]));
    }
  }

  std::ostringstream out_;
};

}  // namespace

std::string PrintModule(const std::string& name, const std::string& reference,
                        const window::Definition& definition) {
  Printer printer;
  return printer.Run(name, reference, definition);
}

}  // namespace cantaro::rsc
