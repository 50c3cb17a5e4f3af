// Metafile recording, parsing and playing. The recorder measures text with the toolkit's
// fonts at the resolution it records for; the player only calls a DrawContext, so the
// same code plays a picture onto a page being recorded, a printer page or an image.
#include "platform/gui/metafile.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/gui/gui.h"
#include "platform/gui/qt_convert.h"

namespace cantaro::platform::gui {

namespace {

namespace fn {
// Function codes of the records. The recorder writes them and the player's One() switches on them,
// so both sides must use the same values, and a changed value would make existing files play
// wrongly.
constexpr std::uint16_t kEof = 0x0000;
constexpr std::uint16_t kSetBkColor = 0x0201;
constexpr std::uint16_t kSetBkMode = 0x0102;
constexpr std::uint16_t kSetTextAlign = 0x012E;
constexpr std::uint16_t kSetTextColor = 0x0209;
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kCreateFont = 0x02FB;
constexpr std::uint16_t kCreatePen = 0x02FA;
constexpr std::uint16_t kCreateBrush = 0x02FC;
constexpr std::uint16_t kSelectObject = 0x012D;
constexpr std::uint16_t kDeleteObject = 0x01F0;
constexpr std::uint16_t kMoveTo = 0x0214;
constexpr std::uint16_t kLineTo = 0x0213;
constexpr std::uint16_t kRectangle = 0x041B;
constexpr std::uint16_t kEllipse = 0x0418;
constexpr std::uint16_t kExtTextOut = 0x0A32;
constexpr std::uint16_t kSaveDc = 0x001E;
constexpr std::uint16_t kRestoreDc = 0x0127;
constexpr std::uint16_t kIntersectClip = 0x0416;
constexpr std::uint16_t kEscape = 0x0626;
}  // namespace fn

// Bit in the options word of a text record saying that a clip rectangle stands between the four
// fixed words and the text.
constexpr std::uint16_t kClipped = 0x0004;
constexpr std::uint16_t kTransparent = 1, kOpaque = 2;
// Size of the face name in a font record, terminating NUL included, so a recorded name keeps at
// most 31 bytes.
constexpr int kFaceBytes = 32;
// Bounds the object table that the player allocates from a count read out of the file header.
constexpr int kMaxSlots = 1024;
// Longest side of a rendered picture in pixels. A small file can claim a huge box, and the pixel
// buffer is allocated from that claim.
constexpr int kMaxSide = 16384;

// Record coordinates are signed 16-bit words. A value out of range is pinned to the nearest limit,
// so 40000 becomes 32767 where a plain cast would wrap it to -25536 on the far side of the page.
std::int16_t Clamp16(long long v) {
  return static_cast<std::int16_t>(std::clamp<long long>(
      v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}
// Packs red into the lowest byte: red 255, green 128, blue 0 gives 0x000080FF, which goes into a
// record as the words 0x80FF and 0x0000.
std::uint32_t ColorRef(Color c) {
  return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
         static_cast<std::uint32_t>(c.blue) << 16;
}
// Inverse of ColorRef, taking the two words in record order. The top byte of the high word is
// ignored.
Color FromColorRef(std::uint16_t low, std::uint16_t high) {
  return Color{static_cast<std::uint8_t>(low & 0xFF), static_cast<std::uint8_t>(low >> 8),
               static_cast<std::uint8_t>(high & 0xFF)};
}
std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }

std::uint16_t PenStyleCode(PenStyle s) {
  switch (s) {
    case PenStyle::kSolid: return 0;
    case PenStyle::kDash: return 1;
    case PenStyle::kDot: return 2;
    case PenStyle::kDashDot: return 3;
    case PenStyle::kNone: return 5;
  }
  return 0;
}
// Not an exact inverse of PenStyleCode: code 4, dash-dot-dot, has no style of its own and plays as
// dash-dot, and an unknown code plays as solid.
PenStyle PenStyleFrom(std::uint16_t code) {
  switch (code) {
    case 1: return PenStyle::kDash;
    case 2: return PenStyle::kDot;
    case 3:
    case 4: return PenStyle::kDashDot;
    case 5: return PenStyle::kNone;
    default: return PenStyle::kSolid;
  }
}

// Bytes of text packed into words, low byte first, padded with a NUL to a whole word.
void AppendBytes(std::vector<std::uint16_t>& words, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    // The cast to an unsigned byte comes first because a plain char may be signed: a byte of 0x80
    // or more would otherwise extend its sign into the high half of the word. "abc" gives 0x6261,
    // 0x0063.
    std::uint16_t w = static_cast<std::uint8_t>(bytes[i]);
    if (i + 1 < bytes.size())
      w |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    words.push_back(w);
  }
}
// Inverse of AppendBytes. The count is in bytes and the words must number at least (count + 1) /
// 2, which callers check first. An odd count leaves out the padding byte.
std::string BytesOf(std::span<const std::uint16_t> words, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const std::uint16_t w = words[i / 2];
    out += static_cast<char>(i % 2 == 0 ? (w & 0xFF) : (w >> 8));
  }
  return out;
}

// Reads a little-endian word at a byte offset, whatever the host's byte order. There is no bounds
// check: the caller must know that at + 1 lies inside the bytes.
std::uint16_t Word(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

MetafileStatus Damaged(std::string why) { return {MetafileError::kDamaged, std::move(why)}; }

}  // namespace

// ---- Recording --------------------------------------------------------------------------

struct MetafileRecorder::State {
  FontSpec font;
  // The dirty flags put off creating an object until a drawing needs it, so a font, pen or brush
  // that is set and replaced without being used leaves no records.
  bool font_dirty = true;
  // Index in the picture's object table of the font now selected, or -1 before the first one is
  // created. The pen and brush slots work the same way.
  int font_slot = -1;
  Color pen_color;
  int pen_width = 1;
  PenStyle pen_style = PenStyle::kSolid;
  bool pen_dirty = true;
  int pen_slot = -1;
  // No colour means a hollow brush: shapes are outlined but not filled.
  std::optional<Color> brush;
  bool brush_dirty = true;
  int brush_slot = -1;
  // True while a save record is open for the current clip. SetClip must close it with a restore
  // before it opens another.
  bool clip_saved = false;
  Color text_color;
  std::optional<Color> text_background;
  // Never painted on. It exists to carry the recording resolution, so that Qt measures text as the
  // target device would rather than as the screen does.
  QImage device{1, 1, QImage::Format_RGB32};
  QFont qfont;
};

MetafileRecorder::MetafileRecorder(Size pixels_per_inch, Size target_size)
    : dpi_(pixels_per_inch), size_(target_size), state_(std::make_unique<State>()) {
  // A missing resolution falls back to 96, since font heights and text measuring are both derived
  // from it.
  if (dpi_.width <= 0) dpi_.width = 96;
  if (dpi_.height <= 0) dpi_.height = 96;
  // Qt keeps an image's resolution in dots per metre: 96 per inch is 96 / 0.0254, rounded to 3780.
  // This must come before the QFont is made, because the font takes its resolution from the
  // device.
  state_->device.setDotsPerMeterX(static_cast<int>(std::lround(dpi_.width / 0.0254)));
  state_->device.setDotsPerMeterY(static_cast<int>(std::lround(dpi_.height / 0.0254)));
  state_->qfont = QFont(detail::ToQt(state_->font), &state_->device);
  // These opening records state the modes the rest relies on. The setters skip a value equal to
  // the one in State, so a starting value that is never changed would otherwise not be in the
  // picture at all.
  Emit(fn::kSetBkMode, {static_cast<std::int16_t>(kTransparent)});
  Emit(fn::kSetTextAlign, {0});
  EmitWords(fn::kSetTextColor, {0, 0});
}

// Defined here because State is complete only in this file, and the unique_ptr needs the complete
// type to delete it.
MetafileRecorder::~MetafileRecorder() = default;

void MetafileRecorder::EmitWords(std::uint16_t function, const std::vector<std::uint16_t>& params) {
  // A record's size is counted in words and includes its own three leading words, two for the size
  // and one for the function. A record with one parameter thus has size 4.
  const std::uint32_t size = static_cast<std::uint32_t>(3 + params.size());
  records_.push_back(Lo(size));
  records_.push_back(Hi(size));
  records_.push_back(function);
  records_.insert(records_.end(), params.begin(), params.end());
  largest_ = std::max(largest_, size);
}

void MetafileRecorder::Emit(std::uint16_t function, std::initializer_list<std::int16_t> params) {
  std::vector<std::uint16_t> words;
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and the player reads it back as -1.
  for (std::int16_t p : params) words.push_back(static_cast<std::uint16_t>(p));
  EmitWords(function, words);
}

// Takes the lowest free slot. Creation records carry no slot number: the player's Create() finds
// the lowest free slot too, so both must follow the same rule or later selections would name the
// wrong objects.
int MetafileRecorder::NewSlot() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = true;
      return static_cast<int>(i);
    }
  }
  slots_.push_back(true);
  // The peak goes into the file header as the size of the player's table. With one font, one pen
  // and one brush live plus a replacement being made, it reaches at most 4.
  peak_slots_ = std::max(peak_slots_, static_cast<int>(slots_.size()));
  return static_cast<int>(slots_.size() - 1);
}

