/*
 * Lets a test act as the user while its own thread is held up by a box or menu on the screen. The
 * drivers hand a function to PollOnGui, which repeats it on the GUI thread from a detached helper
 * thread until the wanted widget turns up, so a driver can be called before the step that opens
 * the widget. What was seen of a box or pop-up is kept in globals under one mutex and read back
 * afterwards. The windows come from a text module that is compiled in the process and registered
 * as a resource.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/resource.h"
#include "platform/thread.h"
#include "tools/rsc/encoder.h"
#include "values/error.h"
#include "values/fatal.h"
#include "window/definitions/event_codes.h"
#include "window/engine/message_box.h"

namespace cantaro::window::testing {
namespace {

// The windows the tests open. Field numbers as the cases name them.
constexpr char kModule[] = R"(
resource TENG_RSC "TEST$teng"

window {
  label "FORM"
  at 10 10
  size 200 110
  font "MS Sans Serif" 8 - 400
  title "Form"
  frame 0x2000
  entry { field 1 use string 10 rect 10 10 60 10 picture "s10" }
  entry { field 2 use long 4 rect 10 24 60 10 picture "d2" }
  entry { field 3 use string 10 rect 10 38 60 10 picture "s10" }
  spin { field 5 use long 4 rect 10 52 50 12 picture "n2" range 1 10 step 1 }
  button { field 4 rect 10 80 40 14 text "OK" }
}

window {
  label "TIMER"
  at 10 10
  size 100 50
  font "MS Sans Serif" 8 - 400
  title "Timer"
  timer 1
}

window {
  label "LIST"
  at 10 10
  size 220 120
  font "MS Sans Serif" 8 - 400
  title "List"
  list {
    field 1
    attr 0x803
    format "80L(2)|M~Artist~L(2)@s30@80R(2)|M~Release Date~C(0)@d2@"
    rect 4 4 200 100
    source queue 0
  }
  button { field 2 rect 4 106 40 12 text "Close" }
}

window {
  label "APPFRAME"
  size 300 200
  font "MS Sans Serif" 8 - 400
  title "Frame"
  frame 0x1820
  status [ -1 80 ]
  menubar {
    menu {
      text "&File"
      item { field -2 text "E&xit" message "Exit this application" action 0x0f }
    }
    menu {
      text "&Window"
      action 1
      item { field -12 text "T&ile" action 2 }
    }
    menu {
      text "&Help"
      item { field -15 text "&About" message "About" }
    }
  }
}

window {
  label "CHILD"
  at 0 0
  size 120 60
  font "MS Sans Serif" 8 - 400
  title "Child"
  frame 0x3004
  entry { field 1 use string 10 rect 10 10 60 10 picture "s10" }
}

window {
  label "SHEET"
  at 10 10
  size 200 120
  font "MS Sans Serif" 8 - 400
  title "Sheet"
  sheet {
    field 1
    rect 4 4 190 100
    tab { text "One" entry { field 2 use string 10 rect 10 24 60 10 picture "s10" } }
    tab { text "Two" entry { field 3 use string 10 rect 10 24 60 10 picture "s10" } }
  }
}

window {
  label "MENUCHILD"
  at 0 0
  size 120 60
  font "MS Sans Serif" 8 - 400
  title "Songs"
  frame 0x3004
  menubar {
    menu {
      text "&Song"
      item { field 1 text "&Play" }
    }
  }
}

window {
  label "CLICK"
  at 10 10
  size 100 50
  font "MS Sans Serif" 8 - 400
  title "Click"
  panel { rect 0 0 100 50 bevel 1 0 0 }
}

window {
  label "ENTER"
  at 10 10
  size 150 60
  font "MS Sans Serif" 8 - 400
  title "Enter"
  entry { field 1 use string 10 rect 10 10 60 10 picture "s10" }
  button { field 2 rect 10 30 40 14 text "OK" flags 1 }
  button { field 3 rect 60 30 40 14 text "Cancel" }
}

window {
  label "KEEPS"
  at 10 10
  size 160 110
  font "MS Sans Serif" 8 - 400
  title "Keeps"
  prompt { field 1 rect 4 10 - - text "&Name:" }
  entry { field 2 use string 5 rect 40 10 60 10 picture "s5" }
  entry { field 3 use long 4 rect 40 24 60 10 picture "d2" }
  option {
    field 4
    use string 5
    rect 40 38 80 40
    caption "Media"
    radio { field 5 rect 4 10 - - text "CD" }
    radio { field 6 rect 4 24 - - text "LP" }
  }
  button { field 7 rect 40 84 40 14 text "OK" flags 1 }
  button { field 8 rect 90 84 40 14 text "&Cancel" }
}

window {
  label "MODAL"
  at 20 20
  size 100 50
  font "MS Sans Serif" 8 - 400
  title "Modal"
  frame 0x2048
}
)";

// Guards g_box and g_popup: the drivers write them on the GUI thread, and the test reads them from
// its own.
std::mutex g_mutex;
PressedBox g_box;
std::vector<std::string> g_popup;

// Runs `fn` on the GUI thread until it returns true or five seconds pass.
void PollOnGui(std::function<bool()> fn) {
  // The thread is detached and outlives the caller's frame, so `fn` is moved in and must hold its
  // data by value. Running out of tries (500 with 10 ms between them) ends the thread silently;
  // the test notices only through what did not happen.
  std::thread([fn = std::move(fn)] {
    for (int i = 0; i < 500; ++i) {
      bool done = false;
      // `done` is read right after this call, so the loop relies on the function having finished
      // on the GUI thread by then.
      platform::gui::detail::RunOnGui([&] { done = fn(); });
      if (done) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }).detach();
}

// Gives UTF-8 and keeps any "&" mnemonic mark, so texts to be matched must be spelled with it, as
// in "&File".
std::string Plain(const QString& text) { return text.toStdString(); }

}  // namespace

void RegisterTestWindows() {
  // Set before compiling, so a module that fails to compile is reported once and not tried again
  // by later calls.
  static bool done = false;
  if (done) return;
  done = true;
  // Static because the table entry holds bare pointers into `name` and `bytes`; as locals they
  // would dangle once this function returned.
  static std::vector<uint8_t> bytes;
  static std::string name;
  static std::vector<platform::ResourceEntry> table;
  std::string error;
  if (!rsc::CompileModule(kModule, name, bytes, error)) {
    ADD_FAILURE() << error;
    return;
  }
  // Built only after the compile has filled both buffers: changing either one later could move its
  // storage and leave these pointers stale.
  table = {platform::ResourceEntry{"DABDUMP", name.c_str(), bytes.data(), bytes.size(), "TEST"}};
  platform::RegisterResources(table);
}

void PressMessageButtonLater(const std::string& button) {
  // Presses until the box has gone: a press that comes before the box is ready is
  // simply made again.
  // The box acted on; once it has gone the driver is done.
  auto acted = std::make_shared<QPointer<QWidget>>();
  // Shared pointers carry the state from one poll to the next, since the lambda's own captures are
  // read-only.
  auto pressed = std::make_shared<bool>(false);
  PollOnGui([button, acted, pressed] {
    // Finished when a press was made and the box is destroyed (the QPointer turns null) or hidden.
    // `pressed` is needed as well, because the pointer is also null before the first press.
    if (*pressed && (acted->isNull() || !(*acted)->isVisible())) return true;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // Modality is what tells a box from the ordinary windows that are open at the same time.
      if (!top->isVisible() || top->windowModality() == Qt::NonModal) continue;
      // Once a box was pressed, repeats go to that box alone, so a second box opened after it is
      // left for its own driver.
      if (*pressed && top != acted->data()) continue;
      QList<QPushButton*> buttons = top->findChildren<QPushButton*>();
      if (buttons.isEmpty()) continue;
      PressedBox box;
      box.caption = Plain(top->windowTitle());
      QPushButton* target = nullptr;
      for (QPushButton* b : buttons) {
        box.buttons.push_back(Plain(b->text()));
        if (b->isDefault()) box.default_button = Plain(b->text());
        // With no text given the default button is taken; otherwise the text must match exactly,
        // and the last match wins.
        if (button.empty() ? b->isDefault() : Plain(b->text()) == button) target = b;
      }
      // Without a matching button the box is neither recorded nor pressed, and the next poll looks
      // again.
      if (!target) continue;
      {
        std::lock_guard lock(g_mutex);
        // Stored before the click, because the click may release the test, which can then ask for
        // the record at once.
        g_box = box;
      }
      target->click();
      *acted = top;
      *pressed = true;
      // Not done yet even after a press: the next poll checks that the box went away and presses
      // again if it did not.
      return false;
    }
    return false;
  });
}

// Returns a copy taken under the lock. It is empty before the first press, and an earlier box
// stays here if a later driver finds nothing to press.
PressedBox LastPressedBox() {
  std::lock_guard lock(g_mutex);
  return g_box;
}

// Works in the same two steps as PressMessageButtonLater: act on the menu, then poll until that
// menu is gone, acting again if it is still visible.
void ChoosePopupItemLater(const std::string& item) {
  auto acted = std::make_shared<QPointer<QMenu>>();
  auto done_once = std::make_shared<bool>(false);
  PollOnGui([item, acted, done_once] {
    if (*done_once) {
      if (acted->isNull() || !(*acted)->isVisible()) return true;
    }
    // After the first attempt the search stays with the same menu, so another pop-up that opens
    // next is not touched.
    QMenu* menu =
        *done_once ? acted->data() : qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Fallback for when the active pop-up is missing or is not a menu: a visible QMenu among the
    // top-level widgets is taken instead.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (!menu && top->isVisible() && qobject_cast<QMenu*>(top)) menu = qobject_cast<QMenu*>(top);
    if (!menu || !menu->isVisible()) return false;
    std::vector<std::string> seen;
    QAction* target = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        seen.push_back("-");
        continue;
      }
      // The marks come in a fixed order, greyed before checked: a greyed, checked "Tile" is
      // recorded as "~+Tile".
      std::string text =
          (a->isEnabled() ? "" : "~") + std::string(a->isChecked() ? "+" : "") + Plain(a->text());
      seen.push_back(text);
      if (Plain(a->text()) == item) target = a;
    }
    {
      std::lock_guard lock(g_mutex);
      // Recorded whether or not the item was found, so a test can also examine a menu it merely
      // dismisses.
      g_popup = seen;
    }
    if (target) {
      // Making the item active first lets the Return key choose it, the way a keyboard user does.
      menu->setActiveAction(target);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(menu, &press);
    } else {
      // Reached for an empty or unmatched text; closing the menu keeps whoever is waiting on it
      // from hanging.
      menu->close();
    }
    *acted = menu;
    *done_once = true;
    return false;
  });
}

// Looks once and gives its answer directly, without the polling of the drivers, so the menu must
// already exist. Items of several menus with this title are joined in one list; no match gives an
// empty one. Unlike the pop-up record, greyed items get no mark.
std::vector<std::string> MenuItems(const std::string& title) {
  std::vector<std::string> items;
  platform::gui::detail::RunOnGui([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QMenuBar* bar : top->findChildren<QMenuBar*>())
        for (QAction* menu : bar->actions())
          if (Plain(menu->text()) == title && menu->menu())
            for (QAction* a : menu->menu()->actions())
              items.push_back(a->isSeparator() ? "-"
                                               : (a->isChecked() ? "+" : "") + Plain(a->text()));
  });
  return items;
}

// Returns before the item is chosen; the poll waits for it to appear and triggers the first match
// once. Only items directly in a bar's menus are searched, not those of submenus.
void TriggerMenuItem(const std::string& text) {
  PollOnGui([text] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QMenuBar* bar : top->findChildren<QMenuBar*>())
        for (QAction* menu : bar->actions())
          if (menu->menu())
            for (QAction* a : menu->menu()->actions())
              if (Plain(a->text()) == text) {
                a->trigger();
                return true;
              }
    return false;
  });
}

void ClickWindowLater(const std::string& title, int button, bool double_click) {
  PollOnGui([title, button, double_click] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || Plain(top->windowTitle()) != title) continue;
      const QPoint middle(top->width() / 2, top->height() / 2);
      // childAt gives null where no child covers the point; the window itself then receives the
      // click.
      QWidget* target = top->childAt(middle);
      if (!target) target = top;
      // Mouse events carry the position in the receiver's own coordinates: in a 100 by 50 window
      // the middle is (50, 25), which a child placed at (10, 5) gets as (40, 20).
      const QPointF at = target->mapFrom(top, middle);
      const QPointF global = top->mapToGlobal(middle);
      const Qt::MouseButton b = button == 2 ? Qt::RightButton : Qt::LeftButton;
      // `held` is the button state after the event, so a press includes its own button and a
      // release has none.
      auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, at, global, b, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
      };
      send(QEvent::MouseButtonPress, b);
      send(QEvent::MouseButtonRelease, Qt::NoButton);
      if (double_click) {
        // In Qt the second press of a double click arrives as a DblClick event in place of a plain
        // press, so the full series is press, release, double click, release.
        send(QEvent::MouseButtonDblClick, b);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
      }
      return true;
    }
    return false;
  });
}

void PressEnterLater(bool on_modal_box) {
  PollOnGui([on_modal_box] {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !focus->isVisible()) return false;
    // Keeps waiting while the focus is still in an ordinary window, which would otherwise swallow
    // the Enter meant for the box.
    if (on_modal_box && focus->window()->windowModality() == Qt::NonModal) return false;
    // The box gives its default button the focus once it shows; Enter waits for that.
    auto* button = qobject_cast<QPushButton*>(focus);
    if (on_modal_box && (button == nullptr || !button->isDefault())) return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(focus, &release);
    return true;
  });
}

void TypeLater(const std::string& keys, bool alt, platform::gui::WindowHandle on) {
  PollOnGui([keys, alt, on] {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !focus->isVisible()) return false;
    // Polls again until the named window has the focus, so the keys do not land in the window that
    // had it before.
    if (on != platform::gui::kNoWindow && platform::gui::GetFocus() != on) return false;
    for (char c : keys) {
      // Qt numbers letter keys by their capitals: 'c' becomes Key_A + 2, which is Key_C. Other
      // printable ASCII characters already equal their key code.
      int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c;
      if (c == '\r') key = Qt::Key_Return;
      if (c == 0x1B) key = Qt::Key_Escape;
      if (c == '\b') key = Qt::Key_Backspace;
      const QString text = alt ? QString() : QString(QChar(c));
      const auto modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
      // Through the application, as the keyboard's keys come: the shortcut check first.
      QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
      QApplication::sendEvent(focus, &press);
      QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
      QApplication::sendEvent(focus, &release);
      // A key can move the focus, so the next one goes to whichever widget has it now. If none
      // has, the remaining keys are dropped and the poll ends.
      focus = QApplication::focusWidget();
      if (focus == nullptr) break;
    }
    return true;
  });
}

// Clicks the first visible match once and does not check that anything closed, unlike
// PressMessageButtonLater.
void ClickButtonLater(const std::string& text) {
  PollOnGui([text] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().toStdString() == text) {
          b->click();
          return true;
        }
    return false;
  });
}

void PickTab(int index) {
  PollOnGui([index] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QTabBar* bar : top->findChildren<QTabBar*>())
        if (bar->isVisible() && bar->count() > index) {
          bar->setCurrentIndex(index);  // as a click on the tab does
          return true;
        }
    return false;
  });
}

std::vector<std::string> LastPopupItems() {
  std::lock_guard lock(g_mutex);
  return g_popup;
}

// The caller must hold the run lock: it is released just for the sleep and held again for each
// check and on return.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    platform::RunLock().unlock();
    platform::SleepMs(10);
    platform::RunLock().lock();
  }
  // One last look, for a condition that came true during the final sleep.
  return condition();
}

FatalCatcher::FatalCatcher() {
  values::SetShutdownUnderway(true);
  values::SetStopBoxHandler([this](std::string_view caption, std::string_view text) {
    // Joined as "caption: text"; a later error replaces an earlier one. The handler holds `this`,
    // so the catcher must stay alive while it is installed.
    message_ = std::string(caption) + ": " + std::string(text);
  });
}

FatalCatcher::~FatalCatcher() {
  values::SetShutdownUnderway(false);
  // Installs the handler that shows a message box rather than restoring the one found at
  // construction, so catchers should not be nested: the inner one's end stops the outer from
  // recording.
  values::SetStopBoxHandler([](std::string_view caption, std::string_view text) {
    (void)Message(std::string(text), std::string(caption), StopIconName(), kButtonOk, kButtonOk);
  });
}

bool IsAnnouncement(int event) {
  return event == kEventGainFocus || event == kEventLoseFocus || event == kEventSuspend ||
         event == kEventResume;
}

}  // namespace cantaro::window::testing
