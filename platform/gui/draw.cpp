// Drawing contexts over QPainter, and font measuring. A context paints on a QImage, which
// Qt allows on any thread, so painting never involves the GUI thread; only showing the
// result of a window's painting is posted to it.
#include "platform/gui/draw.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <atomic>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

// Zero means the resolution has not been read yet. Only g_dpi_x is tested, so it is stored last: a
// thread that sees it set finds g_dpi_y set too.
std::atomic<int> g_dpi_x{0};
std::atomic<int> g_dpi_y{0};

// A 1x1 image with the screen's resolution, to measure with on any thread.
QImage& MeasuringDevice() {
  // One image for each thread, so measuring needs no lock. Its resolution is fixed at the thread's
  // first use.
  thread_local QImage image = [] {
    QImage made(1, 1, QImage::Format_RGB32);
    const Size dpi = ScreenPixelsPerInch();
    if (dpi.width > 0 && dpi.height > 0) {
      // Qt keeps whole dots per metre: 96 per inch becomes 3780 (3779.5 rounded), which
      // PixelsPerInch turns back into 96.
      made.setDotsPerMeterX(static_cast<int>(dpi.width / 0.0254 + 0.5));
      made.setDotsPerMeterY(static_cast<int>(dpi.height / 0.0254 + 0.5));
    }
    return made;
  }();
  return image;
}

// The outline of a rectangle drawn by a one-pixel pen stays inside it.
QRect Inner(const Rect& r) {
  // drawRect with such a pen covers one pixel more than the QRect's width and height. A width of
  // 10 is passed as 9 and paints 10 columns; an empty size stays 0 instead of going negative.
  return QRect(r.x, r.y, std::max(0, r.width - 1), std::max(0, r.height - 1));
}

// Text colour, pen and brush are kept here and handed to the QPainter by each drawing call,
// because text and outlines share the painter's single pen. Font, clip and origin go to the
// painter at once.
class PainterContext : public WindowPainter {
 public:
  // Paints on `image`; `canvas` (window painting) or `picture` (painting on a picture)
  // receive the result.
  PainterContext(QImage* image, std::shared_ptr<Canvas> canvas, WindowHandle window,
                 Picture* picture)
      : image_(image), canvas_(std::move(canvas)), window_(window), picture_(picture) {
    // The painter must be active before SetFont, which sets the font on it.
    painter_.begin(image_);
    SetFont(FontSpec{});
  }
  // Painting ends first, so that the painter no longer uses the image when the canvas is released
  // or the pixels are copied into the picture. A window context has only a canvas, a picture
  // context only a picture.
  ~PainterContext() override {
    painter_.end();
    if (canvas_) {
      canvas_->Release();
      Repaint();
    }
    if (picture_ != nullptr) *picture_ = FromQt(*image_);
  }

  Size TargetSize() const override { return {image_->width(), image_->height()}; }
  Size PixelsPerInch() const override {
    return {static_cast<int>(image_->dotsPerMeterX() * 0.0254 + 0.5),
            static_cast<int>(image_->dotsPerMeterY() * 0.0254 + 0.5)};
  }

  void SetFont(const FontSpec& font) override {
    // Binding the font to the image resolves point sizes at the image's resolution, not at some
    // default device's.
    font_ = QFont(detail::ToQt(font), image_);
    painter_.setFont(font_);
  }
  void SetTextColor(Color color) override { text_ = detail::ToQt(color); }
  void SetTextBackground(std::optional<Color> color) override {
    text_background_ = color ? std::optional<QColor>(detail::ToQt(*color)) : std::nullopt;
  }
  void SetPen(Color color, int width, PenStyle style) override {
    // Widths of 0 and below draw as one pixel. Such a pen is cosmetic, so no transform can widen
    // it.
    pen_ = QPen(detail::ToQt(color), std::max(1, width), ToQt(style));
    pen_.setCosmetic(width <= 1);
  }
  void SetBrush(std::optional<Color> color) override {
    brush_ = color ? QBrush(detail::ToQt(*color)) : QBrush(Qt::NoBrush);
  }
  void SetClip(std::optional<Rect> clip) override {
    // The rectangle replaces an earlier clip and is read relative to the origin in force now; a
    // later SetOrigin does not move it.
    if (clip) painter_.setClipRect(detail::ToQt(*clip));
    else painter_.setClipping(false);
  }
  void SetOrigin(Point origin) override {
    // The reset makes origins absolute: setting (10, 0) twice leaves the origin at 10, not 20.
    painter_.resetTransform();
    painter_.translate(origin.x, origin.y);
  }

