// Native input reaching the engine through the event sink: menu commands, buttons, tab
// changes held back, close requests, keys, timers, focus; and the modal message box and
// pop-up menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui/gui.h"
#include "platform/gui/widgets.h"
#include "platform/thread.h"
#include "tests/gui/support.h"

namespace cantaro::platform::gui {
namespace {

using testing::GuiTest;
using testing::Is;
using testing::OnGuiThreadDo;
using testing::Spec;
using testing::WidgetOf;

// Creates native windows through the platform calls, plays the user on the GUI thread with
// OnGuiThreadDo and QTest, and checks what arrives in sink_ or what the getters read back. Events
// come in from another thread than the test's, so cases wait on sink_ before they look at what it
// holds, and clear it when older events could satisfy the next wait. ShowMessageBox and
// ShowPopupMenu block their caller until answered, so the call and its answer run on two threads
// that meet through WhenModalAppears.
class InputTest : public GuiTest {};

// Chooses the menu item whose command is `command`, as a click on it would.
bool ChooseMenuCommand(WindowHandle window, int command) {
  return OnGuiThreadDo([&] {
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr) return false;
    // findChildren() searches all levels, so an item in a submenu is found from the top-level
    // widget too.
    for (QAction* action : widget->findChildren<QAction*>()) {
      // toInt() yields 0 for an action that carries no number, so a search for command 0 could
      // otherwise stop at a separator.
      if (!action->isSeparator() && action->data().toInt() == command) {
        // The result says only that the item was found: it is true for a disabled item as well,
        // although no command is expected from that one.
        action->trigger();
        return true;
      }
    }
    return false;
  });
}

TEST_F(InputTest, MenuCommandsReachTheSinkWithTheirNumbersOnTheGuiThread) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle bar = CreateMenuBar(top);
  const WindowHandle file = AppendMenu(bar, "&File");
  const WindowHandle print = AppendMenu(file, "&Print");
  const WindowHandle by_title = AppendMenuItem(print, MenuItemSpec::Command("By &Title", 16387));
  ASSERT_NE(AppendMenuItem(file, MenuItemSpec::Separator()), kNoWindow);  // separator
  const WindowHandle exit = AppendMenuItem(file, MenuItemSpec::Command("E&xit", 16385));
  EXPECT_EQ(KindOf(bar), WindowKind::kMenuBar);
  EXPECT_EQ(KindOf(file), WindowKind::kMenu);
  EXPECT_EQ(KindOf(exit), WindowKind::kMenuItem);

  ASSERT_TRUE(ChooseMenuCommand(top, 16387));
  ASSERT_TRUE(ChooseMenuCommand(top, 16385));
  // Both commands must have arrived before the list is indexed below; commands[1] would not exist
  // otherwise.
  ASSERT_EQ(sink_.WaitForCount(Is(NativeEventType::kCommand, top), 2), 2u);
  const auto commands = sink_.Matching(Is(NativeEventType::kCommand));
  EXPECT_EQ(commands[0].command, 16387);  // from a submenu: still the window's command
  EXPECT_EQ(commands[1].command, 16385);
  EXPECT_TRUE(sink_.AllOnGuiThread());

  // A disabled item cannot be chosen; a checked item reads back as checked.
  Enable(exit, false);
  EXPECT_FALSE(IsEnabled(exit));
  // Drops the two commands chosen above. The old 16387 would end the next wait at once, and the
  // old 16385 would fail the loop after it.
  sink_.Clear();
  ChooseMenuCommand(top, 16385);
  SetValue(by_title, 1);
  EXPECT_EQ(GetValue(by_title), 1);
  SetText(by_title, "By T&itle");
  EXPECT_EQ(GetText(by_title), "By T&itle");
  // Chosen after the disabled item so that its event serves as a marker: once it has arrived, a
  // 16385 reported before it would be in the sink too.
  ChooseMenuCommand(top, 16387);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kCommand)));
  for (const NativeEvent& e : sink_.Matching(Is(NativeEventType::kCommand))) {
    EXPECT_NE(e.command, 16385);
  }

  // Highlighting an item reports its command, for the status bar's message text.
  OnGuiThreadDo([&] {
    for (QAction* action : WidgetOf(top)->findChildren<QAction*>()) {
      if (action->data().toInt() == 16387) action->hover();
    }
  });
  const auto highlight = sink_.WaitFor(Is(NativeEventType::kMenuHighlight, top));
  ASSERT_TRUE(highlight);
  EXPECT_EQ(highlight->command, 16387);

  // A new menu bar replaces the old one with its menus and items.
  const WindowHandle second = CreateMenuBar(top);
  EXPECT_NE(second, kNoWindow);
  EXPECT_FALSE(IsNativeWindow(bar));
  // exit lies two levels below the bar, so this checks that the handles of the whole menu tree go,
  // not just the bar's own.
  EXPECT_FALSE(IsNativeWindow(exit));
}

