// The user's clicks and keys as the ACCEPT loop hears them: alerted mouse keys, and
// Enter on a window with a default button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/gui_thread.h"
#include "support.h"
#include "window/controls/list_source.h"
#include "window/controls/message_layout.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/property.h"

namespace cantaro::window {
namespace {

using testing::IsAnnouncement;
using testing::kReference;

// A window that alerts the mouse keys, as the splash does, hears each click as AlertKey
// with the click's key code: left, right and the left double click.
TEST(MouseKeys, AlertedClicksComeAsAlertKeyWithTheirKeyCodes) {
  testing::RegisterTestWindows();
  Window w(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(w));
  struct Click {
    int button;
    bool double_click;
  };
  const Click clicks[] = {{1, false}, {2, false}, {1, true}};
  size_t next = 0;
  std::vector<int> keys;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    if (Event() == kEventOpenWindow) {
      SetProperty(0, prop::kTimer, "500");  // gives up after five seconds
      SetProperty(0, prop::kAlertKey, std::to_string(kKeyMouseLeft), 255);
      SetProperty(0, prop::kAlertKey, std::to_string(kKeyMouseLeft2), 254);
      SetProperty(0, prop::kAlertKey, std::to_string(kKeyMouseRight), 253);
      testing::ClickWindowLater("Click", clicks[next].button, clicks[next].double_click);
      ++next;
    }
    if (Event() == kEventAlertKey) {
      EXPECT_EQ(Field(), 0);
      keys.push_back(KeyCode());
      // A double click is a click first: wait for its second half.
      if (KeyCode() == kKeyMouseLeft && next == 3) continue;
      if (next == std::size(clicks)) {
        Post(kEventCloseWindow);
        continue;
      }
      testing::ClickWindowLater("Click", clicks[next].button, clicks[next].double_click);
      ++next;
    }
    if (Event() == kEventTimer) Post(kEventCloseWindow);
  }
  EXPECT_EQ(keys, (std::vector<int>{kKeyMouseLeft, kKeyMouseRight, kKeyMouseLeft, kKeyMouseLeft2}));
}

struct Seen {
  int event;
  int32_t field;
  int key;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << EventName(s.event) << "(" << s.field << ", key " << s.key << ")";
}

// Pictures created at run time that alert the left button, side by side as the preview's
// thumbnails are: a click comes as AlertKey with the number of the picture clicked, and an
// event posted to such a picture arrives with its number; one posted to a picture that
// alerts nothing is dropped, as for any control that is not a field.
TEST(MouseKeys, AClickOnAnAlertingPictureCarriesThePicturesNumber) {
  testing::RegisterTestWindows();
  Window w(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(w));
  std::vector<Seen> seen;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event()) || Event() == kEventSelected) continue;
    if (Event() == kEventOpenWindow) {
      SetProperty(0, prop::kTimer, "500");  // gives up after five seconds
      // 205 lies under the window's middle, where the click lands; 206 alerts nothing.
      const int32_t left[] = {0, 30, 70};
      for (int32_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(Create(204 + k, format::kImage));
        SetPosition(204 + k, left[k], 0, k == 1 ? 40 : 30, 50);
        if (k != 2) SetProperty(204 + k, prop::kAlertKey, std::to_string(kKeyMouseLeft), 1);
        Unhide(204 + k);
      }
      testing::ClickWindowLater("Click", 1);
      continue;
    }
    if (Event() == kEventTimer) {
      Post(kEventCloseWindow);
      continue;
    }
    seen.push_back({Event(), Field(), Event() == kEventAlertKey ? KeyCode() : 0});
    if (Event() == kEventAlertKey) {
      Post(kEventAccepted, 206);
      Post(kEventAccepted, 204);
    }
    if (Event() == kEventAccepted) Post(kEventCloseWindow);
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventAlertKey, 205, kKeyMouseLeft},
                                     {kEventAccepted, 204, 0},
                                     {kEventCloseWindow, 0, 0}}));
}

// Enter in an entry accepts it and presses the window's default button, whether it comes
// from the keyboard or from PRESS; Enter in a message box picks its default button.
TEST(EnterKey, PressesTheDefaultButton) {
  testing::RegisterTestWindows();
  char name[10] = {'A', 'b', 'b', 'a', ' ', ' ', ' ', ' ', ' ', ' '};
  void* vars[] = {name, nullptr};
  Window w(WindowObjectKind::kWindow, kReference, "ENTER", vars);
  ASSERT_TRUE(OpenWindow(w));
  std::vector<int32_t> accepted;
  int boxes = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    if (Event() == kEventOpenWindow) SetProperty(0, prop::kTimer, "500");  // gives up
    if (Event() == kEventSelected && Field() == 1 && accepted.empty())
      testing::PressEnterLater();  // the keyboard's Enter on the entry
    if (Event() == kEventAccepted) {
      accepted.push_back(Field());
      if (accepted.size() == 2) {
        ASSERT_TRUE(PressKey(0x0D));  // PRESS's Enter
      }
      if (accepted.size() == 4) {
        testing::PressEnterLater(true);
        EXPECT_EQ(Message("Keep it?", "Question", {}, kButtonYes | kButtonNo, kButtonNo),
                  kButtonNo);
        ++boxes;
        Post(kEventCloseWindow);
      }
    }
    if (Event() == kEventTimer) Post(kEventCloseWindow);
  }
  EXPECT_EQ(accepted, (std::vector<int32_t>{1, 2, 1, 2}));
  EXPECT_EQ(boxes, 1);
}

