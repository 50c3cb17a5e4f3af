// Pictures and icons: decoding GIF, BMP, PCX, JPEG and ICO pictures into plain pixel
// buffers, and the built-in icons and cursors named by number. A Picture is plain data:
// it can be made, copied and decoded on any thread, and drawn into a rectangle of any
// size through a DrawContext (draw.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

// A decoded picture: width x height pixels, row by row from the top, each 0xAARRGGBB
// (alpha 0 = transparent; not premultiplied).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  Size NaturalSize() const { return {width, height}; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The result of decoding: a picture, or an error text saying why there is none.
struct [[nodiscard]] DecodedPicture {
  Picture picture;
  std::string error;  // empty on success
  bool Ok() const { return error.empty(); }
};

// Picture formats by the extension of a picture's name. kPlaceableMetafile is a recorded
// vector picture with its placeable header (a report's page file, metafile.h), rendered
// at its natural size; it is recognised by its leading key, whatever the name.
enum class PictureFormat : std::uint8_t {
  kUnknown,
  kGif,
  kBmp,
  kPcx,
  kJpeg,
  kIcon,
  kPlaceableMetafile
};

// The format a name's extension selects (".GIF", ".BMP", ".DIB", ".PCX", ".JPG",
// ".JPEG", ".ICO", ".CUR"; any case); kUnknown for other names. Page files (".TMP") are
// kUnknown here: the name says nothing of what such a file holds, so the reader goes by
// the bytes (DecodePictureAnyFormat), which know a placeable metafile by its key.
PictureFormat FormatFromName(std::string_view name);

// Decodes a picture. The bytes are untrusted: a damaged or truncated picture gives an
// error, never a crash. Pictures larger than 16384 pixels in either direction are
// refused. For icons, `icon_index` picks one image of the file (0 = the first; a
// missing index is an error). Safe from any thread.
DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format,
                             int icon_index = 0);

// Decodes a picture whose format is taken from the bytes themselves (signature), for
// names without a known extension: GIF, BMP, JPEG, ICO/CUR, PCX and placeable metafiles.
DecodedPicture DecodePictureAnyFormat(std::span<const std::uint8_t> bytes);

// Encodes a picture as PNG (for screenshots); empty when the picture is empty.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

// Kinds of built-in icon and cursor names.
inline constexpr int kBuiltinSystemSet = 0x01;   // the desktop's standard icons and cursors
inline constexpr int kBuiltinProgramSet = 0x02;  // the program's own icons and cursors

// A built-in icon by kind and identifier (the identifier, not the stored number, which
// is one greater). The system set has the application (32512), stop (32513), question
// (32514), exclamation (32515) and information (32516) icons; the program's set has the
// identifiers 32512-32533 and 32640-32646. Unknown identifiers give an empty picture.
// Size: the desktop's standard icon size. Needs the GUI (carried to the GUI thread).
Picture BuiltinIcon(int kind, int identifier);

// A built-in cursor by kind and identifier: the system set's arrow (32512), I-beam
// (32513), wait (32514), cross (32515), up arrow (32516), sizing shapes (32640-32646),
// no (32648), hand (32649), arrow with hourglass (32650), help (32651); the program's set
// maps 32512-32533 and 32640-32646 to the nearest standard shapes. Unknown: the arrow.
CursorShape BuiltinCursor(int kind, int identifier);

}  // namespace cantaro::platform::gui
