#include "platform/gui/input_filter.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "platform/gui/geometry.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui::detail {
namespace {

std::array<std::atomic<bool>, 256> g_keys_down{};
std::array<std::atomic<std::uint32_t>, 256> g_key_presses{};
std::atomic<std::uint64_t> g_focus_changes{0};

// Alt and a letter that a prompt of the focused window marks: the window's key letter,
// which goes to the window (the engine moves the focus) ahead of any shortcut of the
// frame's menu bar or of another window.
bool IsKeyLetterOfFocusedWindow(const QKeyEvent* event) {
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return false;
  const int key = event->key();
  if (!((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
    return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return false;
  Registry& registry = Registry::Get();
  const WindowHandle top = registry.TopOf(registry.HandleOf(focus));
  NativeWindow* w = registry.Find(top);
  if (w == nullptr || !w->outer) return false;
  // Our labels are told from the toolkit's own (status zones) by their type: they carry
  // no meta-object of their own.
  for (QLabel* found : w->outer->findChildren<QLabel*>()) {
    const auto* label = dynamic_cast<const KeyLetterLabel*>(found);
    if (label != nullptr && label->KeyLetter() == key && label->isEnabled() &&
        registry.TopOf(registry.HandleOf(label)) == top)
      return true;
  }
  return false;
}

class InputFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  // A key or mouse event that a widget ignores travels on to its parents, and the filter
  // sees it again at each; the first sight is the one that counts. A later sight is an
  // event of the same type and time stamp arriving at an ancestor of the last receiver.
  bool FirstSight(QObject* receiver, const QInputEvent* event) {
    bool repeat = event->type() == last_type_ && event->timestamp() == last_timestamp_;
    if (repeat) {
      repeat = false;
      for (QObject* o = last_receiver_ ? last_receiver_->parent() : nullptr; o != nullptr;
           o = o->parent()) {
        if (o == receiver) {
          repeat = true;
          break;
        }
      }
    }
    last_receiver_ = receiver;
    last_timestamp_ = event->timestamp();
    last_type_ = event->type();
    return !repeat;
  }
  bool OnKey(QKeyEvent* event);
  void OnFocusChange();
  bool OnMousePress(QObject* object, QMouseEvent* event);
  bool OnWindowEvent(QObject* object, QEvent* event);

  QPointer<QObject> last_receiver_;
  quint64 last_timestamp_ = 0;
  QEvent::Type last_type_ = QEvent::None;
  WindowHandle focused_ = kNoWindow;
};

std::unique_ptr<InputFilter> g_filter;

bool InputFilter::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // A key reaches the window's own surface first, which hands it on to its focused
      // widget: it is looked at there, once (else a key the widget does not take, as a
      // sheet's tabs do not take Insert, was reported twice).
      if (!object->isWidgetType()) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      if (!FirstSight(object, key)) return false;
      return OnKey(key);
    }
    case QEvent::ShortcutOverride:
      // Accepted, the key arrives as a key press at the focused control instead of
      // triggering a shortcut.
      if (IsKeyLetterOfFocusedWindow(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
      }
      return false;
    case QEvent::FocusIn: OnFocusChange(); return false;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FirstSight(object, mouse)) return false;
      return OnMousePress(object, mouse);
    }
    case QEvent::ApplicationStateChange:
      if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        for (auto& key : g_keys_down) key = false;
      }
      return false;
    case QEvent::Close:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::DragEnter:
    case QEvent::Drop: return OnWindowEvent(object, event);
    default: return false;
  }
}

bool InputFilter::OnKey(QKeyEvent* event) {
  const int vk = VirtualKeyFromQt(event->key(), event->modifiers());
  const bool down = event->type() == QEvent::KeyPress;
  if (vk > 0 && vk < 256) {
    g_keys_down[static_cast<size_t>(vk)] = down;
    if (down && !event->isAutoRepeat()) ++g_key_presses[static_cast<size_t>(vk)];
  }
  // An open pop-up menu takes the keyboard: its keys (Up, Down, Enter, Escape) are its
  // own, and none reaches the window beneath, whose control still has the focus.
  if (QApplication::activePopupWidget() != nullptr) return false;
  QWidget* focus = QApplication::focusWidget();
  Registry& registry = Registry::Get();
  const WindowHandle handle = registry.HandleOf(focus != nullptr ? focus : nullptr);
  NativeWindow* w = registry.Find(handle);
  if (w == nullptr) return false;
  const bool custom = w->kind == WindowKind::kCustom;
  if (vk != 0) {
    NativeEvent e;
    e.type = down ? NativeEventType::kKeyDown : NativeEventType::kKeyUp;
    e.window = handle;
    e.key = vk;
    e.modifiers = ModifiersFromQt(event->modifiers());
    Dispatch(e);
  }
  if (custom && down && !event->text().isEmpty()) {
    const std::string ansi = FromQt(event->text());
    for (char c : ansi) {
      NativeEvent e;
      e.type = NativeEventType::kChar;
      e.window = handle;
      e.value = static_cast<unsigned char>(c);
      e.modifiers = ModifiersFromQt(event->modifiers());
      Dispatch(e);
    }
  }
  if (custom) return true;
  if (IsKeyLetterOfFocusedWindow(event)) return true;  // the engine's: the edit ignores it
  const auto& keys = w->intercepted_keys;
  return vk != 0 && std::find(keys.begin(), keys.end(), vk) != keys.end();
}