TEST_F(InputTest, ButtonClickReportsItsCommand) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle button = Make(
      Spec(WindowKind::kButton, "OrvButton", top, {10, 10, 80, 24}, "&OK", kStyleVisible, 16407));
  OnGuiThreadDo([&] { QTest::mouseClick(WidgetOf(button), Qt::LeftButton); });
  // The button's command comes with the button's own handle, whereas the menu commands above came
  // with the top-level window's.
  const auto e = sink_.WaitFor(Is(NativeEventType::kCommand, button));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->command, 16407);
}

TEST_F(InputTest, TabChangeIsHeldBackUntilTheEngineAppliesIt) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle sheet =
      Make(Spec(WindowKind::kSheet, "OrvSheet", top, {0, 0, 300, 200}, "", kStyleVisible));
  Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "By Artist"));
  Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "By Title"));
  OnGuiThreadDo([&] {
    auto* widget = static_cast<detail::SheetWidget*>(WidgetOf(sheet));
    QTabBar* bar = widget->Bar();
    // Index 1 is the second tab, "By Title"; the first one is current until the change is applied.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  });
  const auto e = sink_.WaitFor(Is(NativeEventType::kTabChanging, sheet));
  ASSERT_TRUE(e);
  // The event carries the index of the tab asked for, which is what SetValue needs to carry out
  // the change.
  EXPECT_EQ(e->value, 1);
  EXPECT_EQ(GetValue(sheet), 0);  // not changed yet
  SetValue(sheet, e->value);      // the body did not refuse
  EXPECT_EQ(GetValue(sheet), 1);
  // Asks the tab bar itself as well, so that the value read back and the tab the user sees are
  // known to agree.
  EXPECT_EQ(OnGuiThreadDo([&] {
              return static_cast<detail::SheetWidget*>(WidgetOf(sheet))->Bar()->currentIndex();
            }),
            1);
}

TEST_F(InputTest, CloseRequestsLeaveTheWindowsOpen) {
  const WindowHandle frame =
      Make(Spec(WindowKind::kFrame, "OrvWinClass1", kNoWindow, {0, 0, 400, 300}));
  const WindowHandle client = Make(Spec(WindowKind::kMdiClient, "MDICLIENT", frame));
  const WindowHandle child =
      Make(Spec(WindowKind::kMdiChild, "OrvWinClass2", client, {0, 0, 200, 100}, "Songs",
                kStyleVisible | kStyleCaption | kStyleSystemMenu));
  // The frame comes first: the child lives inside it, so the child's turn also depends on the
  // frame having stayed open.
  for (WindowHandle window : {frame, child}) {
    // close() sends the widget a close event, as the button in its title bar would.
    OnGuiThreadDo([&] { WidgetOf(window)->close(); });
    ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kCloseRequest, window)));
    EXPECT_TRUE(IsNativeWindow(window));
    EXPECT_TRUE(IsVisible(window));
  }
}

