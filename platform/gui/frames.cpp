// Status bars and the MDI client.
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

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

}  // namespace cantaro::platform::gui
