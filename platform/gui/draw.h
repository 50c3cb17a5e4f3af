// Drawing: a device-context-like interface (DrawContext) with fonts, text, lines, boxes
// and pictures; measuring of fonts and text; pixels per inch of the screen.
//
// A DrawContext draws on one target: the backing store of a custom drawn window
// (BeginPaint), or a Picture (PaintOnPicture). A context is used by one thread at a time
// and draws without involving the GUI thread; what is drawn on a window appears when
// the context is flushed or destroyed. Other targets (printer pages, recorded pictures)
// implement the same interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/picture.h"
#include "platform/gui/types.h"

namespace cantaro::platform::gui {

enum class PenStyle : std::uint8_t { kSolid, kDash, kDot, kDashDot, kNone };

// Text alignment bits for DrawTextInRect.
enum TextAlign : std::uint32_t {
  kAlignLeft = 0x0,
  kAlignHCenter = 0x1,
  kAlignRight = 0x2,
  kAlignTop = 0x0,
  kAlignVCenter = 0x4,
  kAlignBottom = 0x8,
  kTextSingleLine = 0x10,  // no wrapping; "\n" is not a break
  kTextWordWrap = 0x20,    // wrap at word boundaries within the rectangle's width
  kTextNoClip = 0x40,      // may draw outside the rectangle
  kTextEllipsis = 0x80,    // single line: "..." at the end of text that does not fit
  kTextMnemonic = 0x100,   // "&x" underlines x; "&&" is a literal "&"
};

class DrawContext {
 public:
  virtual ~DrawContext() = default;

  // The target's size in pixels and its resolution.
  virtual Size TargetSize() const = 0;
  virtual Size PixelsPerInch() const = 0;

  // State: the current font, text colour, text background (nullopt: transparent),
  // pen (outlines and lines) and brush (fills; nullopt: hollow).
  virtual void SetFont(const FontSpec& font) = 0;
  virtual void SetTextColor(Color color) = 0;
  virtual void SetTextBackground(std::optional<Color> color) = 0;
  virtual void SetPen(Color color, int width, PenStyle style) = 0;
  virtual void SetBrush(std::optional<Color> color) = 0;
  // Clips further drawing to `clip` (nullopt: the whole target) and moves the origin.
  virtual void SetClip(std::optional<Rect> clip) = 0;
  virtual void SetOrigin(Point origin) = 0;

  // Measures ANSI text in the current font: the width of a single line and the font's
  // line height.
  virtual Size MeasureText(std::string_view text) = 0;
  virtual FontMetrics Metrics() = 0;

  // Text with its top-left corner at `at` (one line, no wrapping).
  virtual void DrawText(Point at, std::string_view text) = 0;
  // Text laid out in a rectangle by TextAlign bits.
  virtual void DrawTextInRect(const Rect& rect, std::string_view text, std::uint32_t align) = 0;
  virtual void DrawLine(Point from, Point to) = 0;
  // A rectangle outlined with the pen and filled with the brush.
  virtual void DrawRectangle(const Rect& rect) = 0;
  virtual void DrawEllipse(const Rect& rect) = 0;
  virtual void FillRect(const Rect& rect, Color color) = 0;
  // Inverts the colours of a rectangle (selection marks, drag feedback).
  virtual void InvertRect(const Rect& rect) = 0;
  // The dotted focus rectangle.
  virtual void DrawFocusRect(const Rect& rect) = 0;
  // A picture scaled into `dest` (smooth scaling; transparency honoured).
  virtual void DrawPicture(const Picture& picture, const Rect& dest) = 0;
};

// Begins painting a custom drawn window. The context draws on the window's backing
// store (which keeps what was painted before, and is resized with the window); the
// result is shown when Flush is called or the context destroyed. nullptr when the window
// is unknown or not custom drawn. Only one context per window at a time.
class WindowPainter : public DrawContext {
 public:
  // Shows what has been drawn so far.
  virtual void Flush() = 0;
};
std::unique_ptr<WindowPainter> BeginPaint(WindowHandle window);

// A context drawing on `picture` (which must outlive it); the pixels are updated when
// the context is destroyed. The picture's resolution is taken as the screen's.
std::unique_ptr<DrawContext> PaintOnPicture(Picture& picture);

// Fonts and measuring on the screen; safe from any thread.
FontMetrics MeasureFont(const FontSpec& font);
Size MeasureText(const FontSpec& font, std::string_view text);
// The ANSI name of the face a FontSpec is realised with (after substitution).
std::string ResolvedFace(const FontSpec& font);

// Pixels per inch of the screen (horizontally and vertically).
Size ScreenPixelsPerInch();

// What a window (with its children) looks like now, rendered to a picture; for a
// top-level window without the desktop's frame. Empty for unknown windows. For
// screenshots of end-to-end runs and for tests.
Picture CaptureWindow(WindowHandle window);

// The colour the desktop theme gives an element.
Color SystemColor(SystemColorId id);

}  // namespace cantaro::platform::gui