// Writes the objects the next drawing needs, for the requested kinds that have changed. Drawing
// methods call it before their own record, because a record is drawn with whatever is selected
// when it is played.
void MetafileRecorder::Realise(bool font, bool pen, bool brush) {
  State& s = *state_;
  auto replace = [&](int& slot, const std::function<void()>& create) {
    // The new object is created and selected before the old one is deleted, so a selected object
    // is never deleted. The old slot is still taken at this point, so the new object gets a
    // different one: replacing slot 0 while 1 and 2 are in use takes slot 3.
    const int fresh = NewSlot();
    create();
    Emit(fn::kSelectObject, {static_cast<std::int16_t>(fresh)});
    if (slot >= 0) {
      Emit(fn::kDeleteObject, {static_cast<std::int16_t>(slot)});
      slots_[static_cast<size_t>(slot)] = false;
    }
    slot = fresh;
  };
  if (font && s.font_dirty) {
    replace(s.font_slot, [&] {
      std::vector<std::uint16_t> w;
      const double points = s.font.points > 0 ? s.font.points : 8.0;
      // Points become device units at the recording resolution, and the negative sign marks a
      // character height rather than a cell height. 10 points at 96 per inch is 13.33, stored as
      // -13.
      w.push_back(static_cast<std::uint16_t>(Clamp16(-std::lround(points * dpi_.height / 72.0))));
      w.push_back(0);  // width: the face's own
      w.push_back(0);  // escapement
      w.push_back(0);  // orientation
      w.push_back(static_cast<std::uint16_t>(s.font.weight <= 0 ? 400 : s.font.weight));
      // Two byte-sized fields share this word, italic in the low byte and underline in the high
      // byte. The next word holds strikeout and the character set in the same way.
      w.push_back(
          static_cast<std::uint16_t>((s.font.italic ? 1 : 0) | (s.font.underline ? 1 : 0) << 8));
      w.push_back(static_cast<std::uint16_t>(s.font.strikeout ? 1 : 0));  // charset 0: ANSI
      w.push_back(0);
      w.push_back(0);
      // Cut to 31 bytes and then filled with NULs to 32, so the name is terminated however long it
      // was and the record has a fixed length of 28 words.
      std::string face = s.font.face.substr(0, kFaceBytes - 1);
      face.resize(kFaceBytes, '\0');
      AppendBytes(w, face);
      EmitWords(fn::kCreateFont, w);
    });
    s.font_dirty = false;
  }
  if (pen && s.pen_dirty) {
    replace(s.pen_slot, [&] {
      const std::uint32_t c = ColorRef(s.pen_color);
      // The pen width is stored as a point, of which only x counts; the zero after it is the
      // unused y.
      EmitWords(fn::kCreatePen,
                {PenStyleCode(s.pen_style), static_cast<std::uint16_t>(std::max(0, s.pen_width)), 0,
                 Lo(c), Hi(c)});
    });
    s.pen_dirty = false;
  }
  if (brush && s.brush_dirty) {
    replace(s.brush_slot, [&] {
      const std::uint32_t c = s.brush ? ColorRef(*s.brush) : 0;
      // Style 0 is a solid brush and 1 a hollow one. The colour words are still written for a
      // hollow brush, as the record has a fixed layout; the last word is the hatch, unused here.
      EmitWords(fn::kCreateBrush, {static_cast<std::uint16_t>(s.brush ? 0 : 1), Lo(c), Hi(c), 0});
    });
    s.brush_dirty = false;
  }
}