  Size MeasureText(std::string_view text) override {
    const QFontMetrics fm = painter_.fontMetrics();
    // The height comes from the font alone, so empty text measures 0 wide and one line high.
    return {fm.horizontalAdvance(detail::ToQt(text)), fm.height()};
  }
  FontMetrics Metrics() override { return MetricsOf(font_, image_); }

  void DrawText(Point at, std::string_view text) override {
    const QString s = detail::ToQt(text);
    const QFontMetrics fm = painter_.fontMetrics();
    if (text_background_) {
      painter_.fillRect(QRect(at.x, at.y, fm.horizontalAdvance(s), fm.height()), *text_background_);
    }
    painter_.setPen(text_);
    // Qt places text by its baseline, hence the ascent: with at.y 20 and an ascent of 12, the
    // baseline lies at 32.
    painter_.drawText(QPoint(at.x, at.y + fm.ascent()), s);
  }

  void DrawTextInRect(const Rect& rect, std::string_view text, std::uint32_t align) override {
    QString s = detail::ToQt(text);
    int flags = 0;
    // Left and top are zero bits and cannot be tested, so they are what remains when no other bit
    // is set. Right wins over centre, and bottom over vertical centre. For example, 0x5 centres
    // both ways.
    flags |= (align & kAlignRight)     ? Qt::AlignRight
             : (align & kAlignHCenter) ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
    flags |= (align & kAlignBottom)    ? Qt::AlignBottom
             : (align & kAlignVCenter) ? Qt::AlignVCenter
                                       : Qt::AlignTop;
    if (align & kTextSingleLine) flags |= Qt::TextSingleLine;
    if (align & kTextWordWrap) flags |= Qt::TextWordWrap;
    if (align & kTextNoClip) flags |= Qt::TextDontClip;
    flags |= (align & kTextMnemonic) ? Qt::TextShowMnemonic : 0;
    const QRect box = detail::ToQt(rect);
    // Shortening works on the width of one line, so the ellipsis bit has no effect without
    // kTextSingleLine.
    if ((align & kTextEllipsis) && (align & kTextSingleLine)) {
      s = painter_.fontMetrics().elidedText(s, Qt::ElideRight, box.width());
    }
    // The background covers the whole box, unlike DrawText, which fills only behind the text.
    if (text_background_) painter_.fillRect(box, *text_background_);
    painter_.setPen(text_);
    painter_.drawText(box, flags, s);
  }

