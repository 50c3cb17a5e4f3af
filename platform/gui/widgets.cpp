/*
 * Turns Qt input into NativeEvents that carry the widget's handle, and shows state that is changed
 * through method calls. CanvasArea paints the front image of a Canvas made on first use, inverts a
 * blinking caret over it, and passes mouse, wheel and scroll bar input to Dispatch. KeyLetterLabel
 * splits a marked text into the key letter and the plain text, then paints the marked form itself.
 * SheetWidget keeps a tab row and a page stack in step through current_; a tab click is undone and
 * reported, and the page turns only when Select is called.
 */
#include "platform/gui/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/gui/draw.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui::detail {

CanvasArea::CanvasArea(QWidget* parent, WindowHandle handle, bool raw_keys)
    : QAbstractScrollArea(parent), handle_(handle), raw_keys_(raw_keys) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, Qt sends moves only while a button is held, so an area without raw_keys
  // reports drags but no plain hovering.
  viewport()->setMouseTracking(raw_keys);
  setFocusPolicy(raw_keys ? Qt::StrongFocus : Qt::NoFocus);
  ConnectBar(horizontalScrollBar(), 0);
  ConnectBar(verticalScrollBar(), 1);
  blink_.setInterval(500);
  // Each tick flips the phase and repaints just the caret's rectangle; paintEvent then draws the
  // canvas there again, with or without the caret on top.
  connect(&blink_, &QTimer::timeout, this, [this] {
    caret_on_ = !caret_on_;
    viewport()->update(QRect(caret_position_, caret_size_));
  });
}

void ReportScrollActions(QScrollBar* bar, QObject* context,
                         std::function<void(ScrollAction)> report) {
  QObject::connect(bar, &QScrollBar::actionTriggered, context, [report](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: report(ScrollAction::kLineUp); break;
      case QAbstractSlider::SliderSingleStepAdd: report(ScrollAction::kLineDown); break;
      case QAbstractSlider::SliderPageStepSub: report(ScrollAction::kPageUp); break;
      case QAbstractSlider::SliderPageStepAdd: report(ScrollAction::kPageDown); break;
      case QAbstractSlider::SliderToMinimum: report(ScrollAction::kTop); break;
      case QAbstractSlider::SliderToMaximum: report(ScrollAction::kBottom); break;
      case QAbstractSlider::SliderMove: report(ScrollAction::kThumbTrack); break;
      default: break;
    }
  });
  // Letting the thumb go is a signal of its own, not a slider action, so the final kThumbPosition
  // is reported from here.
  QObject::connect(bar, &QScrollBar::sliderReleased, context,
                   [report] { report(ScrollAction::kThumbPosition); });
}

void CanvasArea::ConnectBar(QScrollBar* bar, int which) {
  const ScrollBarId id = which == 0 ? ScrollBarId::kHorizontal : ScrollBarId::kVertical;
  auto report = [this, id, bar](ScrollAction action) {
    NativeEvent e;
    e.type = NativeEventType::kScroll;
    e.window = handle_;
    e.bar = id;
    e.scroll_action = action;
    // Qt emits actionTriggered after moving the slider position but before updating value(), so
    // value() would still give the old position here.
    e.value = bar->sliderPosition();
    Dispatch(e);
  };
  ReportScrollActions(bar, this, report);
}

std::shared_ptr<Canvas> CanvasArea::GetCanvas() {
  if (!canvas_) {
    // The canvas gets the palette's background colour as it stands at this first call, and the
    // viewport's current size; later sizes come from resizeEvent and Relayout.
    canvas_ = std::make_shared<Canvas>(palette().color(backgroundRole()));
    canvas_->SetSize(viewport()->size());
  }
  return canvas_;
}

// Sets the caret's size and leaves it hidden until ShowCaret(true). The whole viewport is
// repainted because the old size, and with it the old caret's rectangle, has just been
// overwritten.
void CanvasArea::SetCaret(QSize size) {
  caret_size_ = size;
  caret_exists_ = true;
  caret_visible_ = false;
  blink_.stop();
  viewport()->update();
}

void CanvasArea::MoveCaret(QPoint position) {
  // The old place has to be repainted before the position changes, or the caret's image would stay
  // behind there.
  viewport()->update(QRect(caret_position_, caret_size_));
  caret_position_ = position;
  // Starts the new place in the lit phase, so a moving caret does not vanish for half a blink. A
  // hidden caret stays hidden, since paintEvent also tests caret_visible_.
  caret_on_ = true;
  viewport()->update(QRect(caret_position_, caret_size_));
}

