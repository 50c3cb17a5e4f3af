// Plain value types shared by the native window layer and its callers: window handles,
// points, sizes, rectangles, colours, fonts, key codes and cursor shapes. Nothing here
// depends on the toolkit, so the window and report engines can use these types freely.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace cantaro::platform::gui {

// An opaque handle on a native window, control, menu or menu item. 0 is never a valid
// handle; handles are never reused while the process runs, so a stale handle is simply
// unknown (operations on it do nothing and queries return empty values).
using WindowHandle = std::uint32_t;
inline constexpr WindowHandle kNoWindow = 0;

// A coordinate that means "not given: let the platform choose" (positions of top-level
// and MDI child windows).
inline constexpr int kDefaultCoordinate = std::numeric_limits<int>::min();

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle by its top-left corner and its size, in pixels. An empty rectangle has a
// width or height of 0 or less.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }    // first column past the rectangle
  int Bottom() const { return y + height; }  // first row past the rectangle
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An opaque RGB colour.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

// Colours the desktop theme defines (window background, button face, ...), resolved by
// SystemColor in draw.h.
enum class SystemColorId : std::uint8_t {
  kWindow,  // background of edits and lists
  kWindowText,
  kButtonFace,  // the grey of dialogs, buttons and panels
  kButtonText,
  kButtonHighlight,  // light edge of a raised bevel
  kButtonShadow,     // dark edge of a raised bevel
  kHighlight,        // background of selected rows
  kHighlightText,
  kGrayText,      // disabled text
  kAppWorkspace,  // background of the MDI client area
};

// A font by face, size and weight. Faces the program names that Linux lacks are
// substituted when the font is realised: "MS Sans Serif", "Helv" and "System" become a
// sans-serif screen face, "Arial" becomes Liberation Sans (same metrics). An empty face
// means the system font.
struct FontSpec {
  std::string face;     // ANSI (Windows-1252)
  double points = 8.0;  // size in points (1/72 inch); 0 or less means the default size
  int weight = 400;     // 100-900; 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Measurements of a realised font, in pixels of the device it was measured for.
struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int external_leading = 0;  // extra space the face suggests between lines
  int average_width = 0;     // average character width (width of "x" where the face has none)
  int max_width = 0;
  std::string face;  // ANSI name of the face actually used
};

// Modifier bits reported with keys and mouse actions, and returned by KeyModifiers().
enum KeyModifier : std::uint32_t {
  kModShift = 0x1,
  kModControl = 0x2,
  kModAlt = 0x4,
};

// Mouse buttons reported with mouse actions.
enum MouseButton : std::uint32_t {
  kButtonNone = 0,
  kButtonLeft = 0x1,
  kButtonRight = 0x2,
  kButtonMiddle = 0x4,
};

// Key codes are the desktop's virtual-key numbers, the numbers the engine's key codes are
// built from: letters 'A'-'Z' and digits '0'-'9' are their ASCII codes; the named keys are
// listed here. Keys the platform cannot name are reported as 0 and dropped.
enum VirtualKey : int {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12 /* Alt */,
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21 /* Page Up */,
  kVkNext = 0x22 /* Page Down */,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkHelp = 0x2F,
  kVkNumpad0 = 0x60 /* .. kVkNumpad9 = 0x69 */,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70 /* .. kVkF24 = 0x87 */,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
};

// Mouse cursor shapes the platform can show.
enum class CursorShape : std::uint8_t {
  kArrow,
  kIBeam,
  kWait,
  kCross,
  kUpArrow,
  kSizeAll,
  kSizeNwSe,
  kSizeNeSw,
  kSizeWe,
  kSizeNs,
  kNo,
  kHand,
  kAppStarting,
  kHelp,
  kBlank,
};

}  // namespace cantaro::platform::gui
