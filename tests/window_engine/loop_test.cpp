// The ACCEPT loop of one window: the order of events, default actions, accept-all,
// timers, keystrokes fed by PRESS and the errors of the loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <cstring>
#include <functional>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/registry.h"
#include "platform/thread.h"
#include "support.h"
#include "values/error.h"
#include "window/controls/list_source.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/property.h"

namespace cantaro::window {
namespace {

using testing::FatalCatcher;
using testing::IsAnnouncement;
using testing::kReference;

// Runs windows through their ACCEPT loop and checks which events reach the body, in what order,
// and what ends up stored. Typically a test opens a window by its registered name, then feeds it
// from inside the loop body with posted events, pressed keys or direct changes to the native
// control, recording what arrives. Variables go to a window as a pointer array ending in null, so
// a stored value shows up in the test's own variable. The loops end by posting CloseWindow, whose
// default action makes Next() return false.
struct Seen {
  int event;
  int32_t field;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest picks this up by argument lookup, so a failed comparison of sequences lists event
// names and field numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << EventName(s.event) << "(" << s.field << ")";
}

class FormTest : public ::testing::Test {
 protected:
  // The text variables are fixed buffers with no terminator, so they start as ten blanks.
  // GoogleTest builds a new fixture for each test, so nothing stored by one test reaches the next.
  void SetUp() override {
    testing::RegisterTestWindows();
    std::memset(name_, ' ', sizeof name_);
    std::memset(other_, ' ', sizeof other_);
  }
  char name_[10];
  int32_t date_ = 0;
  char other_[10];
  int32_t spin_ = 5;
  // The order matters: name_ backs field 1, date_ field 2 and spin_ field 5. Four variables serve
  // fields numbered 1 to 5, so a position in this array is not a field number.
  void* vars_[5] = {name_, &date_, other_, &spin_, nullptr};
};

TEST_F(FormTest, EventOutsideAnyEventIsZeroAndCloseWindowCanBeCycled) {
  Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
  ASSERT_TRUE(OpenWindow(form));
  EXPECT_EQ(Event(), 0);
  EXPECT_EQ(FirstField(), 1);
  EXPECT_EQ(LastField(), 5);
  std::vector<Seen> seen;
  int closes = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    seen.push_back({Event(), Field()});
    if (Event() == kEventOpenWindow) Post(kEventCloseWindow);
    // The && keeps closes from counting other events. The first CloseWindow makes it 1 and is
    // cycled; the second makes it 2 and goes on to the default action. Cycle() is an ordinary call
    // that does not leave the body, so the Post after it still runs and supplies that second
    // CloseWindow.
    if (Event() == kEventCloseWindow && ++closes == 1) {
      loop.Cycle();  // the window stays open ...
      Post(kEventCloseWindow);
    }
  }
  // ... until a CloseWindow is let through.
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventOpenWindow, 0},
                                     {kEventSelected, 1},
                                     {kEventCloseWindow, 0},
                                     {kEventCloseWindow, 0}}));
  EXPECT_EQ(FocusField(), 1);
  CloseWindow(form);
  EXPECT_FALSE(form.is_open());
}

TEST_F(FormTest, PostedFieldEventForANonFieldIsDropped) {
  Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
  ASSERT_TRUE(OpenWindow(form));
  std::vector<Seen> seen;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    seen.push_back({Event(), Field()});
    if (Event() == kEventOpenWindow) {
      // The post for 99 must vanish without disturbing the queue: field 4's Accepted and the
      // CloseWindow behind it still arrive, in the order posted and after the opening Selected.
      Post(kEventAccepted, 99);  // no such control
      Post(kEventAccepted, 4);
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventOpenWindow, 0},
                                     {kEventSelected, 1},
                                     {kEventAccepted, 4},
                                     {kEventCloseWindow, 0}}));
}