// Widens the bounding box of what has been drawn. Coordinates must already include origin_, and
// corners may come in either order, as a rectangle of negative width gives them.
void MetafileRecorder::Grow(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (!drawn_) {
    // The first shape sets the box outright. Merging it with the initial values would pull the
    // extent towards them even when nothing was drawn there.
    min_x_ = left, min_y_ = top, max_x_ = right, max_y_ = bottom;
    drawn_ = true;
    return;
  }
  min_x_ = std::min(min_x_, left);
  min_y_ = std::min(min_y_, top);
  max_x_ = std::max(max_x_, right);
  max_y_ = std::max(max_y_, bottom);
}

Rect MetafileRecorder::Extent() const {
  if (!drawn_) return {};
  return Rect{min_x_, min_y_, max_x_ - min_x_, max_y_ - min_y_};
}

// Parameters go in reverse order, y before x and height before width, as in most of the drawing
// records. Unlike the drawing calls, the origin given here is not shifted by origin_.
void MetafileRecorder::SetWindow(Point origin, Size extent) {
  Emit(fn::kSetWindowOrg, {Clamp16(origin.y), Clamp16(origin.x)});
  Emit(fn::kSetWindowExt, {Clamp16(extent.height), Clamp16(extent.width)});
}

void MetafileRecorder::Marker(std::uint16_t id, const Rect& area) {
  const int l = area.x + origin_.x, t = area.y + origin_.y;
  // The payload follows its length in bytes: five words, the id and four edges, make 10. The edges
  // run left, top, right, bottom, not reversed as in a rectangle record, and the player's escape
  // case reads them in that order.
  std::vector<std::uint16_t> w = {kMarkerEscape,
                                  10,
                                  id,
                                  static_cast<std::uint16_t>(Clamp16(l)),
                                  static_cast<std::uint16_t>(Clamp16(t)),
                                  static_cast<std::uint16_t>(Clamp16(l + area.width)),
                                  static_cast<std::uint16_t>(Clamp16(t + area.height))};
  EmitWords(fn::kEscape, w);
  // A marker draws nothing, but its area counts towards Extent().
  Grow(l, t, l + area.width, t + area.height);
}

std::vector<std::uint8_t> MetafileRecorder::Finish() const {
  // The size is in words: 9 for the header, the records, and 3 for the end record. The
  // constructor's records take 4 + 4 + 5 words, so a picture with nothing drawn is 25 words, or 50
  // bytes.
  const std::uint32_t total = static_cast<std::uint32_t>(9 + records_.size() + 3);
  std::vector<std::uint8_t> out;
  out.reserve(total * 2);
  for (std::uint16_t w :
       {std::uint16_t{1}, std::uint16_t{9}, std::uint16_t{0x0300}, Lo(total), Hi(total),
        static_cast<std::uint16_t>(peak_slots_), Lo(largest_), Hi(largest_), std::uint16_t{0}})
    PutWord(out, w);
  for (std::uint16_t w : records_) PutWord(out, w);
  // The end record, of size 3 and function 0, is written only to the output. The recorder itself
  // is unchanged, so recording can go on and Finish() can be called again.
  PutWord(out, 3);
  PutWord(out, 0);
  PutWord(out, fn::kEof);
  return out;
}

void MetafileRecorder::SetFont(const FontSpec& font) {
  // An equal font is skipped only once one has been created. Before that the flag must stay set,
  // so that the first text selects a font.
  if (font == state_->font && state_->font_slot >= 0) return;
  state_->font = font;
  state_->font_dirty = true;
  // Updated at once, not when the font is realised, so that text can be measured before anything
  // is drawn with it.
  state_->qfont = QFont(detail::ToQt(font), &state_->device);
}

void MetafileRecorder::SetTextColor(Color color) {
  if (color == state_->text_color) return;
  // Text colour is a plain setting and not an object, so it is written at once and needs no slot
  // or dirty flag.
  state_->text_color = color;
  const std::uint32_t c = ColorRef(color);
  EmitWords(fn::kSetTextColor, {Lo(c), Hi(c)});
}

void MetafileRecorder::SetTextBackground(std::optional<Color> color) {
  if (color == state_->text_background) return;
  state_->text_background = color;
  if (color) {
    const std::uint32_t c = ColorRef(*color);
    // The colour goes before the mode, so that when the player turns opaque it already has the new
    // background.
    EmitWords(fn::kSetBkColor, {Lo(c), Hi(c)});
  }
  Emit(fn::kSetBkMode, {static_cast<std::int16_t>(color ? kOpaque : kTransparent)});
}

void MetafileRecorder::SetPen(Color color, int width, PenStyle style) {
  State& s = *state_;
  // Compares with the last pen asked for, not the last one written. Going from A to B and back to
  // A with no drawing between therefore still records A again, which costs records but draws the
  // same.
  if (s.pen_slot >= 0 && color == s.pen_color && width == s.pen_width && style == s.pen_style)
    return;
  s.pen_color = color, s.pen_width = width, s.pen_style = style;
  s.pen_dirty = true;
}