  void DrawLine(Point from, Point to) override {
    painter_.setPen(pen_);
    painter_.drawLine(from.x, from.y, to.x, to.y);
  }
  void DrawRectangle(const Rect& rect) override {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    // Without an outline the full rectangle is filled; going through Inner would leave the last
    // row and column unpainted.
    if (pen_.style() == Qt::NoPen) painter_.fillRect(detail::ToQt(rect), brush_);
    else painter_.drawRect(Inner(rect));
  }
  void DrawEllipse(const Rect& rect) override {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    painter_.drawEllipse(Inner(rect));
  }
  void FillRect(const Rect& rect, Color color) override {
    painter_.fillRect(detail::ToQt(rect), detail::ToQt(color));
  }
  void InvertRect(const Rect& rect) override {
    painter_.save();
    // XOR with white flips every colour bit, 0x102030 becoming 0xEFDFCF, so a second call on the
    // same rectangle restores it. The restore below matters: with this mode left on, later drawing
    // would be XORed as well.
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_.fillRect(detail::ToQt(rect), Qt::white);
    painter_.restore();
  }
  void DrawFocusRect(const Rect& rect) override {
    painter_.save();
    // Being XORed, the dots stay visible on light and dark ground, and drawing the same rectangle
    // again removes them. The save also protects the painter's pen and brush.
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen dotted(Qt::white, 1, Qt::DotLine);
    dotted.setCosmetic(true);
    painter_.setPen(dotted);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(Inner(rect));
    painter_.restore();
  }
  void DrawPicture(const Picture& picture, const Rect& dest) override {
    // A buffer shorter than its stated size would be read past its end: a 4 by 3 picture needs 12
    // pixels.
    if (dest.Empty() || picture.Empty() ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height)
      return;
    // The pixels are drawn where they are, without a copy. An opaque picture (a report's
    // page, a photograph) is drawn as one without alpha, which the scaled drawing does
    // several times faster.
    const bool opaque = std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                    [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    // The image only borrows the buffer, which must stay unchanged until drawImage returns. Rows
    // are packed without padding, so 10 pixels make a line of 40 bytes.
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                       picture.height, static_cast<qsizetype>(picture.width) * 4,
                       opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.drawImage(detail::ToQt(dest), image);
    painter_.restore();
  }

  void Flush() override {
    if (!canvas_) return;
    // Publishing comes before the post, since the GUI thread may handle the repaint at once.
    canvas_->Publish();
    Repaint();
  }

 private:
  void Repaint() {
    // The handle is copied rather than `this` captured, because the posted call can run after the
    // context is gone; the destructor posts one itself. If the window has gone by then, Lookup
    // finds nothing and the repaint is dropped.
    const WindowHandle window = window_;
    PostToGui([window] {
      NativeWindow* w = Lookup(window);
      if (w != nullptr && w->area) w->area->viewport()->update();
    });
  }

  // Not owned: it belongs to the canvas, or to the ImageHolder of a PictureContext.
  QImage* image_;
  // Shared ownership keeps the canvas alive if its window is destroyed during painting.
  std::shared_ptr<Canvas> canvas_;
  WindowHandle window_;
  Picture* picture_;
  QPainter painter_;
  QFont font_;
  QColor text_ = Qt::black;
  std::optional<QColor> text_background_;
  QPen pen_{Qt::black};
  QBrush brush_{Qt::NoBrush};
};

// A picture target owns its image while the context lives. The image is held in a base
// that is built before and destroyed after the painting base, which writes the picture
// back from it.
struct ImageHolder {
  std::unique_ptr<QImage> image;
};
class PictureContext : private ImageHolder, public PainterContext {
 public:
  // The painting base takes the pointer from the holder, as `owned` has already been moved from.
  // With no canvas, destruction writes the picture back and posts no repaint.
  PictureContext(std::unique_ptr<QImage> owned, Picture& picture)
      : ImageHolder{std::move(owned)}, PainterContext(image.get(), nullptr, kNoWindow, &picture) {}
};

// Gives nullptr for a picture that is empty or cannot be converted.
std::unique_ptr<QImage> ImageFor(const Picture& picture) {
  QImage image = picture.Empty() ? QImage() : detail::ToQt(picture);
  if (image.isNull()) return nullptr;
  // Premultiplied alpha is the form QPainter blends in, which spares a conversion for each drawing
  // operation.
  auto owned = std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  const Size dpi = ScreenPixelsPerInch();
  if (dpi.width > 0 && dpi.height > 0) {
    owned->setDotsPerMeterX(static_cast<int>(dpi.width / 0.0254 + 0.5));
    owned->setDotsPerMeterY(static_cast<int>(dpi.height / 0.0254 + 0.5));
  }
  return owned;
}

}  // namespace