TEST_F(InputTest, ActivatingAnMdiChildIsReported) {
  const WindowHandle frame =
      Make(Spec(WindowKind::kFrame, "OrvWinClass1", kNoWindow, {0, 0, 500, 400}));
  const WindowHandle client = Make(Spec(WindowKind::kMdiClient, "MDICLIENT", frame));
  const WindowHandle first =
      Make(Spec(WindowKind::kMdiChild, "OrvWinClass2", client, {0, 0, 200, 100}));
  const WindowHandle second =
      Make(Spec(WindowKind::kMdiChild, "OrvWinClass3", client, {50, 50, 200, 100}));
  Activate(first);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kActivate, first)));
  // Creating the children and activating the first may already have reported activations of either
  // one; only the switch from first to second may satisfy the waits below.
  sink_.Clear();
  Activate(second);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kDeactivate, first)));
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kActivate, second)));
  EXPECT_EQ(ActiveMdiChild(client), second);
}

TEST_F(InputTest, ClipboardTextAndCursorShape) {
  // \xe9 is a single byte beyond ASCII, so the round trip also covers the conversion to the
  // clipboard's Unicode text and back. The space after it ends the hex escape.
  SetClipboardText("Caf\xe9 au lait");
  EXPECT_EQ(GetClipboardText(), "Caf\xe9 au lait");
  const WindowHandle top = MakeTopLevel();
  const WindowHandle custom = Make(Spec(WindowKind::kCustom, "OrvList", top, {0, 0, 100, 50}));
  SetCursorShape(custom, BuiltinCursor(kBuiltinSystemSet, 32513));
  EXPECT_EQ(
      OnGuiThreadDo([&] {
        // The viewport covers the inside of a scroll area, so its cursor is the one the pointer
        // shows there.
        return static_cast<detail::CanvasArea*>(WidgetOf(custom))->viewport()->cursor().shape();
      }),
      Qt::IBeamCursor);
}

TEST_F(InputTest, InterceptedKeysAreReportedAndKeptFromTheControl) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle list =
      Make(Spec(WindowKind::kListBox, "OrvList", top, {0, 0, 150, 120}, "", kStyleVisible));
  SetItems(list, {"a", "b", "c", "d"});
  SetValue(list, 0);
  auto press = [&](Qt::Key key) {
    OnGuiThreadDo([&] {
      QWidget* widget = WidgetOf(list);
      widget->activateWindow();
      widget->setFocus();
      QTest::keyClick(widget, key);
    });
  };
  press(Qt::Key_Down);  // not intercepted: the list moves, and the key is still reported
  ASSERT_TRUE(sink_.WaitFor([&](const NativeEvent& e) {
    return e.type == NativeEventType::kKeyDown && e.window == list && e.key == kVkDown;
  }));
  // The list started at 0 and one Down moved it to 1.
  EXPECT_EQ(GetValue(list), 1);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kSelectionChanged, list)));

  SetInterceptedKeys(list, {kVkDown, kVkNext});
  press(Qt::Key_Down);
  // The sink was not cleared, so the press before SetInterceptedKeys is the first of the two and
  // this one is the second.
  EXPECT_EQ(sink_.WaitForCount(
                [&](const NativeEvent& e) {
                  return e.type == NativeEventType::kKeyDown && e.key == kVkDown;
                },
                2),
            2u);
  // Had the key reached the list, the value would now be 2.
  EXPECT_EQ(GetValue(list), 1);  // swallowed
  EXPECT_EQ(sink_
                .Matching([&](const NativeEvent& e) {
                  return e.type == NativeEventType::kKeyDown && e.key == kVkDown;
                })
                .size(),
            2u);  // reported once per press, not once per widget it passed
}