void MetafileRecorder::SetBrush(std::optional<Color> color) {
  State& s = *state_;
  if (s.brush_slot >= 0 && color == s.brush) return;
  s.brush = color;
  s.brush_dirty = true;
}

// Replaces the current clip; clips do not nest. An intersect record can only narrow the clip, so
// each one is wrapped in a save, and restoring that save is the way back to an unclipped page.
void MetafileRecorder::SetClip(std::optional<Rect> clip) {
  State& s = *state_;
  if (s.clip_saved) {
    // -1 means the most recently saved state.
    Emit(fn::kRestoreDc, {-1});
    // Restoring brings back the objects selected when the state was saved: select ours
    // anew before the next drawing, and the colours and modes with them.
    s.font_dirty = s.pen_dirty = s.brush_dirty = true;
    const std::uint32_t c = ColorRef(s.text_color);
    EmitWords(fn::kSetTextColor, {Lo(c), Hi(c)});
    s.clip_saved = false;
  }
  if (!clip) return;
  Emit(fn::kSaveDc, {});
  // The origin is applied now, so moving it later does not move a clip already set.
  const int l = clip->x + origin_.x, t = clip->y + origin_.y;
  Emit(fn::kIntersectClip,
       {Clamp16(t + clip->height), Clamp16(l + clip->width), Clamp16(t), Clamp16(l)});
  s.clip_saved = true;
}

Size MetafileRecorder::MeasureText(std::string_view text) {
  // Qt's font metrics need a running GUI application. Without one the size is zero, and callers
  // place text as if it took no room.
  if (!GuiRunning()) return {};
  const QFontMetrics fm(state_->qfont, &state_->device);
  // The height is that of one line of the font, whatever the text holds, so an empty text still
  // has a height.
  return {fm.horizontalAdvance(detail::ToQt(text)), fm.height()};
}

FontMetrics MetafileRecorder::Metrics() {
  if (!GuiRunning()) return FontMetrics{};
  FontMetrics m = detail::MetricsOf(state_->qfont, &state_->device);
  m.face = state_->font.face;  // the face asked for, as the records name it
  return m;
}

// Writes the text record. The position and clip must already include origin_. The clip travels
// inside the record and holds for this text alone, so no save and restore is needed around it.
void MetafileRecorder::Text(int x, int y, std::string_view text, const std::optional<Rect>& clip) {
  Realise(true, false, false);
  std::vector<std::uint16_t> w = {static_cast<std::uint16_t>(Clamp16(y)),
                                  static_cast<std::uint16_t>(Clamp16(x)),
                                  static_cast<std::uint16_t>(std::min<size_t>(text.size(), 0x7FFF)),
                                  static_cast<std::uint16_t>(clip ? kClipped : 0)};
  text = text.substr(0, 0x7FFF);
  if (clip) {
    // Left, top, right, bottom: the clip box of a text record is not reversed, though the position
    // before it is.
    for (int v : {clip->x, clip->y, clip->Right(), clip->Bottom()})
      w.push_back(static_cast<std::uint16_t>(Clamp16(v)));
  }
  AppendBytes(w, text);
  EmitWords(fn::kExtTextOut, w);
}

void MetafileRecorder::DrawText(Point at, std::string_view text) {
  const int x = at.x + origin_.x, y = at.y + origin_.y;
  Text(x, y, text, std::nullopt);
  // With tracking off, measuring is saved and text drawn here does not count towards Extent().
  if (!text_extent_tracked_) return;
  const Size size = MeasureText(text);
  Grow(x, y, x + size.width, y + size.height);
}

void MetafileRecorder::DrawTextInRect(const Rect& rect, std::string_view text,
                                      std::uint32_t align) {
  // Measured only when the size places the text or bounds it: text clipped to its box at
  // the box's top left needs none (a report's fields, measuring being most of their cost).
  const bool placed = (align & (kAlignRight | kAlignHCenter | kAlignBottom | kAlignVCenter)) != 0;
  const Size size = placed || (align & kTextNoClip) ? MeasureText(text) : Size{};
  const Rect box{rect.x + origin_.x, rect.y + origin_.y, rect.width, rect.height};
  int x = box.x, y = box.y;
  if (align & kAlignRight) x = box.Right() - size.width;
  else if (align & kAlignHCenter) x = box.x + (box.width - size.width) / 2;
  if (align & kAlignBottom) y = box.Bottom() - size.height;
  else if (align & kAlignVCenter) y = box.y + (box.height - size.height) / 2;
  if (align & kTextNoClip) {
    Text(x, y, text, std::nullopt);
    Grow(x, y, x + size.width, y + size.height);
  } else {
    // Clipped text can't show outside its box, so the box itself bounds it and the extent needs no
    // measuring.
    Text(x, y, text, box);
    if (!box.Empty()) Grow(box.x, box.y, box.Right(), box.Bottom());
  }
}

