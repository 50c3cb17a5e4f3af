// The drawing of controls the engine paints itself: image controls (a picture drawn to
// the control's size, or scrolled inside it with attribute 0x2000) and boxes whose
// colours were set at run time.
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "window/controls/control_object.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/image_lookup.h"

namespace cantaro::window {

namespace f = format;
namespace gui = platform::gui;

// A missing image and an empty one both give no size, so ShownSize needs only one fallback for the
// two.
std::optional<gui::Size> Control::PictureSize() const {
  if (!image_ || image_->Empty()) return std::nullopt;
  return image_->NaturalSize();
}

namespace {
// A colour number as the definitions store them: red in the low byte.
gui::Color ColourOf(int32_t value) {
  // For example 0x00FF8000 gives red 0, green 128 and blue 255; bits above the third byte are
  // dropped.
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
          static_cast<uint8_t>((value >> 16) & 0xFF)};
}

}  // namespace

// Each painter asks this before it draws. While the control is hidden the request is only noted
// and the painter leaves; SetHidden makes up for it through PaintNow.
bool Control::PaintDeferred() {
  if (!hidden_) return false;
  paint_deferred_ = true;
  return true;
}

// Needs hidden_ to be false already, or the painter would defer again. The scrolled case is tested
// before the plain image because a scrolled picture is an image too.
void Control::PaintNow() {
  paint_deferred_ = false;
  if (type_ == f::kBox) PaintBox();
  else if (ScrollsPicture()) PaintScrolledPicture();
  else if (type_ == f::kImage) PaintFittedPicture();
}

void Control::PaintFittedPicture() {
  if (native_ == gui::kNoWindow || PaintDeferred()) return;
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native_);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  painter->FillRect(
      {0, 0, size.width, size.height},
      image_fill_ ? ColourOf(*image_fill_) : gui::SystemColor(gui::SystemColorId::kButtonFace));
  if (image_ && !image_->Empty()) painter->DrawPicture(*image_, {0, 0, size.width, size.height});
  painter->Flush();
}

// The picture is replaced even without a window. A scrolled one goes through the whole layout,
// since a new natural size changes the bars' ranges; a size given earlier by SetShownSize stays in
// force for the new picture.
void Control::ShowPicture(const std::string& name) {
  ImageName image;
  image.file = name;
  image_ = LoadNamedPicture(image);
  if (native_ == gui::kNoWindow) return;
  if (ScrollsPicture()) LayOutScrolledPicture();
  else PaintFittedPicture();
}

// For a scrolled picture this sizes the picture and leaves the wanted rectangle alone; otherwise
// it resizes the control itself. A negative scrolled size becomes 0, and then only the background
// is painted.
void Control::SetShownSize(int width, int height) {
  if (native_ == gui::kNoWindow) return;
  if (ScrollsPicture()) {
    shown_size_ = gui::Size{std::max(0, width), std::max(0, height)};
    LayOutScrolledPicture();
    return;
  }
  gui::Rect r = gui::GetRect(native_);
  r.width = width;
  r.height = height;
  gui::SetRect(native_, r);
  PaintFittedPicture();
}

gui::Size Control::ShownSize() const {
  if (ScrollsPicture()) {
    if (shown_size_) return *shown_size_;
    return PictureSize().value_or(gui::Size{});
  }
  if (native_ == gui::kNoWindow) return {};
  gui::Rect r = gui::GetRect(native_);
  return {r.width, r.height};
}

bool Control::ScrollsPicture() const { return type_ == f::kImage && attribute_2000_; }

