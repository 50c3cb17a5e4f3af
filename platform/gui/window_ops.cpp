// Text, geometry, visibility, state and looks of native windows.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

#include "platform/gui/geometry.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

// The edit inside a spin box (the box keeps it to itself); nullptr for other windows.
QLineEdit* SpinEditOf(const NativeWindow& w) {
  // The cast gives nullptr when the window has no outer widget or another kind of widget, so
  // callers can use this as a test in their chain of cases.
  auto* spin = qobject_cast<QSpinBox*>(w.outer.data());
  return spin != nullptr ? spin->findChild<QLineEdit*>() : nullptr;
}

}  // namespace

// The first case that fits decides, so the order matters: menu items and menus come before the
// tests on the outer widget, and derived widget classes before their bases.
void SetText(WindowHandle window, const std::string& text) {
  // The lambda captures the arguments by reference, so it relies on OnGui finishing before it
  // returns. The lookup belongs inside, because the window table is used on the GUI thread only.
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    // Kept unaltered for every kind, since a label loses its marks on the way to the screen:
    // "&Name" is shown as "Name", yet GetText still returns "&Name".
    w->text = text;
    const QString q = ToQt(text);
    if (w->action) {
      w->action->setText(q);
    } else if (w->menu) {
      w->menu->setTitle(q);
    } else if (IsWindowKind(w->kind)) {
      if (w->outer) w->outer->setWindowTitle(q);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w->outer)) {
      // Blocks textChanged, so listeners do not take a text set by the program for typing.
      const QSignalBlocker block(edit);
      edit->setText(q);
    } else if (QLineEdit* spin_edit = SpinEditOf(*w)) {
      // What the box shows; its value stays until the user steps it or the text is read.
      const QSignalBlocker block(spin_edit);
      spin_edit->setText(q);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w->outer)) {
      const QSignalBlocker block(memo);
      memo->setPlainText(q);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w->outer)) {
      button->setText(q);
    } else if (auto* group = qobject_cast<QGroupBox*>(w->outer)) {
      group->setTitle(q);
    } else if (auto* marked = dynamic_cast<KeyLetterLabel*>(w->outer.data())) {
      // A KeyLetterLabel is a QLabel as well, so it has to be tested first, or its key letter
      // would be lost. It declares no Q_OBJECT, which is why dynamic_cast is used instead of
      // qobject_cast.
      marked->SetMarkedText(q);
    } else if (auto* label = qobject_cast<QLabel*>(w->outer)) {
      label->setText(StripMnemonic(q));
    } else if (w->kind == WindowKind::kTab) {
      // A page's title is shown by the tab row of its sheet, which is the page's parent in the
      // window table, not by the page itself.
      if (NativeWindow* sheet = Lookup(w->parent); sheet != nullptr && sheet->sheet) {
        sheet->sheet->SetTitle(w->outer, q);  // the tab row shows "&" mnemonics itself
      }
    }
  });
}

// Controls whose content the user can change are read live from the widget; the rest return the
// text last given to SetText, marks included. An unknown handle gives an empty string.
std::string GetText(WindowHandle window) {
  return OnGui([&]() -> std::string {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return {};
    if (auto* edit = qobject_cast<QLineEdit*>(w->outer)) return FromQt(edit->text());
    // A spin box: the text it shows now, whether the user typed it or stepped it with
    // the arrows (the box rewrites its text on each step).
    if (QLineEdit* spin_edit = SpinEditOf(*w)) return FromQt(spin_edit->text());
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w->outer)) return FromQt(memo->toPlainText());
    if (auto* list = qobject_cast<QListWidget*>(w->outer)) {
      // A list's text is that of its current row, and empty when no row is current.
      return list->currentItem() != nullptr ? FromQt(list->currentItem()->text()) : std::string();
    }
    if (auto* combo = qobject_cast<QComboBox*>(w->outer)) return FromQt(combo->currentText());
    return w->text;
  });
}