// An item of the frame's menu chosen by the user is Accepted with the item's (negative)
// field number, read through FIELD() and ACCEPTED() like a control's.
TEST(MenuItems, AChosenFrameItemIsTheFieldOfItsAcceptedEvent) {
  testing::RegisterTestWindows();
  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  int32_t field = 0, accepted = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventOpenWindow) {
      SetProperty(0, prop::kTimer, "500");  // gives up after five seconds
      testing::TriggerMenuItem("&About");
    }
    if (Event() == kEventAccepted) {
      field = Field();
      accepted = Accepted();
      Post(kEventCloseWindow);
    }
    if (Event() == kEventTimer) Post(kEventCloseWindow);
  }
  EXPECT_EQ(field, -15);
  EXPECT_EQ(accepted, -15);
  CloseWindow(frame);
}

class TwoSongs : public ListSource {
 public:
  explicit TwoSongs(int rows) : rows_(rows) {}
  int RowCount() const override { return rows_; }
  int FieldCount() const override { return 2; }
  CellValue Cell(int row, int field) const override {
    if (field == 1) return std::string(row == 0 ? "Abba" : "Beatles");
    return int32_t{80000 + row};
  }

 private:
  int rows_;
};

// A right-button click below the last row of a list (the middle of the window lies
// there), in an empty list too, is heard as NewSelection of the list with the right
// button as its key code, as a click on a row is; the current row stays. A left click
// there changes nothing and is not heard.
TEST(ListClicks, RightClickBelowTheRowsGivesNewSelectionWithTheRightButton) {
  testing::RegisterTestWindows();
  for (int rows : {0, 2}) {
    SCOPED_TRACE(rows);
    TwoSongs songs(rows);
    void* vars[] = {&songs, nullptr};
    Window w(WindowObjectKind::kWindow, kReference, "LIST", vars);
    ASSERT_TRUE(OpenWindow(w));
    std::vector<std::pair<int, int>> heard;  // NewSelection: (field, key code)
    int clicks = 0;
    for (AcceptLoop loop; loop.Next();) {
      if (IsAnnouncement(Event())) continue;
      if (Event() == kEventOpenWindow) {
        SetProperty(0, prop::kTimer, "100");  // the left click is not heard: a second later
        if (rows > 0) SetProperty(1, prop::kSelected, "1");
        testing::ClickWindowLater("List", 1);
        testing::ClickWindowLater("List", 2);
        clicks = 2;
      }
      if (Event() == kEventNewSelection) {
        heard.push_back({Field(), KeyCode()});
        EXPECT_EQ(Choice(1), rows > 0 ? 1 : 0);
        if (heard.size() == 1 && rows > 0) {
          testing::ClickWindowLater("List", 2);  // again, with the current row unchanged
          ++clicks;
        }
      }
      if (Event() == kEventTimer) Post(kEventCloseWindow);
    }
    EXPECT_EQ(clicks, rows > 0 ? 3 : 2);
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>(static_cast<size_t>(clicks - 1),
                                                       {1, kKeyMouseRight})));
    CloseWindow(w);
  }
}