void Control::LayOutScrolledPicture() {
  if (native_ == gui::kNoWindow) return;
  // The rectangle asked for is kept apart from the clipped one, so the control can grow back.
  // Wanted 800 wide at x 10 in a parent of 500, it gets 490; once the parent is 900 wide it gets
  // its 800 again.
  if (!wanted_rect_) wanted_rect_ = gui::GetRect(native_);
  // The control is kept within its parent's client area, so that its scroll bars can be
  // reached however large it was made (a page is created at its natural size).
  gui::Rect r = *wanted_rect_;
  gui::Size room = gui::GetClientSize(gui::ParentOf(native_));
  if (room.width > 0 && room.height > 0) {
    // A negative x counts as 0 here, and a control that starts beyond the parent's edge still
    // keeps a size of 1.
    r.width = std::max(1, std::min(r.width, room.width - std::max(0, r.x)));
    r.height = std::max(1, std::min(r.height, room.height - std::max(0, r.y)));
  }
  if (gui::GetRect(native_) != r) gui::SetRect(native_, r);
  scroll_.picture = ShownSize();
  // Twice: a bar that appears takes room from the other direction.
  for (int pass = 0; pass < 2; ++pass) {
    // Take a 200 by 300 picture in a 200 by 200 control: the first pass brings up the vertical
    // bar, which narrows the viewport below 200, and only the second pass sees that a horizontal
    // bar is needed too.
    scroll_.viewport = gui::GetClientSize(native_);
    if (scroll_.viewport.width <= 0 || scroll_.viewport.height <= 0)
      scroll_.viewport = {r.width, r.height};
    scroll_.Clamp();
    SetScrollBars();
  }
  PaintScrolledPicture();
}

// This can change the offset as well as the bars, so it has to run before the picture is painted.
void Control::SetScrollBars() {
  // A direction without its bar does not scroll: the picture's start shows.
  if (!hscroll_) scroll_.offset.x = 0;
  if (!vscroll_) scroll_.offset.y = 0;
  const std::pair<gui::ScrollBarId, bool> bars[] = {{gui::ScrollBarId::kHorizontal, hscroll_},
                                                    {gui::ScrollBarId::kVertical, vscroll_}};
  for (auto [bar, on] : bars) {
    if (!on) {
      gui::ShowScrollBar(native_, bar, false);
      continue;
    }
    const bool horizontal = bar == gui::ScrollBarId::kHorizontal;
    gui::ScrollInfo info;
    info.maximum = horizontal ? scroll_.MaxX() : scroll_.MaxY();
    info.page = horizontal ? scroll_.viewport.width : scroll_.viewport.height;
    info.position = horizontal ? scroll_.offset.x : scroll_.offset.y;
    gui::SetScrollInfo(native_, bar, info, false);  // shown only while there is a range
  }
}

void Control::PaintBox() {
  if (native_ == gui::kNoWindow || PaintDeferred()) return;
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native_);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  std::optional<int32_t> fill = box_fill_;
  // A colour set at run time wins over the definition's pen. A pen fill of -1 means no fill
  // colour, which leaves the button face.
  if (!fill && record_->pen && record_->pen->fill != -1) fill = record_->pen->fill;
  std::optional<int32_t> frame = box_frame_;
  if (!frame && record_->pen) frame = record_->pen->line;
  painter->FillRect({0, 0, size.width, size.height},
                    fill ? ColourOf(*fill) : gui::SystemColor(gui::SystemColorId::kButtonFace));
  if (!frame || *frame != -1) {  // -1: no frame
    painter->SetPen(frame ? ColourOf(*frame) : gui::Color{0, 0, 0}, 1, gui::PenStyle::kSolid);
    // Without a brush the rectangle is only outlined and the fill painted above stays visible.
    painter->SetBrush(std::nullopt);
    painter->DrawRectangle({0, 0, size.width, size.height});
  }
  painter->Flush();
}

void Control::PaintScrolledPicture() {
  if (native_ == gui::kNoWindow || PaintDeferred()) return;
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native_);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  painter->FillRect(
      {0, 0, size.width, size.height},
      image_fill_ ? ColourOf(*image_fill_) : gui::SystemColor(gui::SystemColorId::kButtonFace));
  // The whole picture is drawn shifted back by the offset and the window cuts off the rest: at
  // offset 30 its left edge lies at -30, so column 30 shows first. Until the layout has set the
  // picture size, only the background appears.
  if (image_ && !image_->Empty() && scroll_.picture.width > 0 && scroll_.picture.height > 0)
    painter->DrawPicture(*image_, {-scroll_.offset.x, -scroll_.offset.y, scroll_.picture.width,
                                   scroll_.picture.height});
  painter->Flush();
}

Control::~Control() = default;

}  // namespace cantaro::window