void SetRect(WindowHandle window, const Rect& rect) {
  OnGui([&] {
    if (NativeWindow* w = Lookup(window)) PlaceClient(*w, rect);
  });
}

Rect GetRect(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    // An unknown handle gives a rectangle of zeros, for which Empty() is true.
    return w != nullptr ? ClientRect(*w) : Rect{};
  });
}

Size GetClientSize(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return Size{};
    // Controls use their `client` pointer, which is null when they have none or when the widget is
    // gone; the size is then 0 by 0.
    QWidget* client = IsWindowKind(w->kind) ? ClientWidget(*w) : w->client.data();
    if (client == nullptr) return Size{};
    return Size{client->width(), client->height()};
  });
}

// The limits apply to the client area, while Qt limits the outer widget, so the difference between
// the two is added. With an outer size of 420x340 and a client of 400x300 the extra is 20x40, and
// a minimum of 200x100 becomes 220x140. Width and height are treated separately; 0 or less lifts
// that limit.
void SetSizeLimits(WindowHandle window, Size minimum, Size maximum) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer || !IsWindowKind(w->kind)) return;
    QWidget* client = ClientWidget(*w);
    const QSize extra = w->outer->size() - client->size();
    w->outer->setMinimumSize(minimum.width > 0 ? minimum.width + extra.width() : 0,
                             minimum.height > 0 ? minimum.height + extra.height() : 0);
    w->outer->setMaximumSize(
        maximum.width > 0 ? maximum.width + extra.width() : QWIDGETSIZE_MAX,
        maximum.height > 0 ? maximum.height + extra.height() : QWIDGETSIZE_MAX);
  });
}

Rect ScreenRect() {
  return OnGui([] {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The available geometry leaves out areas the desktop reserves, such as panels.
    return screen != nullptr ? FromQt(screen->availableGeometry()) : Rect{};
  });
}

// A menu is shown or hidden through its menuAction, the entry that opens it, because the QMenu
// itself is only the popup. A window goes through ShowFirstTime until shown_once is set; hiding
// it, or showing it later, is a plain setVisible.
void Show(WindowHandle window, bool visible) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (w->action) w->action->setVisible(visible);
    else if (w->menu) w->menu->menuAction()->setVisible(visible);
    else if (w->menu_bar) w->menu_bar->setVisible(visible);
    else if (visible && IsWindowKind(w->kind) && !w->shown_once) ShowFirstTime(*w);
    else if (w->outer) w->outer->setVisible(visible);
  });
}

bool IsVisible(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return false;
    if (w->action) return w->action->isVisible();
    if (w->menu) return w->menu->menuAction()->isVisible();
    // isHidden reads the widget's own state. isVisible would also be false whenever a parent is
    // hidden, so a control shown in a hidden window would be reported wrongly.
    if (w->menu_bar) return !w->menu_bar->isHidden();
    return w->outer && !w->outer->isHidden();
  });
}

void Enable(WindowHandle window, bool enabled) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    // Disabling the menuAction greys the entry that opens the menu; the items inside keep their
    // own flags.
    if (w->action) w->action->setEnabled(enabled);
    else if (w->menu) w->menu->menuAction()->setEnabled(enabled);
    else if (w->menu_bar) w->menu_bar->setEnabled(enabled);
    else if (w->outer) w->outer->setEnabled(enabled);
  });
}

bool IsEnabled(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return false;
    if (w->action) return w->action->isEnabled();
    if (w->menu) return w->menu->menuAction()->isEnabled();
    // Qt sets this attribute only when the widget itself is disabled, so a bar in a disabled
    // window still reports true.
    if (w->menu_bar) return !w->menu_bar->testAttribute(Qt::WA_ForceDisabled);
    // The window's own flag: a control of a disabled parent still reports true.
    return w->outer && !w->outer->testAttribute(Qt::WA_ForceDisabled);
  });
}