// SELECT() with the second field not fitting its picture: Accepted for field 1, then
// the focus moves to field 2, and no Completed.
TEST_F(FormTest, AcceptAllStopsAtTheFirstFieldThatDoesNotFit) {
  // The invalid case has to run first: both cases share date_, which must still be 0 there, and
  // the valid case leaves 80051 in it.
  for (bool valid : {false, true}) {
    SCOPED_TRACE(valid ? "valid date" : "invalid date");
    Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
    ASSERT_TRUE(OpenWindow(form));
    std::vector<Seen> seen;
    for (AcceptLoop loop; loop.Next();) {
      if (IsAnnouncement(Event())) continue;
      if (Event() == kEventOpenWindow) continue;
      // Swallows just the opening Selected of field 1 and puts the typing off to a Notify. A later
      // Selected, such as the one for field 2 in the invalid case, is recorded below.
      if (Event() == kEventSelected && seen.empty() && Field() == 1) {
        Post(kEventNotify);
        continue;
      }
      if (Event() == kEventNotify) {
        // What the user typed once the focus had arrived.
        platform::gui::SetText(form.object().NativeOf(1), "Abba");
        platform::gui::SetText(form.object().NativeOf(2), valid ? "02/29/2020" : "13/45/2020");
        // Accept-all is already on when SelectAll() returns, as the property shows, but its
        // Accepted events come in later passes of the loop.
        SelectAll();
        EXPECT_EQ(GetProperty(0, prop::kAcceptAll), "1");
        continue;
      }
      seen.push_back({Event(), Field()});
      // Each case has its own finish: Completed when every field fits, Selected of field 2 when
      // the date does not. Either one queues the close.
      if (Event() == kEventCompleted || Event() == kEventSelected) Post(kEventCloseWindow);
    }
    if (valid) {
      EXPECT_EQ(seen, (std::vector<Seen>{{kEventAccepted, 1},
                                         {kEventAccepted, 2},
                                         {kEventAccepted, 3},
                                         {kEventAccepted, 5},
                                         {kEventCompleted, 0},
                                         {kEventCloseWindow, 0}}));
      // The leap day is a real date and must fit. Counting back 80051 days from it gives 28
      // December 1800 as day 0.
      EXPECT_EQ(date_, 80051);  // 29 February 2020 as a day number
    } else {
      EXPECT_EQ(seen, (std::vector<Seen>{
                          {kEventAccepted, 1}, {kEventSelected, 2}, {kEventCloseWindow, 0}}));
      EXPECT_EQ(date_, 0);
    }
    // Holds in the invalid case too, because field 1 is accepted and stored before field 2 is
    // found not to fit.
    EXPECT_EQ(std::string(name_, 4), "Abba");
  }
}

TEST_F(FormTest, PressedTextIsTypedAndATextThatDoesNotFitIsRejected) {
  Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
  ASSERT_TRUE(OpenWindow(form));
  std::vector<Seen> seen;
  std::vector<int> rejects;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    seen.push_back({Event(), Field()});
    if (Event() == kEventOpenWindow) {
      // Both texts are queued in one pass and played later. Tab completes field 1 and moves the
      // focus, giving Accepted 1 and Selected 2; the second text then lands in field 2, where
      // month 13 does not fit and Enter brings the Rejected.
      ASSERT_TRUE(Press("Queen\t"));  // field 1, then Tab to field 2
      ASSERT_TRUE(Press("13/45/2020\r"));
    }
    if (Event() == kEventRejected) {
      rejects.push_back(RejectCode());
      Post(kEventCloseWindow);
    }
  }
  // The opening Selected of field 1 is dropped: the focus had moved on before its turn.
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventOpenWindow, 0},
                                     {kEventAccepted, 1},
                                     {kEventSelected, 2},
                                     {kEventRejected, 2},
                                     {kEventCloseWindow, 0}}));
  EXPECT_EQ(rejects, std::vector<int>{3});
  EXPECT_EQ(std::string(name_, 5), "Queen");
}

// A spin box checks its picture first, then its range low, then its range high.
TEST_F(FormTest, SpinBoxRejectionsComeInTheirOrder) {
  Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
  ASSERT_TRUE(OpenWindow(form));
  const char* typed[] = {"123\r", "0\r", "11\r", "7\r"};
  size_t next = 0;
  std::vector<int> rejects;
  // An ASSERT needs a function returning void and leaves only this lambda, not the test. The first
  // call comes from the Selected of field 5 and one more from each rejection, so three rejections
  // use up the four texts.
  auto type_next = [&] {
    // Emptying the box first keeps the new digits from joining the rejected ones still shown
    // there.
    platform::gui::SetText(form.object().NativeOf(5), "");
    ASSERT_TRUE(Press(typed[next++]));
  };
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventOpenWindow) Select(5);
    // Typing waits for the Selected of field 5, so that the keys go to the spin box and not to the
    // field that had the focus at opening.
    if (Event() == kEventSelected && Field() == 5) type_next();
    if (Event() == kEventRejected) {
      rejects.push_back(RejectCode());
      type_next();
    }
    if (Event() == kEventAccepted && Field() == 5) Post(kEventCloseWindow);
  }
  // "123" does not fit the picture (3), "0" is below the range (2) and "11" is above it (1); "7"
  // passes and is stored.
  EXPECT_EQ(rejects, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(spin_, 7);
}