TEST_F(InputTest, CustomWindowGetsRawKeysCharactersAndMouse) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle custom =
      Make(Spec(WindowKind::kCustom, "OrvList", top, {0, 0, 200, 100}, "", kStyleVisible));
  OnGuiThreadDo([&] {
    auto* area = static_cast<detail::CanvasArea*>(WidgetOf(custom));
    area->activateWindow();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Tab);  // not focus navigation: a key like any other
    QTest::keyClicks(area, "E");
    // Mouse input inside a scroll area goes to its viewport. The position is in the viewport's
    // coordinates and is expected back unchanged as {15, 25}.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(15, 25));
  });
  ASSERT_TRUE(sink_.WaitFor([&](const NativeEvent& e) {
    return e.type == NativeEventType::kKeyDown && e.window == custom && e.key == kVkTab;
  }));
  const auto ch = sink_.WaitFor(
      [&](const NativeEvent& e) { return e.type == NativeEventType::kChar && e.value == 'E'; });
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->window, custom);
  const auto down = sink_.WaitFor(Is(NativeEventType::kMouseDown, custom));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->point, (Point{15, 25}));
  EXPECT_EQ(down->button, kButtonLeft);
  EXPECT_EQ(down->modifiers, kModControl);
  EXPECT_TRUE(sink_.WaitFor(Is(NativeEventType::kMouseUp, custom)));
  EXPECT_EQ(GetFocus(), custom);
}

TEST_F(InputTest, ScrollBarActionsOfACustomWindowAreReported) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle custom = Make(Spec(WindowKind::kCustom, "OrvList", top, {0, 0, 200, 100}));
  SetScrollInfo(custom, ScrollBarId::kVertical, {0, 100, 10, 50}, true);
  OnGuiThreadDo([&] {
    auto* area = static_cast<detail::CanvasArea*>(WidgetOf(custom));
    // triggerAction() tells the listener which kind of step was made. setValue() would give only a
    // new position, with nothing to tell a line step from a jump to the end.
    area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  });
  ASSERT_EQ(sink_.WaitForCount(Is(NativeEventType::kScroll, custom), 2), 2u);
  const auto scrolls = sink_.Matching(Is(NativeEventType::kScroll, custom));
  EXPECT_EQ(scrolls[0].bar, ScrollBarId::kVertical);
  EXPECT_EQ(scrolls[0].scroll_action, ScrollAction::kLineDown);
  EXPECT_EQ(scrolls[1].scroll_action, ScrollAction::kBottom);
  EXPECT_EQ(scrolls[1].value, 100);
}

TEST_F(InputTest, ResizingATopLevelWindowReportsItsNewClientSize) {
  const WindowHandle top = MakeTopLevel({50, 50, 300, 200});
  sink_.Clear();
  SetRect(top, {kDefaultCoordinate, kDefaultCoordinate, 360, 240});
  // Asks for the exact size, so a resize event with another size, such as one from the window's
  // creation at 300 x 200, does not end the wait.
  const auto resized = sink_.WaitFor([&](const NativeEvent& e) {
    return e.type == NativeEventType::kResize && e.window == top && e.size == Size{360, 240};
  });
  EXPECT_TRUE(resized);
}

TEST_F(InputTest, KeysHeldDownAreKnown) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle edit = Make(Spec(WindowKind::kEdit, "OrvEdit", top, {0, 0, 100, 20}));
  OnGuiThreadDo([&] {
    WidgetOf(top)->activateWindow();
    WidgetOf(edit)->setFocus();
    // Pressed without a release, so that the key is still down when IsKeyDown asks from the test's
    // thread; the release follows in a call of its own.
    QTest::keyPress(WidgetOf(edit), Qt::Key_PageDown);
  });
  EXPECT_TRUE(IsKeyDown(kVkNext));
  EXPECT_FALSE(IsKeyDown(kVkPrior));
  OnGuiThreadDo([&] { QTest::keyRelease(WidgetOf(edit), Qt::Key_PageDown); });
  EXPECT_FALSE(IsKeyDown(kVkNext));
}

TEST_F(InputTest, FocusChangesAreReported) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle first =
      Make(Spec(WindowKind::kEdit, "OrvEdit", top, {0, 0, 100, 20}, "", kStyleVisible));
  const WindowHandle second =
      Make(Spec(WindowKind::kEdit, "OrvEdit", top, {0, 30, 100, 20}, "", kStyleVisible));
  // Qt gives keyboard focus only within the active window, so without this the focus events below
  // might not come.
  OnGuiThreadDo([&] { WidgetOf(top)->activateWindow(); });
  SetFocus(first);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kFocusIn, first)));
  SetFocus(second);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kFocusOut, first)));
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kFocusIn, second)));
  EXPECT_EQ(GetFocus(), second);
}