void SetWindowState(WindowHandle window, WindowState state) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer || !IsWindowKind(w->kind)) return;
    // Each of these Qt calls also makes the window visible if it was hidden.
    switch (state) {
      case WindowState::kNormal: w->outer->showNormal(); break;
      case WindowState::kMinimized: w->outer->showMinimized(); break;
      case WindowState::kMaximized: w->outer->showMaximized(); break;
    }
  });
}

WindowState GetWindowState(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer) return WindowState::kNormal;
    const Qt::WindowStates states = w->outer->windowState();
    // Minimized is tested first because Qt can set both flags: a maximized window that is then
    // minimized keeps the maximized flag, to return to that state.
    if (states.testFlag(Qt::WindowMinimized)) return WindowState::kMinimized;
    if (states.testFlag(Qt::WindowMaximized)) return WindowState::kMaximized;
    return WindowState::kNormal;
  });
}

void Activate(WindowHandle window) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer) return;
    // An MDI child is made active by its area, since window activation works on top-level windows.
    // A child that is in no area is left as it is.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->outer)) {
      if (sub->mdiArea() != nullptr) sub->mdiArea()->setActiveSubWindow(sub);
      return;
    }
    w->outer->raise();
    w->outer->activateWindow();
  });
}

void SetFont(WindowHandle window, const FontSpec& font) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    const QFont q = ToQt(font);
    if (w->menu) w->menu->setFont(q);
    else if (w->menu_bar) w->menu_bar->setFont(q);
    else if (w->outer) w->outer->setFont(q);
  });
}

// Sets both colours at once: a colour not given returns to the theme's, so passing only a text
// colour also removes a background set earlier.
void SetColors(WindowHandle window, std::optional<Color> text, std::optional<Color> background) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr || !w->outer) return;
    // Where there is a canvas area it takes the colours, not the frame around it.
    QWidget* target = w->area ? static_cast<QWidget*>(w->area.data()) : w->outer.data();
    // Starts from the application's palette for this kind of widget, not the widget's current one,
    // so nothing remains from earlier calls.
    QPalette palette = QApplication::palette(target);
    if (text) {
      // Widgets read their text colour from different roles: labels from WindowText, edits and
      // lists from Text, buttons from ButtonText. The background roles below are set together for
      // the same reason.
      for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, ToQt(*text));
      }
    }
    if (background) {
      for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        palette.setColor(role, ToQt(*background));
      }
    }
    target->setPalette(palette);
    target->setAutoFillBackground(background.has_value());
    // The viewport is a widget of its own covering the area, with its own fill flag, so it has to
    // be switched as well.
    if (w->area) w->area->viewport()->setAutoFillBackground(background.has_value());
  });
}

void SetIcon(WindowHandle window, const Picture& icon) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    const QImage image = ToQt(icon);
    // A null image gives an empty QIcon, which removes the icon shown so far.
    const QIcon qicon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    if (w->action) {
      w->action->setIcon(qicon);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w->outer)) {
      button->setIcon(qicon);
      // Without this the button would scale the picture down to the style's default icon size.
      button->setIconSize(QSize(icon.width, icon.height));
    } else if (w->outer && IsWindowKind(w->kind)) {
      w->outer->setWindowIcon(qicon);
    }
  });
}

void SetCursorShape(WindowHandle window, CursorShape shape) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    // The viewport is the widget under the mouse in a canvas area, so the cursor is set there.
    QWidget* target = w->area ? w->area->viewport() : w->outer.data();
    if (target != nullptr) target->setCursor(ToQt(shape));
  });
}

void SetToolTip(WindowHandle window, const std::string& text) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (w->action) w->action->setToolTip(ToQt(text));
    else if (w->outer) w->outer->setToolTip(ToQt(text));
  });
}

void SetInterceptedKeys(WindowHandle window, const std::vector<int>& virtual_keys) {
  OnGui([&] {
    // Replaces the whole list instead of adding to it, so an empty vector clears it.
    if (NativeWindow* w = Lookup(window)) w->intercepted_keys = virtual_keys;
  });
}

}  // namespace cantaro::platform::gui
