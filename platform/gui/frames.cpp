// Status bars and the MDI client.
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {

using namespace detail;

void SetStatusBar(WindowHandle window, const std::vector<int>& zone_widths) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->shell) return;
    for (const QPointer<QLabel>& zone : w->status_zones) delete zone.data();
    w->status_zones.clear();
    if (zone_widths.empty()) {
      w->shell->setStatusBar(nullptr);
      return;
    }
    QStatusBar* bar = w->shell->statusBar();  // made on first use
    bar->setSizeGripEnabled(false);
    for (int width : zone_widths) {
      auto* zone = new QLabel(bar);
      zone->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      if (width < 0) {
        // The zone that takes the remaining width gives way first: a long text in it must
        // not push the fixed zones out of the window.
        zone->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        zone->setMinimumWidth(1);
        bar->addWidget(zone, 1);
      } else {
        zone->setFixedWidth(width);
        bar->addWidget(zone, 0);
      }
      w->status_zones.emplace_back(zone);
    }
  });
}

void SetStatusText(WindowHandle window, int zone, const std::string& text) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || zone < 0 || zone >= static_cast<int>(w->status_zones.size())) return;
    if (QLabel* label = w->status_zones[static_cast<size_t>(zone)]) label->setText(ToQt(text));
  });
}

void ArrangeMdi(WindowHandle mdi_client, MdiArrangement how) {
  OnGui([&] {
    NativeWindow* w = Lookup(mdi_client);
    if (w == nullptr || !w->mdi) return;
    switch (how) {
      case MdiArrangement::kTile: w->mdi->tileSubWindows(); break;
      case MdiArrangement::kCascade: w->mdi->cascadeSubWindows(); break;
      case MdiArrangement::kArrangeIcons: {
        // Minimised children line up along the bottom of the client area.
        int x = 0;
        for (QMdiSubWindow* sub : w->mdi->subWindowList()) {
          if (!sub->isMinimized()) continue;
          const QSize size = sub->size();
          sub->move(x, w->mdi->viewport()->height() - size.height());
          x += size.width();
        }
        break;
      }
    }
  });
}

WindowHandle ActiveMdiChild(WindowHandle mdi_client) {
  return OnGui([&] {
    NativeWindow* w = Lookup(mdi_client);
    if (w == nullptr || !w->mdi) return kNoWindow;
    return Registry::Get().HandleOf(w->mdi->activeSubWindow());
  });
}

void EnsureMdiRoom(WindowHandle mdi_client, Size child_client) {
  OnGui([&] {
    NativeWindow* w = Lookup(mdi_client);
    if (w == nullptr || !w->mdi) return;
    QWidget* frame = w->mdi->window();
    if (frame->isMaximized() || frame->isFullScreen()) return;
    // A sub-window's caption and borders, as the style draws them.
    QStyleOptionTitleBar title;
    title.initFrom(w->mdi);
    title.titleBarFlags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    QStyle* style = w->mdi->style();
    const int caption = style->pixelMetric(QStyle::PM_TitleBarHeight, &title, w->mdi);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w->mdi);
    // A pixel to spare on each side, so that no edge of the child is lost to rounding.
    const QSize wanted(child_client.width + 2 * border + 2,
                       child_client.height + caption + 2 * border + 2);
    // What the frame needs around its MDI area: its menu and status bars and the area's
    // own border, by their size hints (valid before the frame is first shown, when the
    // frame's layout has not placed them yet).
    QSize around(2 * w->mdi->frameWidth(), 2 * w->mdi->frameWidth());
    if (auto* main = qobject_cast<QMainWindow*>(frame)) {
      if (QWidget* bar = main->menuWidget(); bar != nullptr && !bar->isHidden())
        around.rheight() += bar->sizeHint().height();
      if (QStatusBar* bar = main->findChild<QStatusBar*>(); bar != nullptr && !bar->isHidden())
        around.rheight() += bar->sizeHint().height();
    }
    const QSize needed = wanted + around;
    if (frame->width() >= needed.width() && frame->height() >= needed.height()) return;
    QScreen* screen =
        frame->screen() != nullptr ? frame->screen() : QGuiApplication::primaryScreen();
    QSize size = frame->size().expandedTo(needed);
    QPoint at = frame->pos();
    if (screen != nullptr) {
      // The window manager's frame around ours takes room on the screen too.
      const QRect area = screen->availableGeometry();
      const QSize decoration = frame->frameGeometry().size() - frame->size();
      size = size.boundedTo(area.size() - decoration);
      at.setX(
          std::clamp(at.x(), area.left(),
                     std::max(area.left(), area.right() + 1 - size.width() - decoration.width())));
      at.setY(std::clamp(
          at.y(), area.top(),
          std::max(area.top(), area.bottom() + 1 - size.height() - decoration.height())));
    }
    frame->resize(size);
    // A frame not shown yet is placed by the window manager.
    if (frame->isVisible() && at != frame->pos()) frame->move(at);
    if (frame->layout() != nullptr) frame->layout()->activate();
  });
}

}  // namespace cantaro::platform::gui
