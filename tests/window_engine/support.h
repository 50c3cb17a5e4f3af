// Test support: the test module's window definitions, and drivers that act like the user
// on message boxes and pop-up menus (through the toolkit's widgets, on the GUI thread).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/types.h"

namespace cantaro::window::testing {

// Registers the test module "TEST$teng" once (its windows are listed in support.cpp).
void RegisterTestWindows();
inline constexpr char kReference[] = "TEST$teng";

// Waits (up to five seconds, from a helper thread) for a message box of ours and presses
// the button whose text is `button` ("" = its default button). Returns at once; the
// press happens while the caller shows the box.
void PressMessageButtonLater(const std::string& button);
// The texts of the buttons of the last box pressed by PressMessageButtonLater, and which
// was the default.
struct PressedBox {
  std::vector<std::string> buttons;
  std::string default_button;
  std::string caption;
};
PressedBox LastPressedBox();

// Waits for a pop-up menu and triggers its item with that text (empty: dismisses it);
// records the items seen (with "~" for greyed, "+" for checked, "-" for separators).
void ChoosePopupItemLater(const std::string& item);
std::vector<std::string> LastPopupItems();

// The texts of the items of the menu titled `title` on the visible menu bars.
std::vector<std::string> MenuItems(const std::string& title);

// Chooses the menu item with that text on a visible menu bar (as a click does).
void TriggerMenuItem(const std::string& text);

// Clicks (or double-clicks) mouse button `button` (1 left, 2 right) in the middle of the
// visible top-level window titled `title`, on the widget found there, as the user does.
void ClickWindowLater(const std::string& title, int button, bool double_click = false);

// Presses Enter on the focused widget, as the keyboard does (with `on_modal_box`: once a
// message box's default button has the focus).
void PressEnterLater(bool on_modal_box = false);

// Types `keys` on the focused widget as the keyboard does: letters, "\r" Enter, "\b" Backspace,
// "\x1b" Escape; with `alt`, each key is pressed with Alt held. With `on`, once that window has
// the focus.
void TypeLater(const std::string& keys, bool alt = false,
               platform::gui::WindowHandle on = platform::gui::kNoWindow);
// Clicks the visible button, check box or radio button whose text is `text`.
void ClickButtonLater(const std::string& text);

// Picks tab `index` (0-based) of the visible sheet as the user's click does.
void PickTab(int index);

// Waits for `condition`, checked every 10 ms for up to five seconds, with the run lock
// released meanwhile (other procedure threads run).
bool WaitUntil(const std::function<bool()>& condition);

// While alive, fatal run-time errors only record their message and return (as during
// shutdown), so that a case can see the error a refused operation raises.
class FatalCatcher {
 public:
  FatalCatcher();
  ~FatalCatcher();
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Event codes the engine announces between threads (GainFocus, LoseFocus, Suspend,
// Resume): the cases that follow one window's events leave them out.
bool IsAnnouncement(int event);

}  // namespace cantaro::window::testing