// The user changes the spin box in the box itself (its arrows, or a number typed over its
// text); UPDATE then stores what the box shows, not what the engine displayed last.
TEST_F(FormTest, UpdateStoresTheValueTheUserSetInTheSpinBox) {
  struct Case {
    const char* name;
    std::function<void(QSpinBox*)> change;
    int32_t stored;
  };
  const Case cases[] = {
      {"two steps up", [](QSpinBox* box) { box->stepBy(2); }, 7},
      {"typed over",
       [](QSpinBox* box) {
         // Selecting the old text makes the typed 9 replace the 5 instead of standing beside it.
         // sendEvent delivers the key before it returns.
         QLineEdit* edit = box->findChild<QLineEdit*>();
         edit->selectAll();
         QKeyEvent press(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9");
         QApplication::sendEvent(edit, &press);
       },
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case stored, before the window opens, so that each case starts from
    // 5: two steps up give 7, typing over gives 9.
    spin_ = 5;
    Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
    ASSERT_TRUE(OpenWindow(form));
    const platform::gui::WindowHandle box = form.object().NativeOf(5);
    for (AcceptLoop loop; loop.Next();) {
      if (Event() == kEventOpenWindow) {
        // Qt widgets may be touched only on the GUI thread, while this body runs on another. The
        // ASSERT leaves just the lambda, which keeps change from being called with a null box.
        platform::gui::detail::RunOnGui([&] {
          auto* spin = qobject_cast<QSpinBox*>(platform::gui::detail::Lookup(box)->outer);
          ASSERT_NE(spin, nullptr);
          c.change(spin);
        });
      }
      // The test posts no Accepted for field 5, so this one comes from the change made in the box.
      if (Event() == kEventAccepted && Field() == 5) {
        EXPECT_EQ(spin_, 5);  // the box's own change stores nothing by itself
        Update(5);
        Post(kEventCloseWindow);
      }
    }
    EXPECT_EQ(spin_, c.stored);
    CloseWindow(form);
  }
}

TEST_F(FormTest, TooManyKeystrokesIsAnError) {
  Window form(WindowObjectKind::kWindow, kReference, "FORM", vars_);
  ASSERT_TRUE(OpenWindow(form));
  // No loop runs here to take keys out, so 1024 fill the queue exactly and one more is refused.
  EXPECT_TRUE(Press(std::string(1024, 'a')));
  FatalCatcher fatal;
  EXPECT_FALSE(Press("a"));
  EXPECT_EQ(values::GetErrorCode(), 534);
  EXPECT_NE(fatal.message().find("Too many keystrokes PRESSed"), std::string::npos)
      << fatal.message();
}

TEST(AcceptLoopErrors, AcceptWithoutAWindowIsError537) {
  FatalCatcher fatal;
  AcceptLoop loop;
  EXPECT_FALSE(loop.Next());
  EXPECT_EQ(values::GetErrorCode(), 537);
}

// Ticks while the body is busy queue one Timer, not one per tick.
TEST(Timer, TicksWhileTheBodyIsBusyGiveOneTimer) {
  testing::RegisterTestWindows();
  Window w(WindowObjectKind::kWindow, kReference, "TIMER");
  ASSERT_TRUE(OpenWindow(w));
  std::vector<int> seen;
  int timers = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event()) || Event() == kEventOpenWindow) continue;
    seen.push_back(Event());
    // Notify is queued before the sleep, so the Timer from the ticks lines up behind it. Only the
    // first Timer does this; the second just gets recorded.
    if (Event() == kEventTimer && ++timers == 1) {
      Post(kEventNotify);
      platform::SleepMs(300);  // about 30 ticks come meanwhile
    }
    if (Event() == kEventNotify) {
      // Stops further ticks, yet the Timer already waiting is still delivered ahead of the
      // CloseWindow.
      SetProperty(0, prop::kTimer, "0");
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{kEventTimer, kEventNotify, kEventTimer, kEventCloseWindow}));
}

