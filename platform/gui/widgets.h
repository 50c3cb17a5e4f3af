// Private: the few widgets of our own. Each is a shell: it shows what it is given and
// reports what the user does; every decision is the engine's.
#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/gui/canvas.h"
#include "platform/gui/events.h"
#include "platform/gui/types.h"

class QScrollBar;
class QStackedWidget;

namespace cantaro::platform::gui::detail {

// Reports what the user does with `bar` as scroll actions: a line or page step, a jump to
// either end, the thumb dragged (kThumbTrack) and let go (kThumbPosition). The
// connections end with `context`.
void ReportScrollActions(QScrollBar* bar, QObject* context,
                         std::function<void(ScrollAction)> report);

// A window the engine paints: shows its Canvas, reports mouse input (and key input when
// `raw_keys`), has optional scroll bars that only report (the engine scrolls), and
// draws a blinking caret. Window clients of top-level and MDI child windows are canvas
// areas as well, so that the engine may paint their background.
class CanvasArea : public QAbstractScrollArea {
 public:
  CanvasArea(QWidget* parent, WindowHandle handle, bool raw_keys);

  std::shared_ptr<Canvas> GetCanvas();  // made on first use
  QWidget* Client() const { return viewport(); }
  // Lays the viewport and scroll bars out now. The scroll area does this only when it
  // receives its resize event, which a hidden widget gets when first shown; geometry is
  // asked for before that. The canvas follows the viewport's new size, so that what is
  // painted before the first show is painted at the size the window will have.
  void Relayout() {
    setViewportMargins(viewportMargins());
    if (canvas_) canvas_->SetSize(viewport()->size());
  }

  void SetCaret(QSize size);
  void MoveCaret(QPoint position);
  void ShowCaret(bool visible);
  void RemoveCaret();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int, int) override {}  // the engine scrolls
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void ReportMouse(int type, QMouseEvent* event);
  void ConnectBar(QScrollBar* bar, int which);

  WindowHandle handle_;
  bool raw_keys_;
  std::shared_ptr<Canvas> canvas_;
  QSize caret_size_;
  QPoint caret_position_;
  bool caret_exists_ = false;
  bool caret_visible_ = false;
  bool caret_on_ = false;
  QTimer blink_;
};

// A static text whose text may mark a key letter ("&Artist:"): it shows the text without
// the mark and underlines the letter, as prompts do on every desktop. It takes no
// shortcut of its own: the engine moves the focus when the letter is pressed with Alt
// (the input filter lets that key reach the window ahead of the menu bar).
class KeyLetterLabel : public QLabel {
 public:
  KeyLetterLabel(const QString& marked, QWidget* parent);
  void SetMarkedText(const QString& marked);
  // The marked letter or digit, upper-cased; 0 when the text marks none.
  int KeyLetter() const { return key_letter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString marked_;
  int key_letter_ = 0;
};

// A tab sheet: a tab row over stacked pages. A tab picked by the user is not selected:
// the sheet reports kTabChanging and keeps its tab until Select is called.
class SheetWidget : public QWidget {
 public:
  SheetWidget(QWidget* parent, WindowHandle handle);

  // Adds a page with its tab; returns the page.
  QWidget* AddPage(const QString& title);
  void RemovePage(QWidget* page);
  void SetTitle(QWidget* page, const QString& title);
  void Select(int index);
  int Current() const { return current_; }
  int Count() const;
  QTabBar* Bar() const { return bar_; }

 private:
  void Relayout();

  WindowHandle handle_;
  QTabBar* bar_;
  QStackedWidget* pages_;
  int current_ = -1;
};

}  // namespace cantaro::platform::gui::detail
