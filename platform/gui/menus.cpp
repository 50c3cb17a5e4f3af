// Menu bars, menus, menu items and pop-up menus.
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

// Command 0 stands for nothing highlighted. An action without data, such as a separator, also
// gives 0, as an empty QVariant converts to 0.
void ReportHighlight(WindowHandle owner, int command) {
  NativeEvent e;
  e.type = NativeEventType::kMenuHighlight;
  e.window = owner;
  e.command = command;
  Dispatch(e);
}

// The window whose menu bar holds a menu handle.
WindowHandle OwnerOf(WindowHandle menu_handle) {
  // Climbs the parent handles until it meets the bar. With window 1, bar 2, menu 3 and submenu 4,
  // starting at 4 visits 4, 3 and 2 and returns 1; starting at the bar itself also returns 1.
  for (NativeWindow* w = Lookup(menu_handle); w != nullptr; w = Lookup(w->parent)) {
    if (w->kind == WindowKind::kMenuBar) return w->parent;
  }
  return kNoWindow;
}

// The owner is captured by value once, and the menu is the context object, so both connections end
// with the menu. Hiding the menu reports 0.
void WatchHighlight(QMenu* menu, WindowHandle owner) {
  QObject::connect(menu, &QMenu::hovered, menu,
                   [owner](QAction* action) { ReportHighlight(owner, action->data().toInt()); });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [owner] { ReportHighlight(owner, 0); });
}

// A menu bar that leaves menu mode (by a second Escape, a click elsewhere, the pointer
// moving off it) reports that nothing is highlighted any more.
class BarWatcher final : public QObject {
 public:
  // The bar is also the QObject parent, so the watcher is deleted with it and needs no other
  // owner.
  BarWatcher(QMenuBar* bar, WindowHandle owner) : QObject(bar), bar_(bar), owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusOut:
      case QEvent::Leave:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonRelease:
        // The filter runs before the bar has handled the event, so the active action is still the
        // old one. The zero timer puts the check off until the bar has finished; with `this` as
        // context it is dropped if the watcher is gone.
        QTimer::singleShot(0, this, [this] {
          if (bar_->activeAction() == nullptr) {
            // Reports only on the change to idle. When a Leave follows a FocusOut, the second
            // check finds idle_ set and stays quiet.
            if (!idle_) ReportHighlight(owner_, 0);
            idle_ = true;
          } else {
            idle_ = false;
          }
        });
        break;
      case QEvent::KeyPress:
      case QEvent::MouseMove:
      // New activity on the bar arms the report again, so the next time it is left a 0 goes out.
      case QEvent::FocusIn: idle_ = false; break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMenuBar* bar_;
  WindowHandle owner_;
  bool idle_ = false;
};

// A menu bar or menu: where new menus and items go.
QWidget* Container(NativeWindow& w) {
  // Null for an entry that is neither, such as a menu item; the append functions then return
  // kNoWindow.
  if (w.menu_bar) return w.menu_bar;
  if (w.menu) return w.menu;
  return nullptr;
}

}  // namespace

WindowHandle CreateMenuBar(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    // Only a window with a shell can carry a bar, since setMenuBar is called on the shell.
    if (w == nullptr || !w->shell) return kNoWindow;
    // Any previous bar goes, with its menus and items.
    for (WindowHandle child : Registry::Get().ChildrenOf(window)) {
      if (NativeWindow* c = Lookup(child); c != nullptr && c->kind == WindowKind::kMenuBar) {
        Registry::Get().Destroy(child);
      }
    }
    auto bar_window = std::make_unique<NativeWindow>();
    bar_window->handle = Registry::Get().NextHandle();
    bar_window->kind = WindowKind::kMenuBar;
    bar_window->parent = window;
    auto* bar = new QMenuBar();
    // Keeps the bar inside the window even on platforms with a global menu bar.
    bar->setNativeMenuBar(false);
    const WindowHandle owner = window;
    QObject::connect(bar, &QMenuBar::hovered, bar,
                     [owner](QAction* action) { ReportHighlight(owner, action->data().toInt()); });
    bar->installEventFilter(new BarWatcher(bar, owner));
    // The main window takes ownership of the bar here; the registry entry keeps only a reference
    // to it.
    w->shell->setMenuBar(bar);
    bar_window->menu_bar = bar;
    return Registry::Get().Add(std::move(bar_window)).handle;
  });
}