TEST_F(InputTest, TimersTickForTheirWindowUntilStoppedOrDestroyed) {
  const WindowHandle top = MakeTopLevel();
  const int timer = StartTimer(top, 5);
  ASSERT_GT(timer, 0);
  // An unknown window gets 0, which is why a real timer's number has to be above 0.
  EXPECT_EQ(StartTimer(999999, 5), 0);
  const auto ticks = [&](const NativeEvent& e) {
    return e.type == NativeEventType::kTimer && e.window == top && e.value == timer;
  };
  EXPECT_EQ(sink_.WaitForCount(ticks, 3), 3u);
  StopTimer(timer);
  // A tick already queued may still arrive; after a round trip through the GUI thread
  // and a pause nothing more may.
  OnGuiThreadDo([] {});
  const size_t stopped_at = sink_.Matching(ticks).size();
  // At 5 ms a tick, 60 ms would hold about twelve more ticks if the timer were still running.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sink_.Matching(ticks).size(), stopped_at);

  const WindowHandle other = MakeTopLevel();
  const int second = StartTimer(other, 5);
  ASSERT_TRUE(sink_.WaitFor(Is(NativeEventType::kTimer, other)));
  DestroyNativeWindow(other);
  // As above, lets the GUI thread get past what was queued before the count is taken.
  OnGuiThreadDo([] {});
  const size_t destroyed_at = sink_.Matching(Is(NativeEventType::kTimer, other)).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sink_.Matching(Is(NativeEventType::kTimer, other)).size(), destroyed_at);
  StopTimer(second);  // already gone with its window: harmless
}

// Waits on the GUI thread's side for a modal widget of type T and acts on it.
template <class T, class F>
bool WhenModalAppears(F&& act) {
  // 500 tries with 10 ms between them give the widget about five seconds to appear before the
  // result is false.
  for (int i = 0; i < 500; ++i) {
    const bool done = OnGuiThreadDo([&] {
      // An open QMenu is a pop-up and not a modal widget, so both places are looked at; a message
      // box is found in the first.
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) modal = QApplication::activePopupWidget();
      // The cast gives null both for no widget and for one of another type, so either way the
      // search goes on.
      auto* widget = qobject_cast<T*>(modal);
      if (widget == nullptr || !widget->isVisible()) return false;
      // Runs in the same GUI thread call as the lookup, so the widget cannot be closed by another
      // queued call between being found and being used.
      act(*widget);
      return true;
    });
    if (done) return true;
    // Sleeps on the calling thread, outside OnGuiThreadDo, which leaves the GUI thread free to
    // open the widget awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(InputTest, MessageBoxReturnsTheButtonChosenWhileOtherCallsGoOn) {
  const WindowHandle top = MakeTopLevel();
  std::atomic<bool> answered{false};
  platform::Thread user;
  // Has to start before ShowMessageBox, which does not return until somebody has answered the box.
  ASSERT_TRUE(user.Start(
      [&] {
        answered = WhenModalAppears<QMessageBox>([](QMessageBox& box) {
          // Other procedures' calls are carried out while the box is up.
          const auto buttons = box.buttons();
          for (QAbstractButton* b : buttons) {
            if (b->text() == "&No") b->click();
          }
        });
      },
      0));
  MessageBoxSpec spec;
  spec.caption = "Cantaro";
  spec.text = "Delete this song?";
  spec.icon = MessageIcon::kQuestion;
  spec.buttons = {"&Yes", "&No", "Cancel"};
  // Index 2 is "Cancel". It differs from the button clicked, so a result of 1 can only come from
  // the click on "&No".
  spec.escape_button = 2;
  EXPECT_EQ(ShowMessageBox(top, spec), 1);
  // The box may return before the other thread has stored its result, so answered is read only
  // after the join.
  user.Join();
  EXPECT_TRUE(answered);
}

