// The public accessibility calls: they record what the engine says beside the widget
// and tell assistive tools that it changed.
#include "platform/gui/accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "platform/gui/accessible_interfaces.h"
#include "platform/gui/accessible_store.h"
#include "platform/gui/geometry.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {
namespace detail {

QString TableModel::Cell(int row, int column) const {
  if (row < 0 || column < 0 || row >= static_cast<int>(rows.size())) return {};
  const QStringList& cells = rows[static_cast<size_t>(row)].cells;
  return column < cells.size() ? cells[column] : QString();
}

AccessibleStore* AccessibleStore::Of(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  // The store has no meta-object of its own, so it is told apart by its type.
  for (QObject* child : widget->children()) {
    if (auto* store = dynamic_cast<AccessibleStore*>(child)) return store;
  }
  return nullptr;
}

AccessibleStore& AccessibleStore::For(QWidget* widget) {
  if (AccessibleStore* store = Of(widget)) return *store;
  return *new AccessibleStore(widget);  // owned by the widget
}

NativeWindow* WindowOfWidget(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  NativeWindow* w = Lookup(Registry::Get().HandleOf(widget));
  return w != nullptr && w->outer == widget ? w : nullptr;
}

AccessibleRole EffectiveRole(const NativeWindow& window) {
  if (AccessibleStore* store = AccessibleStore::Of(window.outer)) {
    if (store->role != AccessibleRole::kAutomatic) return store->role;
    if (store->table) return AccessibleRole::kTable;
  }
  const std::string& c = window.class_name;
  if (IsWindowKind(window.kind)) {
    return c == "OrvMessage" ? AccessibleRole::kAlert : AccessibleRole::kAutomatic;
  }
  if (window.kind != WindowKind::kCustom) return AccessibleRole::kAutomatic;
  if (c == "OrvList") return AccessibleRole::kTable;
  if (c == "OrvImage") return AccessibleRole::kPicture;
  if (c == "OrvPanel") return AccessibleRole::kPanel;
  if (c == "OrvString") return AccessibleRole::kStaticText;
  return AccessibleRole::kAutomatic;
}

NativeWindow* PromptBefore(const NativeWindow& control) {
  NativeWindow* previous = nullptr;
  for (WindowHandle sibling : Registry::Get().ChildrenOf(control.parent)) {
    if (sibling == control.handle) break;
    previous = Lookup(sibling);
  }
  if (previous == nullptr || previous->kind != WindowKind::kStatic ||
      previous->class_name != "OrvPrompt") {
    return nullptr;
  }
  return previous;
}

void ClickAt(NativeWindow& window, QPoint point) {
  QWidget* target = window.area ? window.area->Client() : window.outer.data();
  if (target == nullptr) return;
  const QPointF local(point);
  const QPointF global(target->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

void PressKey(NativeWindow& window, int virtual_key, std::uint32_t modifiers) {
  // The input filter reports keys of the focused window; a window that cannot take the
  // focus here (its top-level window is not active) still hears the key, reported as
  // the filter reports it.
  if (window.outer) window.outer->setFocus(Qt::OtherFocusReason);
  for (NativeEventType type : {NativeEventType::kKeyDown, NativeEventType::kKeyUp}) {
    NativeEvent e;
    e.type = type;
    e.window = window.handle;
    e.key = virtual_key;
    e.modifiers = modifiers;
    Dispatch(e);
  }
}

namespace {

// Runs `fn` on the store of a window's widget, on the GUI thread.
template <class F>
void WithWindow(WindowHandle handle, F&& fn) {
  OnGui([&] {
    InstallAccessibility();
    NativeWindow* w = Lookup(handle);
    if (w == nullptr || !w->outer) return;
    fn(*w);
  });
}

void Announce(QWidget* widget, QAccessible::Event what) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(widget, what);
  QAccessible::updateAccessibility(&event);
}

}  // namespace
}  // namespace detail

using namespace detail;

namespace detail {
namespace {

// The toolkit keeps the first interface made for an object, and some are made while the
// widget is being built, before it is registered here. When a widget is polished (before
// it is first shown) an interface that is not the one our factory gives is dropped, so
// that the next question reaches the factory; a widget polished before it is registered
// is looked at again once the call that creates it has finished.
class PolishWatch : public QObject {
 public:
  explicit PolishWatch(QObject* owner) : QObject(owner) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Polish || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    if (!Check(widget)) {
      QPointer<QWidget> later(widget);
      QMetaObject::invokeMethod(
          this,
          [later] {
            if (later) Check(later);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  // False when the widget is not registered (yet).
  static bool Check(QWidget* widget) {
    NativeWindow* w = WindowOfWidget(widget);
    if (w == nullptr) return false;
    if (EffectiveRole(*w) != AccessibleRole::kAutomatic || w->kind == WindowKind::kTab) {
      if (!IsOurInterface(QAccessible::queryAccessibleInterface(widget))) ResetInterface(widget);
    }
    return true;
  }
};

}  // namespace
}  // namespace detail

void InstallAccessibility() {
  OnGui([] {
    QCoreApplication* app = QCoreApplication::instance();
    static QPointer<QCoreApplication> installed_for;
    if (app == nullptr || installed_for == app) return;
    // Once for each application object, after it exists: factories installed later are
    // asked first, so ours is asked before the toolkit's own (which the application
    // object installs).
    QAccessible::removeFactory(&AccessibleFactory);
    QAccessible::installFactory(&AccessibleFactory);
    app->installEventFilter(new PolishWatch(app));  // goes with the application object
    installed_for = app;
  });
}

void SetAccessibleRole(WindowHandle window, AccessibleRole role) {
  WithWindow(window, [&](NativeWindow& w) {
    AccessibleStore::For(w.outer).role = role;
    // The toolkit keeps one interface per object: a new role needs a new one.
    ResetInterface(w.outer);
  });
}

void SetAccessibleName(WindowHandle window, const std::string& name) {
  WithWindow(window, [&](NativeWindow& w) {
    w.outer->setAccessibleName(StripMnemonic(ToQt(name)));
    Announce(w.outer, QAccessible::NameChanged);
  });
}

void SetAccessibleDescription(WindowHandle window, const std::string& description) {
  WithWindow(window, [&](NativeWindow& w) {
    w.outer->setAccessibleDescription(ToQt(description));
    Announce(w.outer, QAccessible::DescriptionChanged);
  });
}

void SetAccessibleLabel(WindowHandle control, WindowHandle label) {
  WithWindow(control, [&](NativeWindow& w) {
    NativeWindow* l = Lookup(label);
    LabelControl(w, l, false);
    Announce(w.outer, QAccessible::NameChanged);
  });
}

void SetAccessibleTable(WindowHandle list, const AccessibleTable& table) {
  WithWindow(list, [&](NativeWindow& w) {
    TableModel model;
    for (const AccessibleColumn& c : table.columns) {
      model.columns.push_back({ToQt(c.header), c.left, c.right});
    }
    for (const AccessibleRow& r : table.rows) {
      TableModel::Row row;
      for (const std::string& cell : r.cells) row.cells.push_back(ToQt(cell));
      row.y = r.y;
      row.height = r.height;
      model.rows.push_back(std::move(row));
    }
    model.selected = table.selected >= 0 && table.selected < static_cast<int>(model.rows.size())
                         ? table.selected
                         : -1;
    model.select_row = table.select_row;
    AccessibleStore& store = AccessibleStore::For(w.outer);
    const bool was_table = store.table.has_value() || EffectiveRole(w) == AccessibleRole::kTable;
    store.table = std::move(model);
    if (!was_table) ResetInterface(w.outer);
    TableChanged(w.outer);
  });
}

std::vector<std::string> AccessibleScrollActions() {
  std::vector<std::string> names;
  for (const ListAction& a : kListActions) names.emplace_back(a.name);
  return names;
}

}  // namespace cantaro::platform::gui