void CanvasArea::ShowCaret(bool visible) {
  if (!caret_exists_) return;
  caret_visible_ = visible;
  caret_on_ = visible;
  if (visible) blink_.start();
  else blink_.stop();
  viewport()->update(QRect(caret_position_, caret_size_));
}

void CanvasArea::RemoveCaret() {
  caret_exists_ = false;
  caret_visible_ = false;
  blink_.stop();
  viewport()->update();
}

void CanvasArea::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  if (canvas_) {
    const QImage front = canvas_->Front();
    // Canvas and viewport share one coordinate system, so only the exposed rectangle is copied,
    // unscaled.
    if (!front.isNull()) painter.drawImage(event->rect(), front, event->rect());
  }
  if (caret_exists_ && caret_visible_ && caret_on_) {
    // XOR with white inverts what lies beneath, so the caret shows on light and dark alike: black
    // turns white, and red (255,0,0) turns cyan (0,255,255). The canvas must be drawn first.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(caret_position_, caret_size_), Qt::white);
  }
}

void CanvasArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (canvas_) canvas_->SetSize(viewport()->size());
}

// The point is relative to the viewport. `button` is the one that caused the event (none for a
// move), while `buttons` are those held once it has happened, so a release no longer lists its own
// button.
void CanvasArea::ReportMouse(int type, QMouseEvent* event) {
  NativeEvent e;
  e.type = static_cast<NativeEventType>(type);
  e.window = handle_;
  e.point = {event->position().toPoint().x(), event->position().toPoint().y()};
  e.button = ButtonsFromQt(event->button());
  e.buttons = ButtonsFromQt(event->buttons());
  e.modifiers = ModifiersFromQt(event->modifiers());
  Dispatch(e);
}

void CanvasArea::mousePressEvent(QMouseEvent* event) {
  if (raw_keys_) setFocus(Qt::MouseFocusReason);
  ReportMouse(static_cast<int>(NativeEventType::kMouseDown), event);
}
void CanvasArea::mouseReleaseEvent(QMouseEvent* event) {
  ReportMouse(static_cast<int>(NativeEventType::kMouseUp), event);
}
// Qt sends this in place of the second press, so a double click reports down, up, double click,
// up. Focus was already taken by the first press.
void CanvasArea::mouseDoubleClickEvent(QMouseEvent* event) {
  ReportMouse(static_cast<int>(NativeEventType::kMouseDoubleClick), event);
}
void CanvasArea::mouseMoveEvent(QMouseEvent* event) {
  ReportMouse(static_cast<int>(NativeEventType::kMouseMove), event);
}

void CanvasArea::wheelEvent(QWheelEvent* event) {
  NativeEvent e;
  e.type = NativeEventType::kMouseWheel;
  e.window = handle_;
  e.value = event->angleDelta().y();
  e.point = {event->position().toPoint().x(), event->position().toPoint().y()};
  e.modifiers = ModifiersFromQt(event->modifiers());
  Dispatch(e);
  event->accept();
}

// Keys of custom windows are reported by the input filter (input_filter.cpp), which
// sees them first; these handlers only keep them from reaching the parents.
void CanvasArea::keyPressEvent(QKeyEvent* event) {
  if (raw_keys_) event->accept();
  else QAbstractScrollArea::keyPressEvent(event);
}
void CanvasArea::keyReleaseEvent(QKeyEvent* event) {
  if (raw_keys_) event->accept();
  else QAbstractScrollArea::keyReleaseEvent(event);
}
bool CanvasArea::focusNextPrevChild(bool next) {
  // Tab inside a custom window is a key like any other.
  return raw_keys_ ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

KeyLetterLabel::KeyLetterLabel(const QString& marked, QWidget* parent) : QLabel(parent) {
  SetMarkedText(marked);
}

// Finds the first mark that is not "&&". "&Artist:" gives 'A' (65); "R&&D &5" skips the pair and
// gives '5' (53); "&-x&B" gives 0, since the search ends at the first mark even when no letter or
// digit A-Z, 0-9 follows it. A trailing "&" marks nothing.
void KeyLetterLabel::SetMarkedText(const QString& marked) {
  marked_ = marked;
  key_letter_ = 0;
  for (qsizetype i = 0; i + 1 < marked.size(); ++i) {
    if (marked[i] != u'&') continue;
    if (marked[i + 1] == u'&') {  // "&&" shows an ampersand
      ++i;
      continue;
    }
    const QChar letter = marked[i + 1].toUpper();
    if ((letter >= u'A' && letter <= u'Z') || (letter >= u'0' && letter <= u'9'))
      key_letter_ = letter.unicode();
    break;
  }
  setText(StripMnemonic(marked));  // what assistive tools read and the size is taken from
}

void KeyLetterLabel::paintEvent(QPaintEvent* event) {
  if (key_letter_ == 0) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // QLabel's own painting is bypassed for marked texts, so the frame has to be drawn here too.
  drawFrame(&painter);
  int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic;
  if (wordWrap()) flags |= Qt::TextWordWrap;
  style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), marked_,
                        foregroundRole());
}

