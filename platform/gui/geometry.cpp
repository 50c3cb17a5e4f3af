#include "platform/gui/geometry.h"

#include <algorithm>

#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui::detail {

bool IsWindowKind(WindowKind kind) {
  return kind == WindowKind::kFrame || kind == WindowKind::kTopLevel ||
         kind == WindowKind::kMdiChild;
}

QWidget* ClientWidget(const NativeWindow& window) {
  if (IsWindowKind(window.kind) && window.client) return window.client.data();
  return window.outer.data();
}

namespace {

// Lays out the window's frame widgets now, so that the client's offset and the space
// taken by menu, tool and status bars are known before the window is first shown.
// A hidden widget's resize events wait for its first show, and an activated layout does
// not place its items again, so each layout is given its widget's rectangle here: otherwise
// the client keeps a default size until the window is shown and the frame's extra size
// comes out as hundreds of pixels.
//
// A layout's menu bar (a main window's) is not one of its items: the layout places it
// itself above the rectangle it gives its items, and so must we. Given the whole rectangle,
// the tool bars and the client would start at the top and the tool bar would cover the
// menu bar until the next resize.
void LayOut(QWidget* widget) {
  if (widget == nullptr || widget->layout() == nullptr) return;
  QLayout* layout = widget->layout();
  layout->activate();
  QRect rect =
      widget->testAttribute(Qt::WA_LayoutOnEntireRect) ? widget->rect() : widget->contentsRect();
  QWidget* menu_bar = layout->menuBar();
  if (menu_bar != nullptr && !menu_bar->isHidden() && !menu_bar->isWindow()) {
    int height = menu_bar->hasHeightForWidth() ? menu_bar->heightForWidth(rect.width())
                                               : menu_bar->sizeHint().height();
    height = std::clamp(height, menu_bar->minimumHeight(), menu_bar->maximumHeight());
    menu_bar->setGeometry(rect.left(), rect.top(), rect.width(), height);
    rect.setTop(rect.top() + height);
  }
  layout->setGeometry(rect);
}

void Settle(const NativeWindow& window) {
  // Outside in: an MDI child's frame, the main-window shell, the canvas area's viewport.
  if (window.outer && window.outer != window.shell) LayOut(window.outer.data());
  if (window.shell) LayOut(window.shell.data());
  if (window.area) window.area->Relayout();
}

}  // namespace

void PlaceClient(NativeWindow& window, const Rect& rect) {
  QWidget* outer = window.outer.data();
  if (outer == nullptr) return;
  if (!IsWindowKind(window.kind)) {
    QRect geometry = outer->geometry();
    if (rect.x != kDefaultCoordinate) geometry.moveLeft(rect.x);
    if (rect.y != kDefaultCoordinate) geometry.moveTop(rect.y);
    if (rect.width > 0) geometry.setWidth(rect.width);
    if (rect.height > 0) geometry.setHeight(rect.height);
    outer->setGeometry(geometry);
    if (window.area) window.area->Relayout();  // a hidden control is painted at its size
    return;
  }
  QWidget* client = ClientWidget(window);
  Settle(window);
  const QSize extra = outer->size() - client->size();
  QSize size = outer->size();
  if (rect.width > 0) size.setWidth(rect.width + extra.width());
  if (rect.height > 0) size.setHeight(rect.height + extra.height());
  if ((window.style & kStyleResizable) == 0) {
    outer->setMinimumSize(size);
    outer->setMaximumSize(size);
  }
  outer->resize(size);
  // The position is the window's own top-left corner, frame included.
  QPoint position = outer->pos();
  if (rect.x != kDefaultCoordinate) position.setX(rect.x);
  if (rect.y != kDefaultCoordinate) position.setY(rect.y);
  if (position != outer->pos()) outer->move(position);
  Settle(window);
}

void ShowFirstTime(NativeWindow& window) {
  QWidget* outer = window.outer.data();
  if (outer == nullptr) return;
  window.shown_once = true;
  if (window.style & kStyleMinimized) {
    outer->showMinimized();
    return;
  }
  if ((window.style & kStyleMaximized) == 0) {
    outer->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer); sub != nullptr && sub->mdiArea()) {
      // The MDI area places a new child beside the others; where that leaves part of it
      // outside the area while it would fit, it is moved in.
      const QSize area = sub->mdiArea()->viewport()->size();
      const QRect g = sub->geometry();
      const int x = std::max(0, std::min(g.x(), area.width() - g.width()));
      const int y = std::max(0, std::min(g.y(), area.height() - g.height()));
      if (x != g.x() || y != g.y()) sub->move(x, y);
    }
    return;
  }
  outer->showMaximized();
  if (!outer->isWindow()) return;  // an MDI child: its MDI area maximizes it
  // The size the window has once shown, before any window manager has answered: the
  // answer comes through the event loop, within a few milliseconds. A quarter of a second
  // later a window that still has that size was maximized by nobody.
  const QSize shown = outer->size();
  constexpr int kWindowManagerWaitMs = 250;
  QTimer::singleShot(kWindowManagerWaitMs, outer, [guard = QPointer<QWidget>(outer), shown] {
    QWidget* w = guard.data();
    if (w == nullptr || !w->isVisible() || !w->isMaximized() || w->size() != shown) return;
    const QScreen* screen = w->screen();
    if (screen == nullptr) return;
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    const QRect area = screen->availableGeometry();
    if (frame == area) return;  // the platform itself gave it the screen
    // The frame takes the available area: the client gets what the frame leaves. The
    // native window is sized rather than the widget, which would forget that it is
    // maximized (and take the screen as its restored size).
    const QRect placed =
        area.adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                      inner.right() - frame.right(), inner.bottom() - frame.bottom());
    if (QWindow* native = w->windowHandle()) native->setGeometry(placed);
    else w->setGeometry(placed);
  });
}

Rect ClientRect(const NativeWindow& window) {
  QWidget* outer = window.outer.data();
  if (outer == nullptr) return {};
  if (window.kind == WindowKind::kTab) {
    // A tab page lies in the sheet's page area, below the row of tabs: its place is given
    // in the sheet's coordinates, where the sheet's controls are placed.
    NativeWindow* sheet = Lookup(window.parent);
    if (sheet != nullptr && sheet->outer) {
      const QPoint at = outer->mapTo(sheet->outer.data(), QPoint(0, 0));
      return Rect{at.x(), at.y(), outer->width(), outer->height()};
    }
  }
  if (!IsWindowKind(window.kind)) return FromQt(outer->geometry());
  QWidget* client = ClientWidget(window);
  Settle(window);
  const QPoint origin = outer->pos();
  return Rect{origin.x(), origin.y(), client->width(), client->height()};
}

}  // namespace cantaro::platform::gui::detail
