/*
 * Keeps the table of native windows by handle, the timers that belong to them, and the sink that
 * receives native events. Add registers a window and marks its Qt objects with the handle, which
 * lets HandleOf lead from a Qt object back to its window. Entries leave through Destroy, which
 * deletes the Qt objects too, or through Forget, when Qt has deleted them itself. The window and
 * timer tables are used without a lock, so calls on them must not overlap between threads; the
 * sink has its own mutex.
 */
#include "platform/gui/registry.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <mutex>

namespace cantaro::platform::gui {
namespace detail {
namespace {

constexpr const char* kHandleProperty = "cantaro_handle";

std::mutex g_sink_mutex;
EventSink* g_sink = nullptr;

}  // namespace

Registry& Registry::Get() {
  static Registry registry;
  return registry;
}

NativeWindow& Registry::Add(std::unique_ptr<NativeWindow> window) {
  // Taken before the move; the reference stays good afterwards because the map takes over the
  // pointer, not a copy of the window.
  NativeWindow& added = *window;
  const WindowHandle handle = added.handle;
  windows_[handle] = std::move(window);
  for (QObject* object :
       {static_cast<QObject*>(added.outer.data()), static_cast<QObject*>(added.client.data()),
        static_cast<QObject*>(added.menu.data()), static_cast<QObject*>(added.menu_bar.data()),
        static_cast<QObject*>(added.action.data())}) {
    if (object == nullptr) continue;
    Tag(object, handle);
  }
  // A widget Qt deletes on its own (its owner went first) must not stay registered.
  QObject* lifetime = added.outer      ? static_cast<QObject*>(added.outer.data())
                      : added.menu     ? static_cast<QObject*>(added.menu.data())
                      : added.menu_bar ? static_cast<QObject*>(added.menu_bar.data())
                                       : static_cast<QObject*>(added.action.data());
  if (lifetime != nullptr) {
    // Captures the handle, not the entry, so a signal arriving after Destroy has removed the entry
    // does nothing.
    QObject::connect(lifetime, &QObject::destroyed, [handle] { Registry::Get().Forget(handle); });
  }
  return added;
}

NativeWindow* Registry::Find(WindowHandle handle) {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second.get();
}

void Registry::Tag(QObject* object, WindowHandle handle) {
  object->setProperty(kHandleProperty, QVariant::fromValue<uint>(handle));
}

WindowHandle Registry::HandleOf(const QObject* object) const {
  // An untagged object, such as an inner part of a widget, counts as its nearest tagged ancestor.
  // A tag whose window is no longer registered is passed over and the climb goes on.
  for (; object != nullptr; object = object->parent()) {
    const QVariant value = object->property(kHandleProperty);
    if (value.isValid()) {
      const auto handle = static_cast<WindowHandle>(value.toUInt());
      if (windows_.count(handle) != 0) return handle;
    }
  }
  return kNoWindow;
}

std::vector<WindowHandle> Registry::ChildrenOf(WindowHandle handle) const {
  std::vector<WindowHandle> children;
  for (const auto& [h, window] : windows_) {
    if (window->parent == handle) children.push_back(h);
  }
  return children;
}

// Starts with the window itself and stops at the first frame, top-level or MDI child, so a control
// inside an MDI child yields that child, not the frame around it.
WindowHandle Registry::TopOf(WindowHandle handle) {
  for (NativeWindow* w = Find(handle); w != nullptr; w = Find(w->parent)) {
    if (w->kind == WindowKind::kFrame || w->kind == WindowKind::kTopLevel ||
        w->kind == WindowKind::kMdiChild) {
      return w->handle;
    }
  }
  return kNoWindow;
}

void Registry::CollectSubtree(WindowHandle root, std::vector<WindowHandle>& out) {
  // Parents are listed before their descendants (1, then its child 2, then 2's child 3); Destroy
  // relies on this when it deletes in reverse: 3, 2, 1.
  out.push_back(root);
  for (const auto& [handle, window] : windows_) {
    if (window->parent == root) CollectSubtree(handle, out);
  }
}

void Registry::DeleteObjects(NativeWindow& window) {
  // Deleting the outermost object deletes what Qt made it own; QPointer notices.
  if (window.outer) {
    window.outer->hide();
    delete window.outer.data();
  }
  // Checked after the outer widget is gone: whatever it owned is null by now and is not deleted
  // twice.
  if (window.action) delete window.action.data();
  if (window.menu) delete window.menu.data();
  if (window.menu_bar) delete window.menu_bar.data();
}

void Registry::Destroy(WindowHandle handle) {
  if (Find(handle) == nullptr) return;
  std::vector<WindowHandle> subtree;
  CollectSubtree(handle, subtree);
  // Erasing an entry destroys its QTimer, so no timeout can arrive for a window being taken down.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (std::find(subtree.begin(), subtree.end(), it->second.window) != subtree.end()) {
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  // Take the entries out first, so that signals fired during deletion find nothing.
  std::vector<std::unique_ptr<NativeWindow>> removed;
  // Deleting a widget runs Forget through its destroyed signal. Were the entry still in the map,
  // Forget would free it while DeleteObjects is using it; the vector keeps it alive until the end.
  for (WindowHandle h : subtree) {
    auto it = windows_.find(h);
    if (it == windows_.end()) continue;
    removed.push_back(std::move(it->second));
    windows_.erase(it);
  }
  // Children before parents: each deletion then only removes its own objects.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) DeleteObjects(**it);
}

void Registry::DestroyAll() {
  timers_.clear();
  // Roots are gathered first because Destroy erases from the map being walked.
  std::vector<WindowHandle> roots;
  for (const auto& [handle, window] : windows_) {
    if (window->parent == kNoWindow) roots.push_back(handle);
  }
  for (WindowHandle root : roots) Destroy(root);
  windows_.clear();
}

void Registry::Forget(WindowHandle handle) {
  auto it = windows_.find(handle);
  if (it != windows_.end()) windows_.erase(it);
}

int Registry::AddTimer(WindowHandle window, std::unique_ptr<QTimer> timer) {
  // Ids count upwards and are not reused after removal.
  const int id = next_timer_++;
  timers_[id] = Timer{window, std::move(timer)};
  return id;
}

void Registry::RemoveTimer(int id) { timers_.erase(id); }

void Dispatch(const NativeEvent& event) {
  // Held throughout the delivery, so once SetEventSink returns, the previous sink is no longer
  // being called. The mutex is not recursive: OnNativeEvent must not call Dispatch or SetEventSink
  // on the same thread.
  std::lock_guard lock(g_sink_mutex);
  if (g_sink != nullptr) g_sink->OnNativeEvent(event);
}

}  // namespace detail

void SetEventSink(EventSink* sink) {
  std::lock_guard lock(detail::g_sink_mutex);
  detail::g_sink = sink;
}

}  // namespace cantaro::platform::gui