SheetWidget::SheetWidget(QWidget* parent, WindowHandle handle)
    : QWidget(parent), handle_(handle), bar_(new QTabBar(this)), pages_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(pages_, 1);
  pages_->setFrameShape(QFrame::StyledPanel);
  // Shown explicitly: in a window that is still hidden the layout would otherwise count
  // the row as hidden and give it no height.
  bar_->show();
  pages_->show();
  // With tab 0 current, a click on tab 2 arrives as wanted = 2: the row goes back to 0,
  // kTabChanging carries 2, and the page turns only if Select(2) follows. A negative index means
  // that no tab is left.
  connect(bar_, &QTabBar::currentChanged, this, [this](int wanted) {
    if (wanted == current_ || wanted < 0) return;
    // Hold the change back: the engine asks the window's body first and applies it.
    {
      const QSignalBlocker block(bar_);
      bar_->setCurrentIndex(current_);
    }
    NativeEvent e;
    e.type = NativeEventType::kTabChanging;
    e.window = handle_;
    e.value = wanted;
    Dispatch(e);
  });
}

// The tab row's height comes from its tabs: after a change the row and the pages are laid
// out again at once, since a sheet made in a hidden window is not laid out by the toolkit
// until something resizes it, and a row laid out without tabs has no height.
void SheetWidget::Relayout() {
  if (layout() == nullptr) return;
  // A tab row that is not visible yet does not tell its layout that its size changed.
  bar_->updateGeometry();
  layout()->invalidate();
  layout()->activate();
  layout()->setGeometry(contentsRect());
  if (QLayout* stack = pages_->layout()) {
    stack->activate();
    stack->setGeometry(pages_->contentsRect());
  }
}

// Page and tab are both appended, which keeps page i under tab i; the other methods rely on that.
// Signals are blocked because the row selects its first tab by itself, which would otherwise be
// reported as the user's pick. Later pages leave the selection alone.
QWidget* SheetWidget::AddPage(const QString& title) {
  auto* page = new QWidget();
  pages_->addWidget(page);
  {
    const QSignalBlocker block(bar_);
    bar_->addTab(title);
    if (current_ < 0) {
      current_ = 0;
      bar_->setCurrentIndex(0);
    }
  }
  pages_->setCurrentIndex(current_);
  Relayout();
  return page;
}

// Takes the page out of the stack without deleting it. Signals are blocked so that the row's own
// reselection is not reported as a user's pick.
void SheetWidget::RemovePage(QWidget* page) {
  const int index = pages_->indexOf(page);
  if (index < 0) return;
  const QSignalBlocker block(bar_);
  pages_->removeWidget(page);
  bar_->removeTab(index);
  // Keeps the same page current where possible. Of three pages with 2 current, removing page 0
  // leaves two, so current_ becomes 1; with 1 current it becomes 0. Removing the current page
  // selects the one after it, or the one before when it was last; removing the only page gives -1.
  if (current_ >= bar_->count()) current_ = bar_->count() - 1;
  else if (index < current_) --current_;
  bar_->setCurrentIndex(current_);
  pages_->setCurrentIndex(current_);
  Relayout();
}

void SheetWidget::SetTitle(QWidget* page, const QString& title) {
  const int index = pages_->indexOf(page);
  if (index >= 0) bar_->setTabText(index, title);
  Relayout();
}

// Completes a change held back by the currentChanged handler. An index out of range is ignored,
// and the blocker keeps the selection from being reported again.
void SheetWidget::Select(int index) {
  if (index < 0 || index >= bar_->count()) return;
  current_ = index;
  const QSignalBlocker block(bar_);
  bar_->setCurrentIndex(index);
  pages_->setCurrentIndex(index);
}

int SheetWidget::Count() const { return bar_->count(); }

}  // namespace cantaro::platform::gui::detail