// What the user typed and chose survives whatever the window displays again: a date typed
// and refused keeps its text, and a radio clicked is stored in its option box at once.
// Alt and a prompt's key letter moves to the entry after it; Escape presses Cancel.
TEST(UserInput, SurvivesDisplayAndKeysReachTheirControls) {
  testing::RegisterTestWindows();
  char name[5] = {' ', ' ', ' ', ' ', ' '};
  int32_t date = 0;
  char media[5] = {' ', ' ', ' ', ' ', ' '};
  void* vars[] = {name, &date, media, nullptr};
  Window w(WindowObjectKind::kWindow, kReference, "KEEPS", vars);
  ASSERT_TRUE(OpenWindow(w));
  std::vector<std::string> seen;
  std::string date_text, media_after_display;
  int lp_after_display = -1;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    const int event = Event();
    if (event == kEventOpenWindow) {
      SetProperty(0, prop::kTimer, "800");  // gives up
      Select(3);
    } else if (event == kEventSelected && Field() == 3 && seen.empty()) {
      seen.push_back("date");
      testing::TypeLater("abc\r", false, w.object().NativeOf(3));
    } else if (event == kEventRejected) {
      // Refused again when Alt+N leaves it: the text is still no date.
      seen.push_back("rejected " + std::to_string(Field()));
      Display();  // as the window's redraws and refreshes do
      if (date_text.empty()) {
        date_text = platform::gui::GetText(w.object().NativeOf(3));
        testing::ClickButtonLater("LP");
      }
    } else if (event == kEventAccepted && Field() == 6) {
      seen.push_back("LP");
      Display();
      media_after_display = std::string(media, 2);
      lp_after_display = platform::gui::GetValue(w.object().NativeOf(6));
      testing::TypeLater("n", true);
    } else if (event == kEventSelected && Field() == 2) {
      seen.push_back("name");
      testing::TypeLater("\x1b", false, w.object().NativeOf(2));
    } else if (event == kEventAccepted && Field() == 8) {
      seen.push_back("cancel");
      Post(kEventCloseWindow);
    } else if (event == kEventTimer) {
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"date", "rejected 3", "LP", "name", "rejected 3", "cancel"}));
  EXPECT_EQ(date_text, "abc");
  EXPECT_EQ(date, 0);
  EXPECT_EQ(media_after_display, "LP");
  EXPECT_EQ(lp_after_display, 1);
}

// The engine's own choice of focus stands against a focus move reported to it only after
// the choice although it happened before: the user's Tab out of a date that the body then
// refuses and selects again, the toolkit's move off a sheet page a key letter hides.
TEST(Focus, AMoveMadeBeforeTheEnginesChoiceDoesNotOverruleIt) {
  testing::RegisterTestWindows();
  char name[5] = {' ', ' ', ' ', ' ', ' '};
  int32_t date = 0;
  char media[5] = {' ', ' ', ' ', ' ', ' '};
  void* vars[] = {name, &date, media, nullptr};
  Window w(WindowObjectKind::kWindow, kReference, "KEEPS", vars);
  ASSERT_TRUE(OpenWindow(w));
  int ticks = 0;
  int32_t focus_field = 0;
  bool date_focused = false;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    const int event = Event();
    if (event == kEventOpenWindow) {
      Select(3);
      SetProperty(0, prop::kTimer, "30");
    } else if (event == kEventTimer && ++ticks == 1) {
      // The date has the focus. The toolkit moves it to the name (reported, not yet
      // heard), then the body chooses the date.
      platform::gui::SetFocus(w.object().NativeOf(2));
      Select(3);
    } else if (event == kEventTimer && ticks == 2) {
      focus_field = FocusField();
      date_focused = platform::gui::GetFocus() == w.object().NativeOf(3);
      Post(kEventCloseWindow);
    }
  }
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(focus_field, 3);
  EXPECT_TRUE(date_focused);
}

// Until the engine's first focus has arrived, a key typed on the control where the
// platform put the focus as the window showed is the key of the control the engine is
// focusing; so is a key that reaches the window itself rather than a control.
TEST(Focus, KeysBeforeTheFirstFocusAndOnTheWindowAreTheFocusedControls) {
  testing::RegisterTestWindows();
  char name[5] = {' ', ' ', ' ', ' ', ' '};
  int32_t date = 0;
  char media[5] = {' ', ' ', ' ', ' ', ' '};
  void* vars[] = {name, &date, media, nullptr};
  Window w(WindowObjectKind::kWindow, kReference, "KEEPS", vars);
  ASSERT_TRUE(OpenWindow(w));
  SetProperty(3, prop::kAlertKey, std::to_string(kKeyInsert), 1);
  auto press_insert = [] {
    platform::gui::detail::RunOnGui([] {
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr) return;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
      QApplication::sendEvent(focus, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
      QApplication::sendEvent(focus, &release);
    });
  };
  int ticks = 0;
  std::vector<int32_t> alerted;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    const int event = Event();
    if (event == kEventOpenWindow) {
      // The engine is to focus the date; the platform's focus is on the name meanwhile,
      // and Insert is pressed there.
      Select(3);
      platform::gui::SetFocus(w.object().NativeOf(2));
      press_insert();
      SetProperty(0, prop::kTimer, "30");
    } else if (event == kEventTimer && ++ticks == 1) {
      // The date has the focus; the window takes it, and Insert is pressed on it.
      platform::gui::SetFocus(w.object().native());
      press_insert();
    } else if (event == kEventAlertKey && KeyCode() == kKeyInsert) {
      alerted.push_back(Field());
      if (alerted.size() == 2) Post(kEventCloseWindow);
    } else if (event == kEventTimer && ticks > 100) {
      Post(kEventCloseWindow);  // gives up
    }
  }
  EXPECT_EQ(alerted, (std::vector<int32_t>{3, 3}));
}

}  // namespace
}  // namespace cantaro::window
