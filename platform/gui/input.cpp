// Timers, focus, caret, cursor, clipboard, keyboard state and the beep.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QTimer>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/input_filter.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui {

using namespace detail;

// Returns the timer's id, or 0 when the window is unknown. The registry owns the timer from
// AddTimer on, and StopTimer removes it by that id.
int StartTimer(WindowHandle window, int interval_ms) {
  return OnGui([&] {
    if (Lookup(window) == nullptr) return 0;
    auto timer = std::make_unique<QTimer>();
    // An interval of 0 or less becomes 1 ms; at 0 a QTimer would fire on every pass of the event
    // loop.
    timer->setInterval(std::max(1, interval_ms));
    QTimer* raw = timer.get();
    // Registered before connecting, because the handler captures the id it reports; the raw
    // pointer is taken earlier because the move empties `timer`.
    const int id = Registry::Get().AddTimer(window, std::move(timer));
    QObject::connect(raw, &QTimer::timeout, raw, [window, id] {
      NativeEvent e;
      e.type = NativeEventType::kTimer;
      e.window = window;
      e.value = id;
      Dispatch(e);
    });
    raw->start();
    return id;
  });
}

void StopTimer(int timer_id) {
  OnGui([&] { Registry::Get().RemoveTimer(timer_id); });
}

void SetFocus(WindowHandle window) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer) return;
    // For a window with a canvas area the focus goes to the area, not to the widget around it.
    QWidget* target = w->area ? static_cast<QWidget*>(w->area.data()) : w->outer.data();
    target->setFocus(Qt::OtherFocusReason);
  });
}

WindowHandle GetFocus() {
  return OnGui([] { return Registry::Get().HandleOf(QApplication::focusWidget()); });
}

// Reads the filter's atomic counter directly, so no trip to the GUI thread is needed.
std::uint64_t FocusChanges() { return FocusChangeCount(); }

WindowHandle ActiveWindow() {
  return OnGui([] { return Registry::Get().HandleOf(QApplication::activeWindow()); });
}

namespace {

// Does nothing for an unknown window or one without a canvas area. The caller waits meanwhile, so
// `fn` may capture its arguments by reference.
template <class F>
void WithArea(WindowHandle window, F&& fn) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w != nullptr && w->area) fn(*w->area);
  });
}

}  // namespace

void CreateCaret(WindowHandle window, Size size) {
  WithArea(window, [&](CanvasArea& area) { area.SetCaret(QSize(size.width, size.height)); });
}
void SetCaretPosition(WindowHandle window, Point position) {
  WithArea(window, [&](CanvasArea& area) { area.MoveCaret(QPoint(position.x, position.y)); });
}
void ShowCaret(WindowHandle window, bool visible) {
  WithArea(window, [&](CanvasArea& area) { area.ShowCaret(visible); });
}
void DestroyCaret(WindowHandle window) {
  WithArea(window, [&](CanvasArea& area) { area.RemoveCaret(); });
}

Point CursorPosition() {
  return OnGui([] {
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
  });
}

void SetBusyCursor(bool busy) {
  OnGui([&] {
    // Qt stacks override cursors, so each set needs one restore. The flag keeps them paired: calls
    // with true, true, false set once and restore once. Calls therefore don't nest, and the first
    // false ends the busy state.
    static bool shown = false;
    if (busy && !shown) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!busy && shown) QApplication::restoreOverrideCursor();
    shown = busy;
  });
}

void SetClipboardText(const std::string& text) {
  OnGui([&] { QApplication::clipboard()->setText(ToQt(text)); });
}

std::string GetClipboardText() {
  return OnGui([] { return FromQt(QApplication::clipboard()->text()); });
}

// Shift, Control and Alt are queried live from the keyboard; other keys come from the filter's
// table, which is cleared when the application stops being active.
bool IsKeyDown(int virtual_key) {
  switch (virtual_key) {
    case kVkShift: return (KeyModifiers() & kModShift) != 0;
    case kVkControl: return (KeyModifiers() & kModControl) != 0;
    case kVkMenu: return (KeyModifiers() & kModAlt) != 0;
    default: return KeyIsDown(virtual_key);
  }
}

std::uint32_t KeyPresses(int virtual_key) { return KeyPressCount(virtual_key); }

std::uint32_t KeyModifiers() {
  return OnGui([] { return ModifiersFromQt(QApplication::queryKeyboardModifiers()); });
}

void Beep() {
  OnGui([] { QApplication::beep(); });
}

}  // namespace cantaro::platform::gui
