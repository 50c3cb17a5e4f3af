/*
 * Moves finished pictures from the painter to the GUI thread: whoever wins Acquire draws on the
 * back image without holding the lock, and Publish or Release makes that image the front one.
 */
#include "platform/gui/canvas.h"

#include <QPainter>

#include "platform/gui/draw.h"

namespace cantaro::platform::gui::detail {

void Canvas::SetSize(QSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

QImage Canvas::Front() const {
  std::lock_guard lock(mutex_);
  return front_;
}

bool Canvas::Acquire() {
  QSize size;
  {
    std::lock_guard lock(mutex_);
    if (painting_) return false;
    painting_ = true;
    size = size_.expandedTo(QSize(1, 1));
  }
  // Runs outside the lock: with painting_ set, no second painter gets past Acquire to touch back_.
  if (back_.size() != size) {
    QImage grown(size, QImage::Format_RGB32);
    const Size dpi = ScreenPixelsPerInch();
    if (dpi.width > 0 && dpi.height > 0) {
      // Dots per inch to dots per metre, rounded: 96 / 0.0254 + 0.5 = 3780.03, stored as 3780.
      grown.setDotsPerMeterX(static_cast<int>(dpi.width / 0.0254 + 0.5));
      grown.setDotsPerMeterY(static_cast<int>(dpi.height / 0.0254 + 0.5));
    }
    grown.fill(background_);
    if (!back_.isNull()) {
      QPainter keep(&grown);
      keep.drawImage(0, 0, back_);
    }
    back_ = grown;
  }
  return true;
}

void Canvas::Publish() {
  std::lock_guard lock(mutex_);
  front_ = back_;  // a deep copy while a painter is active on back_, else shared
}

void Canvas::Release() {
  std::lock_guard lock(mutex_);
  front_ = back_;
  painting_ = false;
}

}  // namespace cantaro::platform::gui::detail