std::unique_ptr<WindowPainter> BeginPaint(WindowHandle window) {
  // The window is looked up on the GUI thread; everything after that stays on the caller's thread.
  std::shared_ptr<Canvas> canvas = OnGui([&]() -> std::shared_ptr<Canvas> {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->area) return nullptr;
    return w->area->GetCanvas();
  });
  // A successful Acquire is paired with the Release in the context's destructor, so the context
  // must be destroyed before the window can be expected to accept another.
  if (!canvas || !canvas->Acquire()) return nullptr;
  QImage* back = &canvas->Back();
  return std::make_unique<PainterContext>(back, std::move(canvas), window, nullptr);
}

std::unique_ptr<DrawContext> PaintOnPicture(Picture& picture) {
  std::unique_ptr<QImage> image = ImageFor(picture);
  if (!image) return nullptr;
  return std::make_unique<PictureContext>(std::move(image), picture);
}

FontMetrics MeasureFont(const FontSpec& font) {
  if (!GuiRunning()) return {};
  return MetricsOf(detail::ToQt(font), &MeasuringDevice());
}

Size MeasureText(const FontSpec& font, std::string_view text) {
  if (!GuiRunning()) return {};
  QImage& device = MeasuringDevice();
  // Font and metrics use the same device, so sizes match those of a context at the screen's
  // resolution.
  const QFontMetrics fm(QFont(detail::ToQt(font), &device), &device);
  return {fm.horizontalAdvance(detail::ToQt(text)), fm.height()};
}

std::string ResolvedFace(const FontSpec& font) { return MeasureFont(font).face; }

Size ScreenPixelsPerInch() {
  // After the first successful reading the GUI thread is not asked again, so a later change of
  // resolution goes unnoticed. Threads racing here merely each ask once.
  if (g_dpi_x.load() == 0) {
    const Size dpi = OnGui([] {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (screen == nullptr) return Size{96, 96};
      return Size{static_cast<int>(screen->logicalDotsPerInchX() + 0.5),
                  static_cast<int>(screen->logicalDotsPerInchY() + 0.5)};
    });
    // This fallback is not stored, so the next call asks again; the 96 used when there is no
    // screen is stored.
    if (dpi.width <= 0) return Size{96, 96};
    g_dpi_y = dpi.height;
    g_dpi_x = dpi.width;
  }
  return {g_dpi_x.load(), g_dpi_y.load()};
}

Picture CaptureWindow(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer) return Picture{};
    // Widgets may be rendered only on their own thread, so the grab and the conversion both run
    // there.
    return FromQt(w->outer->grab().toImage());
  });
}

Color SystemColor(SystemColorId id) {
  return OnGui([&] {
    // The palette is fetched on each call, so a changed theme shows at the next request.
    const QPalette palette = QApplication::palette();
    switch (id) {
      case SystemColorId::kWindow: return FromQt(palette.color(QPalette::Base));
      case SystemColorId::kWindowText: return FromQt(palette.color(QPalette::Text));
      case SystemColorId::kButtonFace: return FromQt(palette.color(QPalette::Button));
      case SystemColorId::kButtonText: return FromQt(palette.color(QPalette::ButtonText));
      case SystemColorId::kButtonHighlight: return FromQt(palette.color(QPalette::Light));
      case SystemColorId::kButtonShadow: return FromQt(palette.color(QPalette::Dark));
      case SystemColorId::kHighlight: return FromQt(palette.color(QPalette::Highlight));
      case SystemColorId::kHighlightText: return FromQt(palette.color(QPalette::HighlightedText));
      case SystemColorId::kGrayText:
        // Grey text is the ordinary text role in the palette's disabled group, not a role of its
        // own.
        return FromQt(palette.color(QPalette::Disabled, QPalette::Text));
      case SystemColorId::kAppWorkspace: return FromQt(palette.color(QPalette::Dark));
    }
    return Color{};
  });
}

}  // namespace cantaro::platform::gui