void MetafileRecorder::DrawLine(Point from, Point to) {
  Realise(false, true, false);
  const int x1 = from.x + origin_.x, y1 = from.y + origin_.y;
  const int x2 = to.x + origin_.x, y2 = to.y + origin_.y;
  Emit(fn::kMoveTo, {Clamp16(y1), Clamp16(x1)});
  Emit(fn::kLineTo, {Clamp16(y2), Clamp16(x2)});
  // The far edges are exclusive, hence the + 1: a level line from 0 to 10 covers 11 by 1, where
  // without it the height would be zero.
  Grow(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
}

void MetafileRecorder::DrawRectangle(const Rect& rect) {
  Realise(false, true, true);
  const int l = rect.x + origin_.x, t = rect.y + origin_.y;
  // Edges are stored in reverse: bottom, right, top, left. The player's Box() call picks them out
  // as parameters 3, 2, 1, 0.
  Emit(fn::kRectangle, {Clamp16(t + rect.height), Clamp16(l + rect.width), Clamp16(t), Clamp16(l)});
  Grow(l, t, l + rect.width, t + rect.height);
}

void MetafileRecorder::DrawEllipse(const Rect& rect) {
  Realise(false, true, true);
  const int l = rect.x + origin_.x, t = rect.y + origin_.y;
  Emit(fn::kEllipse, {Clamp16(t + rect.height), Clamp16(l + rect.width), Clamp16(t), Clamp16(l)});
  Grow(l, t, l + rect.width, t + rect.height);
}

void MetafileRecorder::FillRect(const Rect& rect, Color color) {
  State& s = *state_;
  // The caller's pen and brush are kept and put back, because the fill is recorded as a rectangle
  // with no outline and a brush of its own. Putting them back only marks them dirty; their records
  // follow with the next drawing that needs them.
  const Color pen_color = s.pen_color;
  const int pen_width = s.pen_width;
  const PenStyle pen_style = s.pen_style;
  const std::optional<Color> brush = s.brush;
  SetPen(Color{}, 0, PenStyle::kNone);
  SetBrush(color);
  DrawRectangle(rect);
  SetPen(pen_color, pen_width, pen_style);
  SetBrush(brush);
}

// ---- Parsing ----------------------------------------------------------------------------

MetafileStatus ParseMetafile(std::span<const std::uint8_t> bits, ParsedMetafile& out) {
  // Cleared first, so nothing from an earlier parse remains. After a failure it may still hold the
  // records read before the damage, so callers must look at the status.
  out = ParsedMetafile{};
  // The least possible picture is the 18-byte header and a 6-byte end record, the same 12 words
  // that the size check below asks for.
  if (bits.size() < 18 + 6) return Damaged("metafile: shorter than its header");
  const std::uint16_t type = Word(bits, 0), header = Word(bits, 2), version = Word(bits, 4);
  if ((type != 1 && type != 2) || header != 9 || (version != 0x0300 && version != 0x0100))
    return Damaged("metafile: not a metafile header");
  const std::uint32_t total = Word(bits, 6) | static_cast<std::uint32_t>(Word(bits, 8)) << 16;
  // Doubled in 64 bits, as a claimed size of 0x80000000 words would wrap to 0 in 32 bits and pass.
  // Bytes beyond the claimed size are allowed and not read.
  if (total < 12 || static_cast<std::uint64_t>(total) * 2 > bits.size())
    return Damaged("metafile: its size disagrees with the bytes");
  out.object_slots = Word(bits, 10);
  if (out.object_slots > kMaxSlots) return Damaged("metafile: too many objects");
  size_t at = 18;
  const size_t end = static_cast<size_t>(total) * 2;
  while (true) {
    // The offset never passes the end, because each record is checked before it is stepped over,
    // so this subtraction can't wrap.
    if (end - at < 6) return Damaged("metafile: no end record");
    const std::uint32_t size = Word(bits, at) | static_cast<std::uint32_t>(Word(bits, at + 2))
                                                    << 16;
    const std::uint16_t function = Word(bits, at + 4);
    // A size below 3 could not cover the record's own head, and a size of 0 would keep the loop on
    // the same record for ever.
    if (size < 3 || static_cast<std::uint64_t>(size) * 2 > end - at)
      return Damaged("metafile: a record runs past the end");
    // Taken from the records themselves; the figure in the header is not consulted.
    out.largest_record = std::max(out.largest_record, size);
    if (function == fn::kEof) {
      // The end record must finish exactly where the header says the picture does.
      if (at + size * 2 != end) return Damaged("metafile: bytes after the end record");
      return {};
    }
    MetafileRecord record;
    record.function = function;
    record.params.reserve(size - 3);
    for (std::uint32_t i = 3; i < size; ++i) record.params.push_back(Word(bits, at + i * 2));
    out.records.push_back(std::move(record));
    at += static_cast<size_t>(size) * 2;
  }
}

// ---- Playing ----------------------------------------------------------------------------

namespace {

struct FontObject {
  // Height as recorded, sign included. It becomes points only on selection, because the scale may
  // change between creating a font and selecting it.
  int height = 0;
  FontSpec spec;
};
struct PenObject {
  PenStyle style = PenStyle::kSolid;
  int width = 0;
  Color color;
};
struct BrushObject {
  std::optional<Color> color;
};
using Object = std::variant<std::monostate, FontObject, PenObject, BrushObject>;

// Replays records onto a DrawContext. It keeps what the context is not asked to hold: the object
// table, the window, the current position and the stack of clips. Each instance is for one run.
class Player {
 public:
  Player(const ParsedMetafile& picture, DrawContext& target, const PlayOptions& options)
      : picture_(picture), target_(target), options_(options), objects_(picture.object_slots) {
    // The frame serves as the window until the picture sets its own. Without a destination nothing
    // is scaled, and record units are target units moved by the offset.
    if (options.dest) {
      org_ = {options.frame.x, options.frame.y};
      ext_ = {options.frame.width, options.frame.height};
    }
    const Size dpi = target.PixelsPerInch();
    target_dpi_y_ = dpi.height > 0 ? dpi.height : 96;
    // Puts the target into a known state, so a picture that draws before selecting anything does
    // not pick up what the caller last used.
    target_.SetTextBackground(std::nullopt);
    target_.SetTextColor(Color{});
    target_.SetPen(Color{}, 1, PenStyle::kSolid);
    target_.SetBrush(Color{255, 255, 255});
  }

  MetafileStatus Run() {
    for (const MetafileRecord& r : picture_.records) {
      // The three leading words are not among the parameters, so they are added back before
      // comparing with the limit.
      if (r.params.size() + 3 > kMaxPlayedRecordWords)
        return {MetafileError::kRecordTooLarge, "metafile: record too large"};
      if (MetafileStatus s = One(r); !s.Ok()) {
        // Records before the failing one have already been drawn. Only the clip is undone, so that
        // it does not cut off what the caller draws next.
        RestoreClip();
        return s;
      }
    }
    RestoreClip();
    return {};
  }

 private:
  // Reads a parameter as a signed word. The index is not checked, so Need() must have passed
  // first.
  static std::int16_t P(const MetafileRecord& r, size_t i) {
    return static_cast<std::int16_t>(r.params[i]);
  }

  double ScaleX() const {
    // A zero extent would divide by zero, so it counts as unscaled. A negative extent gives a
    // negative scale and mirrors the picture.
    return options_.dest && ext_.width != 0 ? double(options_.dest->width) / ext_.width : 1.0;
  }
  double ScaleY() const {
    return options_.dest && ext_.height != 0 ? double(options_.dest->height) / ext_.height : 1.0;
  }
  int X(int x) const {
    if (!options_.dest) return x + options_.offset.x;
    // With the window at 100 and 200 wide, on a destination at 10 and 400 wide, the scale is 2 and
    // x = 150 lands on 10 + 100 = 110.
    return options_.dest->x + static_cast<int>(std::lround((x - org_.x) * ScaleX()));
  }
  int Y(int y) const {
    if (!options_.dest) return y + options_.offset.y;
    return options_.dest->y + static_cast<int>(std::lround((y - org_.y) * ScaleY()));
  }
  Rect Box(int left, int top, int right, int bottom) const {
    const int l = X(left), t = Y(top);
    // Sizes come from the converted edges, not from scaling the width, so neighbouring boxes still
    // meet after rounding. At scale 1.5, boxes 0 to 1 and 1 to 2 become 0 to 2 and 2 to 3.
    return Rect{l, t, X(right) - l, Y(bottom) - t};
  }

  MetafileStatus Need(const MetafileRecord& r, size_t n) const {
    if (r.params.size() < n) return Damaged("metafile: a record has too few parameters");
    return {};
  }

  // Puts the object into the lowest empty slot, the rule the recorder's NewSlot() counts on. The
  // table does not grow: its size is the count in the header.
  MetafileStatus Create(Object object) {
    for (Object& slot : objects_) {
      if (std::holds_alternative<std::monostate>(slot)) {
        slot = std::move(object);
        return {};
      }
    }
    return Damaged("metafile: more objects than its table holds");
  }

  MetafileStatus Select(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= objects_.size())
      return Damaged("metafile: object slot outside the table");
    const Object& o = objects_[static_cast<size_t>(slot)];
    if (const auto* f = std::get_if<FontObject>(&o)) {
      FontSpec spec = f->spec;
      // The sign is dropped, so cell heights and character heights are treated alike. A height of
      // -13 at scale 1 on a 96 per inch target gives 13 * 72 / 96 = 9.75 points.
      const double pixels = std::abs(f->height) * ScaleY();
      spec.points = pixels > 0 ? pixels * 72.0 / target_dpi_y_ : 8.0;
      target_.SetFont(spec);
    } else if (const auto* p = std::get_if<PenObject>(&o)) {
      const int width = static_cast<int>(std::lround(p->width * ScaleX()));
      // A width of 0 stands for the thinnest line, and scaling down may round to 0 as well; both
      // are drawn 1 wide.
      target_.SetPen(p->color, std::max(1, width), p->style);
    } else if (const auto* b = std::get_if<BrushObject>(&o)) {
      target_.SetBrush(b->color);
    } else {
      return Damaged("metafile: selecting an empty object slot");
    }
    return {};
  }

  // Hands the whole current clip to the target, which is taken to replace its old one, as all
  // intersecting is done on the stack here.
  void ApplyClip() { target_.SetClip(clips_.empty() ? std::nullopt : clips_.back()); }
  void RestoreClip() {
    if (!clips_.empty()) {
      clips_.clear();
      target_.SetClip(std::nullopt);
    }
  }

  MetafileStatus One(const MetafileRecord& r) {
    switch (r.function) {
      case fn::kSetWindowOrg:
        if (auto s = Need(r, 2); !s.Ok()) return s;
        // Ignored when nothing is scaled, so the picture then keeps its own coordinates plus the
        // offset. Parameters are y, then x.
        if (options_.dest) org_ = {P(r, 1), P(r, 0)};
        return {};
      case fn::kSetWindowExt:
        if (auto s = Need(r, 2); !s.Ok()) return s;
        if (options_.dest) ext_ = {P(r, 1), P(r, 0)};
        return {};
      case fn::kSetTextColor:
        if (auto s = Need(r, 2); !s.Ok()) return s;
        target_.SetTextColor(FromColorRef(r.params[0], r.params[1]));
        return {};
      case fn::kSetBkColor:
        if (auto s = Need(r, 2); !s.Ok()) return s;
        // Remembered even in transparent mode, because the picture may turn opaque later without
        // naming the colour again.
        background_ = FromColorRef(r.params[0], r.params[1]);
        if (opaque_) target_.SetTextBackground(background_);
        return {};
      case fn::kSetBkMode:
        if (auto s = Need(r, 1); !s.Ok()) return s;
        opaque_ = r.params[0] == kOpaque;
        target_.SetTextBackground(opaque_ ? std::optional<Color>(background_) : std::nullopt);
        return {};
      case fn::kSetTextAlign:
        if (auto s = Need(r, 1); !s.Ok()) return s;
        // Text is placed by its top left corner. Any alignment bit above the lowest would move it,
        // so such a picture is refused rather than drawn with its text in the wrong place.
        if ((r.params[0] & ~1u) != 0) return Damaged("metafile: text alignment not supported");
        return {};
      case fn::kCreateFont: {
        // Nine words come before the face name. The name itself may be short or absent, so it is
        // not counted here.
        if (auto s = Need(r, 9); !s.Ok()) return s;
        FontObject f;
        f.height = P(r, 0);
        f.spec.weight = std::clamp<int>(P(r, 4), 0, 1000);
        f.spec.italic = (r.params[5] & 0xFF) != 0;
        f.spec.underline = (r.params[5] >> 8) != 0;
        f.spec.strikeout = (r.params[6] & 0xFF) != 0;
        const size_t face_words = r.params.size() - 9;
        // Reads at most 32 bytes however long the record is, then cuts at the first NUL. A name
        // that fills all 32 bytes without one is taken whole.
        std::string face =
            BytesOf(std::span(r.params).subspan(9), std::min<size_t>(face_words * 2, kFaceBytes));
        if (size_t nul = face.find('\0'); nul != std::string::npos) face.resize(nul);
        f.spec.face = face;
        return Create(f);
      }
      case fn::kCreatePen:
        if (auto s = Need(r, 5); !s.Ok()) return s;
        // Only the low four bits give the line style; the bits above them, for caps and joins, are
        // dropped. Parameter 2 is the unused y of the width.
        return Create(PenObject{PenStyleFrom(r.params[0] & 0x0F), P(r, 1),
                                FromColorRef(r.params[3], r.params[4])});
      case fn::kCreateBrush:
        if (auto s = Need(r, 3); !s.Ok()) return s;
        // Only the hollow style is told apart. A brush of any other style is played as a solid one
        // in its colour.
        return Create(BrushObject{
            r.params[0] == 1 ? std::nullopt
                             : std::optional<Color>(FromColorRef(r.params[1], r.params[2]))});
      case fn::kSelectObject:
        if (auto s = Need(r, 1); !s.Ok()) return s;
        return Select(r.params[0]);
      case fn::kDeleteObject:
        if (auto s = Need(r, 1); !s.Ok()) return s;
        if (r.params[0] >= objects_.size())
          return Damaged("metafile: object slot outside the table");
        // Frees the slot for the next Create(). The target was given the values and not the slot
        // when the object was selected, so deleting changes nothing in what it draws with.
        objects_[r.params[0]] = std::monostate{};
        return {};
      case fn::kMoveTo:
        if (auto s = Need(r, 2); !s.Ok()) return s;
        // Kept in picture units and converted only when a line is drawn.
        position_ = {P(r, 1), P(r, 0)};
        return {};
      case fn::kLineTo: {
        if (auto s = Need(r, 2); !s.Ok()) return s;
        const Point to{P(r, 1), P(r, 0)};
        target_.DrawLine({X(position_.x), Y(position_.y)}, {X(to.x), Y(to.y)});
        // The end becomes the start of the next line, so one move and several line records draw a
        // connected path.
        position_ = to;
        return {};
      }
      case fn::kRectangle:
      case fn::kEllipse: {
        if (auto s = Need(r, 4); !s.Ok()) return s;
        const Rect box = Box(P(r, 3), P(r, 2), P(r, 1), P(r, 0));
        if (r.function == fn::kRectangle) target_.DrawRectangle(box);
        else target_.DrawEllipse(box);
        return {};
      }
      case fn::kExtTextOut: return TextOut(r);
      // Copies the current clip as a new level. Only the clip is saved here; the recorder writes
      // its objects and text colour again after a restore, so its pictures do not depend on the
      // rest.
      case fn::kSaveDc: clips_.push_back(clips_.empty() ? std::nullopt : clips_.back()); return {};
      case fn::kRestoreDc:
        // Goes back one level whatever the parameter says. A restore without a save is ignored.
        if (!clips_.empty()) clips_.pop_back();
        ApplyClip();
        return {};
      case fn::kIntersectClip: {
        if (auto s = Need(r, 4); !s.Ok()) return s;
        Rect box = Box(P(r, 3), P(r, 2), P(r, 1), P(r, 0));
        // A clip set before any save needs a level to live in.
        if (clips_.empty()) clips_.push_back(std::nullopt);
        if (clips_.back()) {
          const Rect& c = *clips_.back();
          const int l = std::max(c.x, box.x), t = std::max(c.y, box.y);
          // Clips 0 to 100 and 50 to 150 leave 50 to 100. Where they do not meet, the size is held
          // at 0 rather than going negative.
          box = Rect{l, t, std::max(0, std::min(c.Right(), box.Right()) - l),
                     std::max(0, std::min(c.Bottom(), box.Bottom()) - t)};
        }
        clips_.back() = box;
        ApplyClip();
        return {};
      }
      case fn::kEscape: {
        if (auto s = Need(r, 2); !s.Ok()) return s;
        // The second word counts the payload in bytes, and the payload starts after the first two
        // words. An odd count may use half of the last word.
        if (r.params[1] > (r.params.size() - 2) * 2)
          return Damaged("metafile: escape runs past its record");
        // Escapes of other kinds are skipped once their length has been checked.
        if (r.params[0] != kMarkerEscape) return {};
        if (r.params[1] != 10 || r.params.size() < 7) return Damaged("metafile: damaged marker");
        if (options_.on_marker)
          options_.on_marker(r.params[2], Box(P(r, 3), P(r, 4), P(r, 5), P(r, 6)));
        return {};
      }
      default: return {};  // records of other writers that do not draw what a page needs
    }
  }

  MetafileStatus TextOut(const MetafileRecord& r) {
    if (auto s = Need(r, 4); !s.Ok()) return s;
    const int y = P(r, 0), x = P(r, 1);
    const size_t count = r.params[2];
    const bool clipped = (r.params[3] & kClipped) != 0;
    const bool has_rect = (r.params[3] & 0x0006) != 0;  // clipped or opaque
    // The rectangle takes four words, so the text starts at word 8 with it and at word 4 without.
    const size_t text_at = has_rect ? 8 : 4;
    // An odd count is rounded up: 5 bytes need 3 words. As the start is included, this also proves
    // that the four rectangle words read below are there. Words after the text are ignored.
    if (r.params.size() < text_at + (count + 1) / 2)
      return Damaged("metafile: text runs past its record");
    const std::string text = BytesOf(std::span(r.params).subspan(text_at), count);
    if (clipped) {
      Rect box = Box(P(r, 4), P(r, 5), P(r, 6), P(r, 7));
      // The text's own clip is narrowed by the current one, because the target holds a single clip
      // and setting the box alone would let text show outside the outer clip.
      if (!clips_.empty() && clips_.back()) {
        const Rect& c = *clips_.back();
        const int l = std::max(c.x, box.x), t = std::max(c.y, box.y);
        box = Rect{l, t, std::max(0, std::min(c.Right(), box.Right()) - l),
                   std::max(0, std::min(c.Bottom(), box.Bottom()) - t)};
      }
      target_.SetClip(box);
      target_.DrawText({X(x), Y(y)}, text);
      // Brings back the outer clip, or none, as the box applied to this text only.
      ApplyClip();
    } else {
      target_.DrawText({X(x), Y(y)}, text);
    }
    return {};
  }

  const ParsedMetafile& picture_;
  DrawContext& target_;
  const PlayOptions& options_;
  std::vector<Object> objects_;
  Point org_;
  Size ext_;
  int target_dpi_y_ = 96;
  Point position_;
  Color background_{255, 255, 255};
  bool opaque_ = false;
  // One entry for each saved level, the last being in force, in target coordinates. An entry
  // without a rectangle is a level with no clip.
  std::vector<std::optional<Rect>> clips_;
};

}  // namespace