// The user picks another tab: TabChanging runs before the change; a body that cycles
// keeps the current tab, otherwise the tab changes and NewSelection follows.
TEST(Sheet, TabChangingCanKeepTheCurrentTab) {
  testing::RegisterTestWindows();
  char one[10], two[10];
  void* vars[] = {one, two, nullptr};
  Window w(WindowObjectKind::kWindow, kReference, "SHEET", vars);
  ASSERT_TRUE(OpenWindow(w));
  std::vector<Seen> seen;
  std::vector<int> choices;
  int changing = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    if (Event() == kEventOpenWindow) {
      testing::PickTab(1);
      continue;
    }
    if (Event() == kEventSelected) continue;  // the focus follows the tab shown
    seen.push_back({Event(), Field()});
    if (Event() == kEventTabChanging) {
      choices.push_back(Choice(1));
      // Only the first change is refused. The Notify gives a later pass in which to read the tab
      // once the refusal has taken effect and to pick again.
      if (++changing == 1) {
        loop.Cycle();
        Post(kEventNotify);
      }
    }
    if (Event() == kEventNotify) {
      choices.push_back(Choice(1));  // the first change was refused
      testing::PickTab(1);
    }
    if (Event() == kEventNewSelection) {
      choices.push_back(Choice(1));
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventTabChanging, 1},
                                     {kEventNotify, 0},
                                     {kEventTabChanging, 1},
                                     {kEventNewSelection, 1},
                                     {kEventCloseWindow, 0}}));
  // In turn: the first TabChanging, the Notify after the refusal, the second TabChanging, which
  // still sees the old tab, and NewSelection with the new one.
  EXPECT_EQ(choices, (std::vector<int>{1, 1, 1, 2}));
}

// Computes its cells on request. Rows count from 0 and fields from 1: field 1 is the name, any
// other field a number, so row 2 gives "Cream" and 80002.
class Songs : public ListSource {
 public:
  int RowCount() const override { return 3; }
  int FieldCount() const override { return 2; }
  CellValue Cell(int row, int field) const override {
    if (field == 1) return std::string(row == 0 ? "Abba" : row == 1 ? "Beatles" : "Cream");
    return int32_t{80000 + row};
  }
};

TEST(ImmediateList, KeysRunTheBodyWithScrollEvents) {
  testing::RegisterTestWindows();
  // Declared before the window, which gets its address, so that it outlives the window.
  Songs songs;
  void* vars[] = {&songs, nullptr};
  Window w(WindowObjectKind::kWindow, kReference, "LIST", vars);
  ASSERT_TRUE(OpenWindow(w));
  std::vector<Seen> seen;
  for (AcceptLoop loop; loop.Next();) {
    if (IsAnnouncement(Event())) continue;
    if (Event() == kEventOpenWindow) {
      EXPECT_EQ(Choice(1), 0);
      SetProperty(1, prop::kSelected, "2");
      EXPECT_EQ(Choice(1), 2);
      EXPECT_EQ(GetProperty(1, prop::kType), "14");
      SetProperty(1, prop::kVScrollPos, "40");  // an immediate list moves only its thumb
      EXPECT_EQ(GetProperty(1, prop::kVScrollPos), "40");
      // The code for Ctrl+Page Down is Page Down's 0x22 plus 0x200 for Ctrl. The four keys give
      // ScrollBottom, PageDown, ScrollUp and ScrollTop in turn, so ScrollTop marks the last one
      // and ends the loop.
      ASSERT_TRUE(PressKey(0x222));  // Ctrl+Page Down
      ASSERT_TRUE(PressKey(0x22));   // Page Down
      ASSERT_TRUE(PressKey(0x26));   // Up
      ASSERT_TRUE(PressKey(0x24));   // Home
      continue;
    }
    seen.push_back({Event(), Field()});
    if (Event() == kEventScrollTop) Post(kEventCloseWindow);
  }
  // The list's events run the body at once: ahead of the Selected still waiting.
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventScrollBottom, 1},
                                     {kEventPageDown, 1},
                                     {kEventScrollUp, 1},
                                     {kEventScrollTop, 1},
                                     {kEventSelected, 1},
                                     {kEventCloseWindow, 0}}));
}

}  // namespace
}  // namespace cantaro::window
