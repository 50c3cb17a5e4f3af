// Recorded vector pictures (metafiles): recording drawing calls as 16-bit-word records,
// parsing recorded bits with strict bounds checks, playing them onto any DrawContext at
// an offset or scaled into a rectangle, and the placeable file form of a page.
//
// Metafile bits (little-endian 16-bit words)
//
//   header, 9 words   word  field
//                     0     type: 1 (in memory) or 2 (on disk)
//                     1     header size in words: 9
//                     2     version: 0x0300 (0x0100 accepted)
//                     3-4   total size in words, header and end record included (u32)
//                     5     number of object slots the records use
//                     6-7   largest record in words (u32)
//                     8     0
//   records           size in words (u32, the record's own words included, at least 3),
//                     function word, parameters (signed 16-bit; points are stored y, x)
//   end record        size 3, function 0x0000
//
// Records written and played (parameters in stored order):
//
//   0x020B window origin      y, x
//   0x020C window extent      y, x
//   0x0209 text colour        colour (u32 0x00BBGGRR)
//   0x0102 background mode    1 transparent, 2 opaque
//   0x012E text alignment     0 (top left); other alignments are refused when played
//   0x02FB create font        height (negative: character height), width, escapement,
//                             orientation, weight, italic|underline<<8,
//                             strikeout|charset<<8, 2 words precision/quality, face
//                             (NUL-terminated, at most 32 bytes, padded to a word)
//   0x02FA create pen         style (0 solid, 1 dash, 2 dot, 3 dash-dot, 5 none),
//                             width x, width y (unused), colour (u32)
//   0x02FC create brush       style (0 solid, 1 hollow), colour (u32), hatch
//   0x012D select object      slot
//   0x01F0 delete object      slot
//   0x0214 move to            y, x
//   0x0213 line to            y, x
//   0x041B rectangle          bottom, right, top, left
//   0x0418 ellipse            bottom, right, top, left
//   0x0A32 text               y, x, count, options (0x4 clipped: bottom... after it a
//                             rectangle left, top, right, bottom), the characters
//                             (padded to a word)
//   0x001E save state         (clip rectangle)
//   0x0127 restore state      -1
//   0x0416 clip to rectangle  bottom, right, top, left (intersected with the current one)
//   0x0626 escape             function, byte count, bytes; function kMarkerEscape is this
//                             program's marker (below); other escapes are skipped
//
// Objects take the lowest free slot when created, as every reader of the format expects.
// A marker is an escape naming a deferred item (an id) and a rectangle: the recording
// leaves room for something drawn only when the picture is played (a page number), and
// the player hands the marker to its caller.
//
// Placeable file (a page file): a 22-byte header, then the metafile bits
//
//   offset size field
//   0      4    key 0x9AC6CDD7
//   4      2    handle, 0
//   6      2    left          8   2  top       10  2  right     12  2  bottom (signed)
//   14     2    units per inch
//   16     4    reserved, 0
//   20     2    checksum: exclusive-or of the ten 16-bit words before it
//   22     n    metafile bits
//
// Everything here is plain data and may run on any thread; recording and playing text
// needs the GUI's font system (RunGui started) to measure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/picture.h"
#include "platform/gui/types.h"

namespace cantaro::platform::gui {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
inline constexpr size_t kPlaceableHeaderSize = 22;
inline constexpr std::uint16_t kMarkerEscape = 0x7C01;
// Records larger than this many words are refused when played (a page is copied record by
// record, and nothing this program records comes near it).
inline constexpr std::uint32_t kMaxPlayedRecordWords = 32768;

// Why bits could not be parsed or played.
enum class MetafileError : std::uint8_t {
  kNone,
  kDamaged,         // truncated, inconsistent or unknown bytes
  kRecordTooLarge,  // a record over kMaxPlayedRecordWords words
};

struct [[nodiscard]] MetafileStatus {
  MetafileError error = MetafileError::kNone;
  std::string why;  // empty on success
  bool Ok() const { return error == MetafileError::kNone; }
};

// Records drawing calls into metafile bits. Coordinates are the device pixels of the
// device recorded for (`pixels_per_inch`); fonts are measured at that resolution. Text,
// lines, rectangles, ellipses, fills, clipping and the colours and pens they use are
// recorded; inverting, focus rectangles and pictures cannot be recorded and are left
// out. DrawTextInRect places one line by its alignment (no wrapping) and clips it to
// the rectangle unless kTextNoClip is given. Coordinates beyond the 16-bit range are
// clamped to it.
class MetafileRecorder final : public DrawContext {
 public:
  MetafileRecorder(Size pixels_per_inch, Size target_size);
  ~MetafileRecorder() override;

  // Records a window origin and extent (how a reader maps the picture onto a surface).
  void SetWindow(Point origin, Size extent);
  // Records a marker for deferred item `id` over `area` (relative to the origin).
  void Marker(std::uint16_t id, const Rect& area);