MetafileStatus PlayMetafile(const ParsedMetafile& picture, DrawContext& target,
                            const PlayOptions& options) {
  // A fresh player for each call: the picture is only read, so it can be played any number of
  // times and onto different targets.
  Player player(picture, target, options);
  return player.Run();
}

// ---- Placeable files --------------------------------------------------------------------

std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, 20> header) {
  // XOR of the ten words before the checksum, which itself stands at byte 20 and is not included.
  std::uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= Word(header, i);
  return sum;
}

std::vector<std::uint8_t> MakePlaceableFile(const PlaceableHeader& h,
                                            std::span<const std::uint8_t> bits) {
  std::vector<std::uint8_t> out;
  out.reserve(kPlaceableHeaderSize + bits.size());
  // The layout is key at byte 0, a zero word at 4, the box at 6 to 13, units per inch at 14, four
  // zero bytes at 16 and the checksum at 20. ParsePlaceableFile reads the same offsets.
  PutWord(out, Lo(kPlaceableKey));
  PutWord(out, Hi(kPlaceableKey));
  PutWord(out, 0);
  for (std::int16_t v : {h.left, h.top, h.right, h.bottom})
    PutWord(out, static_cast<std::uint16_t>(v));
  PutWord(out, h.units_per_inch);
  PutWord(out, 0);
  PutWord(out, 0);
  // Must come after exactly 20 bytes have been written, as it sums those. The sum is worked out
  // before the word is appended, so the buffer may move while growing.
  PutWord(out, PlaceableChecksum(std::span<const std::uint8_t, 20>(out.data(), 20)));
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

bool IsPlaceableFile(std::span<const std::uint8_t> bytes) {
  // Looks at the key alone; a true result says nothing yet about the checksum or the picture that
  // follows.
  return bytes.size() >= 4 &&
         (Word(bytes, 0) | static_cast<std::uint32_t>(Word(bytes, 2)) << 16) == kPlaceableKey;
}

MetafileStatus ParsePlaceableFile(std::span<const std::uint8_t> bytes, PlaceableHeader& header,
                                  ParsedMetafile& picture) {
  if (bytes.size() < kPlaceableHeaderSize || !IsPlaceableFile(bytes))
    return Damaged("page file: not a placeable metafile");
  if (PlaceableChecksum(bytes.first<20>()) != Word(bytes, 20))
    return Damaged("page file: header checksum does not match");
  header.left = static_cast<std::int16_t>(Word(bytes, 6));
  header.top = static_cast<std::int16_t>(Word(bytes, 8));
  header.right = static_cast<std::int16_t>(Word(bytes, 10));
  header.bottom = static_cast<std::int16_t>(Word(bytes, 12));
  header.units_per_inch = Word(bytes, 14);
  // Rendering divides by the units and needs a box with an area, so a zero or reversed box is
  // refused here.
  if (header.right <= header.left || header.bottom <= header.top || header.units_per_inch == 0)
    return Damaged("page file: empty picture box");
  return ParseMetafile(bytes.subspan(kPlaceableHeaderSize), picture);
}

DecodedPicture RenderPlaceableFile(std::span<const std::uint8_t> bytes,
                                   std::optional<Size> pixels_per_inch) {
  PlaceableHeader header;
  ParsedMetafile picture;
  if (MetafileStatus s = ParsePlaceableFile(bytes, header, picture); !s.Ok()) return {{}, s.why};
  const Size dpi = pixels_per_inch ? *pixels_per_inch : ScreenPixelsPerInch();
  const long long box_w = header.right - header.left, box_h = header.bottom - header.top;
  // Units to pixels: a box 1440 wide at 1440 units per inch is one inch, so 96 pixels at 96 per
  // inch. The division rounds down, and a picture that comes to less than one pixel is refused
  // below.
  const long long w = box_w * std::max(1, dpi.width) / header.units_per_inch;
  const long long h = box_h * std::max(1, dpi.height) / header.units_per_inch;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    return {{}, "page file: picture size out of range"};
  Picture out;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  // Starts as white paper, since a picture draws only its marks and not the page behind them.
  out.pixels.assign(static_cast<size_t>(w * h), 0xFFFFFFFFu);
  MetafileStatus played;
  {
    // The context draws into this picture, so the block ends its life before the picture is moved
    // out below.
    std::unique_ptr<DrawContext> context = PaintOnPicture(out);
    if (!context) return {{}, "page file: no surface to draw on"};
    PlayOptions options;
    options.dest = Rect{0, 0, out.width, out.height};
    // The file's box is the starting window, for a picture that sets none. Window records inside
    // the picture override it.
    options.frame = Rect{header.left, header.top, static_cast<int>(box_w), static_cast<int>(box_h)};
    played = PlayMetafile(picture, *context, options);
  }
  if (!played.Ok()) return {{}, played.why};
  return {std::move(out), {}};
}

}  // namespace cantaro::platform::gui