// Adds a menu to a bar or a submenu to a menu. Returns kNoWindow when the handle is unknown or
// can't hold menus.
WindowHandle AppendMenu(WindowHandle bar_or_menu, const std::string& text, int command) {
  return OnGui([&] {
    NativeWindow* parent = Lookup(bar_or_menu);
    if (parent == nullptr || Container(*parent) == nullptr) return kNoWindow;
    auto entry = std::make_unique<NativeWindow>();
    entry->handle = Registry::Get().NextHandle();
    entry->kind = WindowKind::kMenu;
    entry->parent = bar_or_menu;
    entry->text = text;
    QMenu* menu = nullptr;
    if (parent->menu_bar) menu = parent->menu_bar->addMenu(ToQt(text));
    else menu = parent->menu->addMenu(ToQt(text));
    // Stored on the menu's own title action, so that highlighting the title in its container
    // reports this command.
    menu->menuAction()->setData(command);
    WatchHighlight(menu, OwnerOf(bar_or_menu));
    entry->menu = menu;
    return Registry::Get().Add(std::move(entry)).handle;
  });
}

WindowHandle AppendMenuItem(WindowHandle bar_or_menu, const MenuItemSpec& item) {
  return OnGui([&] {
    NativeWindow* parent = Lookup(bar_or_menu);
    if (parent == nullptr) return kNoWindow;
    QWidget* container = Container(*parent);
    if (container == nullptr) return kNoWindow;
    auto entry = std::make_unique<NativeWindow>();
    entry->handle = Registry::Get().NextHandle();
    entry->kind = WindowKind::kMenuItem;
    entry->parent = bar_or_menu;
    entry->text = item.text;
    entry->command = item.command;
    // The container is made the parent because addAction does not take ownership of an existing
    // action.
    auto* action = new QAction(ToQt(item.text), container);
    if (item.separator) {
      action->setSeparator(true);
    } else {
      action->setData(item.command);
      action->setEnabled(item.enabled);
      // Qt ignores setChecked on an action that isn't checkable, so a checked item is made
      // checkable first, even if its spec doesn't say so.
      action->setCheckable(item.checkable || item.checked);
      action->setChecked(item.checked);
      const WindowHandle owner =
          parent->kind == WindowKind::kMenuBar ? parent->parent : OwnerOf(bar_or_menu);
      const int command = item.command;
      // Captures copies, as the handler runs long after `item` and the local variables are gone.
      QObject::connect(action, &QAction::triggered, action, [owner, command] {
        NativeEvent e;
        e.type = NativeEventType::kCommand;
        e.window = owner;
        e.command = command;
        Dispatch(e);
      });
    }
    // Right-aligned bar items are shown in order like the others: the toolkit's menu bar
    // has no right-hand place for items.
    container->addAction(action);
    entry->action = action;
    return Registry::Get().Add(std::move(entry)).handle;
  });
}

namespace {

// Recurses into items with children. Such an item only opens its submenu: its command and check
// mark are not used.
void Fill(QMenu& menu, const std::vector<PopupItem>& items) {
  for (const PopupItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
    } else if (!item.children.empty()) {
      QMenu* sub = menu.addMenu(ToQt(item.text));
      sub->setEnabled(item.enabled);
      Fill(*sub, item.children);
    } else {
      QAction* action = menu.addAction(ToQt(item.text));
      action->setData(item.command);
      action->setEnabled(item.enabled);
      if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
      }
    }
  }
}

}  // namespace

// Returns the chosen command, or 0 when the menu is dismissed or goes away with its owner. A
// command of 0 therefore can't be told from a dismissal. `at` is in screen coordinates; without it
// the menu opens at the pointer.
int ShowPopupMenu(WindowHandle owner, const std::vector<PopupItem>& items,
                  std::optional<Point> at) {
  return OnGui([&] {
    NativeWindow* w = Lookup(owner);
    // On the heap with a guard, as the owner may be destroyed while the menu is open.
    QPointer<QMenu> menu = new QMenu(w != nullptr && w->outer ? w->outer->window() : nullptr);
    Fill(*menu, items);
    const QPoint where = at ? QPoint(at->x, at->y) : QCursor::pos();
    QAction* chosen = menu->exec(where);
    // exec runs its own event loop, in which the owner can be destroyed and take the menu along.
    // `chosen` would then dangle, so this test comes before it is read.
    if (menu.isNull()) return 0;
    // Read before the delete below, as the actions belong to the menu and go with it.
    const int command = chosen != nullptr ? chosen->data().toInt() : 0;
    delete menu.data();
    return command;
  });
}

}  // namespace cantaro::platform::gui