  // The bounding box of everything drawn so far (markers included), in the recording's
  // coordinates; empty when nothing was drawn.
  Rect Extent() const;
  // Whether the box takes in the texts drawn at a point (DrawText), which are measured for
  // it; on at first. A recording whose box nobody reads (a whole page) turns it off and
  // spares the measuring.
  void SetTextExtentTracked(bool tracked) { text_extent_tracked_ = tracked; }

  // The finished bits: header, records, end record. The recorder may go on recording
  // and be finished again.
  std::vector<std::uint8_t> Finish() const;

  Size TargetSize() const override { return size_; }
  Size PixelsPerInch() const override { return dpi_; }
  void SetFont(const FontSpec& font) override;
  void SetTextColor(Color color) override;
  void SetTextBackground(std::optional<Color> color) override;
  void SetPen(Color color, int width, PenStyle style) override;
  void SetBrush(std::optional<Color> color) override;
  void SetClip(std::optional<Rect> clip) override;
  void SetOrigin(Point origin) override { origin_ = origin; }
  Size MeasureText(std::string_view text) override;
  FontMetrics Metrics() override;
  void DrawText(Point at, std::string_view text) override;
  void DrawTextInRect(const Rect& rect, std::string_view text, std::uint32_t align) override;
  void DrawLine(Point from, Point to) override;
  void DrawRectangle(const Rect& rect) override;
  void DrawEllipse(const Rect& rect) override;
  void FillRect(const Rect& rect, Color color) override;
  void InvertRect(const Rect&) override {}
  void DrawFocusRect(const Rect&) override {}
  void DrawPicture(const Picture&, const Rect&) override {}

 private:
  struct State;
  void Emit(std::uint16_t function, std::initializer_list<std::int16_t> params);
  void EmitWords(std::uint16_t function, const std::vector<std::uint16_t>& params);
  void Realise(bool font, bool pen, bool brush);
  int NewSlot();
  void Grow(int left, int top, int right, int bottom);
  void Text(int x, int y, std::string_view text, const std::optional<Rect>& clip);

  Size dpi_;
  Size size_;
  Point origin_;
  bool text_extent_tracked_ = true;
  std::unique_ptr<State> state_;
  std::vector<std::uint16_t> records_;
  std::uint32_t largest_ = 3;
  std::vector<bool> slots_;
  int peak_slots_ = 0;
  bool drawn_ = false;
  int min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
};

// One parsed record: its function and its parameter words.
struct MetafileRecord {
  std::uint16_t function = 0;
  std::vector<std::uint16_t> params;
};

struct ParsedMetafile {
  std::uint16_t object_slots = 0;
  std::uint32_t largest_record = 0;     // words, as counted while parsing
  std::vector<MetafileRecord> records;  // without the end record
};

// Parses metafile bits. Untrusted bytes: a wrong header, a total size that disagrees
// with the bytes, a record shorter than 3 words or running past the end, or a missing
// end record is refused (kDamaged).
MetafileStatus ParseMetafile(std::span<const std::uint8_t> bits, ParsedMetafile& out);

// How a picture is played.
struct PlayOptions {
  // Added to every coordinate when `dest` is not given.
  Point offset;
  // Given: the picture's window (origin and extent records; without them the frame
  // below) is scaled into this rectangle of the target, fonts and pens with it.
  std::optional<Rect> dest;
  Rect frame;  // the window used with `dest` when the picture records none
  // Called for each marker with its id and its rectangle in target coordinates.
  std::function<void(std::uint16_t id, const Rect& area)> on_marker;
};

// Plays a parsed picture onto `target`. A record the player does not know is skipped; a
// known record with too few parameters, an object slot outside the picture's table, or
// an alignment other than top-left refuses the picture (kDamaged), a record over
// kMaxPlayedRecordWords words gives kRecordTooLarge; either stops at that record (what
// was drawn before it stays).
MetafileStatus PlayMetafile(const ParsedMetafile& picture, DrawContext& target,
                            const PlayOptions& options);

// The placeable header of a page file.
struct PlaceableHeader {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t units_per_inch = 0;
};

// The checksum of the first 20 header bytes: exclusive-or of their ten 16-bit words.
std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, 20> header);

// The 22-byte header followed by `bits`.
std::vector<std::uint8_t> MakePlaceableFile(const PlaceableHeader& header,
                                            std::span<const std::uint8_t> bits);

// True when `bytes` start with the placeable key.
bool IsPlaceableFile(std::span<const std::uint8_t> bytes);

// Splits and checks a placeable file: key, checksum, a box of positive size, units per
// inch above 0, then the metafile bits (ParseMetafile).
MetafileStatus ParsePlaceableFile(std::span<const std::uint8_t> bytes, PlaceableHeader& header,
                                  ParsedMetafile& picture);

// Renders a placeable file to a picture at its natural size: the box at its units per
// inch shown at `pixels_per_inch` (the screen's when not given), on white. A picture over
// 16384 pixels in either direction is refused.
DecodedPicture RenderPlaceableFile(std::span<const std::uint8_t> bytes,
                                   std::optional<Size> pixels_per_inch = std::nullopt);

}  // namespace cantaro::platform::gui
