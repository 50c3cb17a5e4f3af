// Private: the table of native windows, owned by the GUI thread. Every public operation
// runs on the GUI thread (gui_thread.h) and looks its handle up here.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/events.h"
#include "platform/gui/gui.h"
#include "platform/gui/widgets.h"

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QMdiArea;
class QTimer;

namespace cantaro::platform::gui::detail {

struct NativeWindow {
  WindowHandle handle = kNoWindow;
  WindowKind kind = WindowKind::kCustom;
  std::string class_name;
  WindowHandle parent = kNoWindow;
  std::uint32_t style = 0;
  int command = 0;
  std::string text;  // the ANSI text as last set, for controls that show it altered

  QPointer<QWidget> outer;      // what is moved, shown, destroyed
  QPointer<QWidget> client;     // where child windows are placed (may equal outer)
  QPointer<QMainWindow> shell;  // frames, top-level and MDI child windows
  QPointer<CanvasArea> area;    // custom windows and window clients
  QPointer<QMdiArea> mdi;       // MDI clients
  QPointer<SheetWidget> sheet;  // sheets
  QPointer<QMenuBar> menu_bar;  // menu bars
  QPointer<QMenu> menu;         // menus
  QPointer<QAction> action;     // menu items
  std::vector<QPointer<QLabel>> status_zones;
  std::vector<int> intercepted_keys;
  WindowHandle mdi_client = kNoWindow;  // frames: their MDI client
  bool shown_once = false;              // windows: shown already (opening maximized applies once)
};

class Registry {
 public:
  static Registry& Get();

  // Adds a window; the widget (and the objects behind it) carry the handle so input can
  // be traced back to it.
  NativeWindow& Add(std::unique_ptr<NativeWindow> window);
  NativeWindow* Find(WindowHandle handle);
  WindowHandle NextHandle() { return next_handle_++; }

  // The registered window an object belongs to: the nearest ancestor (or the object
  // itself) that carries a handle. kNoWindow when none.
  WindowHandle HandleOf(const QObject* object) const;
  static void Tag(QObject* object, WindowHandle handle);

  // The windows (and menus) whose parent is `handle`, in creation order.
  std::vector<WindowHandle> ChildrenOf(WindowHandle handle) const;

  // The handle of the frame, top-level or MDI child window that holds `handle`.
  WindowHandle TopOf(WindowHandle handle);

  // Removes a window and its descendants from the table and deletes their widgets.
  void Destroy(WindowHandle handle);
  // Removes every window (GUI shutdown).
  void DestroyAll();
  // Forgets a window whose widget Qt destroyed behind our back (no deletion).
  void Forget(WindowHandle handle);

  // Timers live here so that destroying a window stops its timers.
  int AddTimer(WindowHandle window, std::unique_ptr<QTimer> timer);
  void RemoveTimer(int id);

 private:
  void CollectSubtree(WindowHandle root, std::vector<WindowHandle>& out);
  void DeleteObjects(NativeWindow& window);

  std::map<WindowHandle, std::unique_ptr<NativeWindow>> windows_;
  struct Timer {
    WindowHandle window;
    std::unique_ptr<QTimer> timer;
  };
  std::map<int, Timer> timers_;
  WindowHandle next_handle_ = 1;
  int next_timer_ = 1;
};

// Hands a native event to the engine's sink (GUI thread).
void Dispatch(const NativeEvent& event);

// The window a public call names, or nullptr (GUI thread).
inline NativeWindow* Lookup(WindowHandle handle) { return Registry::Get().Find(handle); }

}  // namespace cantaro::platform::gui::detail