void InputFilter::OnFocusChange() {
  Registry& registry = Registry::Get();
  const WindowHandle now = registry.HandleOf(QApplication::focusWidget());
  if (now == focused_ || now == kNoWindow) return;
  // Counted before either half is reported: a reader of FocusChanges who has heard the
  // kFocusOut knows of the kFocusIn that follows it.
  const std::uint64_t change = ++g_focus_changes;
  if (focused_ != kNoWindow && registry.Find(focused_) != nullptr) {
    NativeEvent out;
    out.type = NativeEventType::kFocusOut;
    out.window = focused_;
    out.focus_change = change;
    Dispatch(out);
  }
  focused_ = now;
  NativeEvent in;
  in.type = NativeEventType::kFocusIn;
  in.window = now;
  in.focus_change = change;
  Dispatch(in);
}

bool InputFilter::OnMousePress(QObject* object, QMouseEvent* event) {
  // Canvas areas report their own mouse input; other controls report the right button
  // only, for context menus.
  if (event->button() != Qt::RightButton) return false;
  Registry& registry = Registry::Get();
  const WindowHandle handle = registry.HandleOf(object);
  NativeWindow* w = registry.Find(handle);
  if (w == nullptr || w->area || !w->outer) return false;
  const QPoint at = w->outer->mapFromGlobal(event->globalPosition().toPoint());
  NativeEvent e;
  e.type = NativeEventType::kMouseDown;
  e.window = handle;
  e.point = {at.x(), at.y()};
  e.button = kButtonRight;
  e.buttons = ButtonsFromQt(event->buttons());
  e.modifiers = ModifiersFromQt(event->modifiers());
  Dispatch(e);
  return false;
}

bool InputFilter::OnWindowEvent(QObject* object, QEvent* event) {
  Registry& registry = Registry::Get();
  const QVariant tag = object->property("cantaro_handle");
  if (!tag.isValid()) return false;
  NativeWindow* w = registry.Find(static_cast<WindowHandle>(tag.toUInt()));
  if (w == nullptr) return false;
  NativeEvent e;
  e.window = w->handle;
  const bool is_outer = object == w->outer.data();
  switch (event->type()) {
    case QEvent::Close:
      if (!is_outer || !IsWindowKind(w->kind)) return false;
      // Closing is the engine's decision: the window stays until it is destroyed.
      event->ignore();
      e.type = NativeEventType::kCloseRequest;
      Dispatch(e);
      return true;
    case QEvent::Resize: {
      // A frame's client area is its MDI client once it has one.
      if (w->kind == WindowKind::kMdiClient && is_outer) e.window = w->parent;
      else if (!IsWindowKind(w->kind) || object != ClientWidget(*w)) return false;
      const QSize size = static_cast<QResizeEvent*>(event)->size();
      e.type = NativeEventType::kResize;
      e.size = {size.width(), size.height()};
      Dispatch(e);
      return false;
    }
    case QEvent::Move: {
      if (!is_outer || !IsWindowKind(w->kind)) return false;
      const Rect rect = ClientRect(*w);
      e.type = NativeEventType::kMove;
      e.point = {rect.x, rect.y};
      Dispatch(e);
      return false;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (!is_outer || w->kind == WindowKind::kMdiChild || !IsWindowKind(w->kind)) return false;
      e.type = event->type() == QEvent::WindowActivate ? NativeEventType::kActivate
                                                       : NativeEventType::kDeactivate;
      Dispatch(e);
      return false;
    case QEvent::DragEnter: {
      if ((w->style & kStyleAcceptFiles) == 0) return false;
      auto* drag = static_cast<QDragEnterEvent*>(event);
      if (!drag->mimeData()->hasUrls()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      if ((w->style & kStyleAcceptFiles) == 0) return false;
      auto* drop = static_cast<QDropEvent*>(event);
      e.type = NativeEventType::kDropFiles;
      for (const QUrl& url : drop->mimeData()->urls()) {
        if (url.isLocalFile()) e.files.push_back(FromQt(url.toLocalFile()));
      }
      drop->acceptProposedAction();
      if (!e.files.empty()) Dispatch(e);
      return true;
    }
    default: return false;
  }
}

}  // namespace

void InstallInputFilter() {
  g_filter = std::make_unique<InputFilter>();
  qApp->installEventFilter(g_filter.get());
}

void RemoveInputFilter() {
  if (g_filter) qApp->removeEventFilter(g_filter.get());
  g_filter.reset();
  for (auto& key : g_keys_down) key = false;
}

std::uint64_t FocusChangeCount() { return g_focus_changes.load(); }

bool KeyIsDown(int virtual_key) {
  if (virtual_key <= 0 || virtual_key >= 256) return false;
  return g_keys_down[static_cast<size_t>(virtual_key)].load();
}

std::uint32_t KeyPressCount(int virtual_key) {
  if (virtual_key <= 0 || virtual_key >= 256) return 0;
  return g_key_presses[static_cast<size_t>(virtual_key)].load();
}

}  // namespace cantaro::platform::gui::detail
