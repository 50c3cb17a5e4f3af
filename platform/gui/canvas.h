// Private: the backing store of a window the engine paints, shared between the painting
// procedure thread and the GUI thread.
//
// The painter draws on `back` without the GUI thread; Publish hands a copy to the GUI
// thread as `front`, which the widget shows. The mutex guards only the exchange of
// images and the size (copies of QImage are cheap and share their pixels), so the GUI
// thread never waits for painting to finish.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <mutex>

namespace cantaro::platform::gui::detail {

class Canvas {
 public:
  explicit Canvas(QColor background) : background_(background) {}

  // GUI thread: the widget's client size changed.
  void SetSize(QSize size);
  // GUI thread: the picture to show (null before the first Publish).
  QImage Front() const;

  // Painter side. Acquire fails while another painter holds the canvas; on success the
  // back image has the current client size (what was painted before is kept).
  bool Acquire();
  QImage& Back() { return back_; }
  void Publish();
  void Release();

 private:
  mutable std::mutex mutex_;
  QColor background_;
  QSize size_;
  QImage front_;
  bool painting_ = false;
  QImage back_;  // owned by the painter while painting_
};

}  // namespace cantaro::platform::gui::detail