// Regression: calls that were queued behind a message box waited until the box closed,
// so a procedure asked to answer it never could.
TEST_F(InputTest, CallsQueuedBehindAMessageBoxStillRunWhileItIsUp) {
  const WindowHandle top = MakeTopLevel();
  using std::chrono::milliseconds;
  // Keep the GUI thread busy with something else than a call, so that the box and the
  // call behind it are queued before the GUI thread looks at the queue again.
  OnGuiThreadDo(
      [] { QTimer::singleShot(0, [] { std::this_thread::sleep_for(milliseconds(600)); }); });
  // Lets the sleeping callback begin. Roughly, the GUI thread is busy until 600 ms, the box is
  // queued at 100 ms and the first call behind it at 300 ms.
  std::this_thread::sleep_for(milliseconds(100));
  // -2 is no button's index, so the 0 expected at the end must have come from the box.
  std::atomic<int> answer{-2};
  platform::Thread asker;
  ASSERT_TRUE(asker.Start(
      [&] {
        MessageBoxSpec spec;
        spec.caption = "Cantaro";
        spec.text = "Continue?";
        spec.buttons = {"&Yes", "&No"};
        answer = ShowMessageBox(top, spec);
      },
      0));
  // Gives the asker time to queue its box first; otherwise the call made by WhenModalAppears could
  // get ahead of it.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_TRUE(WhenModalAppears<QMessageBox>([](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons()) {
      if (b->text() == "&Yes") b->click();
    }
  }));
  asker.Join();
  EXPECT_EQ(answer.load(), 0);
}

TEST_F(InputTest, MessageBoxWhoseOwnerIsDestroyedWhileUpReturnsTheEscapeButton) {
  const WindowHandle top = MakeTopLevel();
  platform::Thread other_procedure;
  ASSERT_TRUE(other_procedure.Start(
      [&] {
        // Another procedure closes the window while its message box is up.
        EXPECT_TRUE(WhenModalAppears<QMessageBox>([](QMessageBox&) {}));
        // Runs only once the box has been seen on screen; destroying the window earlier would test
        // a box without an owner instead.
        DestroyNativeWindow(top);
      },
      0));
  MessageBoxSpec spec;
  spec.caption = "Cantaro";
  spec.text = "Save changes?";
  spec.buttons = {"&Yes", "&No"};
  spec.escape_button = 1;
  // No button is clicked here, so the 1 comes from escape_button.
  EXPECT_EQ(ShowMessageBox(top, spec), 1);
  other_procedure.Join();
  EXPECT_FALSE(IsNativeWindow(top));
}

TEST_F(InputTest, PopupMenuReturnsTheChosenCommandOrZero) {
  const WindowHandle top = MakeTopLevel();
  const std::vector<PopupItem> items = {
      PopupItem::Command("&Insert", 1), PopupItem::Separator(),
      PopupItem::Submenu(
          "&Sort", {PopupItem::Command("By &Artist", 7), PopupItem::Command("By &Title", 8)})};
  // The user types the keys, each on the pop-up that is open at that moment.
  auto choose = [&](std::vector<Qt::Key> keys) {
    platform::Thread user;
    EXPECT_TRUE(user.Start(
        [keys] {
          for (Qt::Key key : keys) {
            // Kept only to compare addresses; the menu it points to may be gone by the time of the
            // comparison, so it is not dereferenced.
            QWidget* last = nullptr;
            EXPECT_TRUE(WhenModalAppears<QMenu>([&](QMenu& menu) {
              last = &menu;
              QTest::keyClick(&menu, key);
            }));
            // Wait for the next pop-up (a submenu) before the next key.
            for (int i = 0; i < 100 && OnGuiThreadDo([&] {
                              return QApplication::activePopupWidget() == last;
                            });
                 ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
          }
        },
        0));
    const int chosen = ShowPopupMenu(top, items, Point{200, 200});
    user.Join();
    return chosen;
  };
  EXPECT_EQ(choose({Qt::Key_I}), 1);
  // S opens the submenu and T picks "By &Title" in it, whose command is 8.
  EXPECT_EQ(choose({Qt::Key_S, Qt::Key_T}), 8);
  EXPECT_EQ(choose({Qt::Key_Escape}), 0);
}

}  // namespace
}  // namespace cantaro::platform::gui
