// Native windows: the frame with its MDI client and children, top-level windows, the
// controls, their class names, texts and rectangles, and destruction.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "platform/thread.h"
#include "tests/gui/support.h"

namespace cantaro::platform::gui {
namespace {

using testing::GuiTest;
using testing::OnGuiThreadDo;
using testing::Spec;

// Windows made through Make are destroyed after each test. Those made directly with
// CreateNativeWindow must be destroyed by the test or go with their parent.
class WindowsTest : public GuiTest {};

TEST_F(WindowsTest, FrameWithMdiClientAndChildFromAnotherProcedureThread) {
  WindowSpec frame_spec;
  frame_spec.kind = WindowKind::kFrame;
  frame_spec.class_name = "OrvWinClass1";
  frame_spec.text = "Cantaro Pro";
  // The default coordinate leaves the position open, so only the frame's size is checked below.
  frame_spec.rect = {kDefaultCoordinate, kDefaultCoordinate, 640, 480};
  frame_spec.style = kStyleVisible | kStyleCaption | kStyleSystemMenu | kStyleResizable;
  const WindowHandle frame = Make(frame_spec);
  const WindowHandle client =
      Make(Spec(WindowKind::kMdiClient, "MDICLIENT", frame, {}, "", kStyleVisible));
  ASSERT_NE(client, kNoWindow);

  // The child is opened by a procedure on a thread of its own, as a browse is.
  std::atomic<WindowHandle> child{kNoWindow};
  // Both handles are written by the procedure's thread and read here after Join.
  std::atomic<WindowHandle> inner{kNoWindow};
  platform::Thread procedure;
  ASSERT_TRUE(procedure.Start(
      [&] {
        // Confirms that the creations below really start from a thread other than the GUI thread.
        EXPECT_FALSE(OnGuiThread());
        // Make is avoided here: it appends to the fixture's list of windows, which has no lock.
        // These two go when the frame is destroyed.
        child = CreateNativeWindow(
            Spec(WindowKind::kMdiChild, "OrvWinClass2", client, {10, 20, 300, 200}, "Songs",
                 kStyleVisible | kStyleCaption | kStyleSystemMenu | kStyleResizable));
        inner = CreateNativeWindow(
            {WindowKind::kContainer, "OrvChildClient", child, {0, 0, 300, 200}, "", kStyleVisible});
      },
      0));
  procedure.Join();
  ASSERT_NE(child.load(), kNoWindow);
  ASSERT_NE(inner.load(), kNoWindow);

  EXPECT_EQ(ClassName(frame), "OrvWinClass1");
  EXPECT_EQ(ClassName(client), "MDICLIENT");
  EXPECT_EQ(ClassName(child), "OrvWinClass2");
  EXPECT_EQ(ClassName(inner), "OrvChildClient");
  EXPECT_EQ(KindOf(child), WindowKind::kMdiChild);
  EXPECT_EQ(ParentOf(child), client);
  EXPECT_EQ(GetText(child), "Songs");
  EXPECT_EQ(GetText(frame), "Cantaro Pro");
  // The rectangle of an MDI child is that of its client area, in the coordinates of the MDI
  // client: the size equals GetClientSize although the child has a caption.
  EXPECT_EQ(GetRect(child), (Rect{10, 20, 300, 200}));
  EXPECT_EQ(GetClientSize(child), (Size{300, 200}));
  EXPECT_EQ(GetClientSize(frame), (Size{640, 480}));
  Activate(child);
  EXPECT_EQ(ActiveMdiChild(client), child);

  // Destroying the frame takes the client, the child and its client with it.
  DestroyNativeWindow(frame);
  // Old handles must stay harmless to ask about: no window and an empty class name. TearDown will
  // also pass the frame and the client to DestroyNativeWindow a second time.
  for (WindowHandle gone : {frame, client, child.load(), inner.load()}) {
    EXPECT_FALSE(IsNativeWindow(gone));
    EXPECT_EQ(ClassName(gone), "");
  }
}

// An MDI child without a caption (a splash) has no title bar: its frame is as large as
// its client. With a caption the frame adds a title bar above the client.
TEST_F(WindowsTest, MdiChildWithoutACaptionHasNoTitleBar) {
  const WindowHandle frame =
      Make(Spec(WindowKind::kFrame, "OrvWinClass1", kNoWindow, {0, 0, 640, 480}, "Frame",
                kStyleVisible | kStyleCaption | kStyleResizable));
  const WindowHandle client = Make(Spec(WindowKind::kMdiClient, "MDICLIENT", frame));
  // Both children get the same rectangle and differ in caption style, so a difference in outer
  // size comes from the title bar.
  const WindowHandle bare = Make(
      Spec(WindowKind::kMdiChild, "OrvWinClass2", client, {10, 10, 217, 133}, "", kStyleVisible));
  const WindowHandle titled =
      Make(Spec(WindowKind::kMdiChild, "OrvWinClass3", client, {10, 10, 217, 133}, "Songs",
                kStyleVisible | kStyleCaption));
  ASSERT_NE(bare, kNoWindow);
  ASSERT_NE(titled, kNoWindow);
  // Widgets may be touched only on the GUI thread, so the size is read there and copied back.
  const QSize bare_outer = OnGuiThreadDo([&] { return testing::WidgetOf(bare)->size(); });
  const QSize titled_outer = OnGuiThreadDo([&] { return testing::WidgetOf(titled)->size(); });
  EXPECT_EQ(GetClientSize(bare), (Size{217, 133}));
  EXPECT_EQ(bare_outer, QSize(217, 133));
  EXPECT_EQ(GetClientSize(titled), (Size{217, 133}));
  // The height of a title bar depends on the widget style, so the test asks only for more than ten
  // pixels above the client's 133.
  EXPECT_GT(titled_outer.height(), 133 + 10);
  DestroyNativeWindow(frame);
}

TEST_F(WindowsTest, WindowsThatDoNotFitTheirParentAreRefused) {
  const WindowHandle top = MakeTopLevel();
  // Serves as a parent that exists but cannot hold a tool bar.
  const WindowHandle sheet = Make(Spec(WindowKind::kSheet, "OrvSheet", top, {0, 0, 200, 100}));
  struct Case {
    const char* name;
    WindowSpec spec;
  } cases[] = {
      {"MDI child outside an MDI client", Spec(WindowKind::kMdiChild, "OrvWinClass9", top)},
      {"MDI client outside a frame", Spec(WindowKind::kMdiClient, "MDICLIENT", top)},
      {"tab outside a sheet", Spec(WindowKind::kTab, "OrvTab", top)},
      {"control without a parent", Spec(WindowKind::kButton, "OrvButton", kNoWindow)},
      {"control with an unknown parent", Spec(WindowKind::kButton, "OrvButton", 999999)},
      {"tool bar on a control", Spec(WindowKind::kToolBar, "OrvToolBar", sheet)},
      {"menu item made as a window", Spec(WindowKind::kMenuItem, "", top)},
  };
  // CreateNativeWindow is called directly because Make would report the expected kNoWindow as a
  // failure.
  for (const Case& c : cases) {
    EXPECT_EQ(CreateNativeWindow(c.spec), kNoWindow) << c.name;
  }
  // A frame has one MDI client at most.
  const WindowHandle frame =
      Make(Spec(WindowKind::kFrame, "OrvWinClass3", kNoWindow, {0, 0, 300, 200}));
  // The first client must be accepted, so that the refusal on the next line is due to the second
  // one alone.
  EXPECT_NE(Make(Spec(WindowKind::kMdiClient, "MDICLIENT", frame)), kNoWindow);
  EXPECT_EQ(CreateNativeWindow(Spec(WindowKind::kMdiClient, "MDICLIENT", frame)), kNoWindow);
}

TEST_F(WindowsTest, EachControlKeepsItsClassNameTextAndRectangle) {
  const WindowHandle top = MakeTopLevel({50, 60, 500, 400});
  struct Case {
    WindowKind kind;
    const char* class_name;
    const char* text;       // set at creation
    const char* read_back;  // what GetText gives
  } cases[] = {
      {WindowKind::kButton, "OrvButton", "&Add", "&Add"},
      {WindowKind::kCheckBox, "OrvCheck", "&Loud", "&Loud"},
      {WindowKind::kRadioButton, "OrvRadio", "C\xe9lo", "C\xe9lo"},  // ANSI e-acute
      {WindowKind::kGroupBox, "OrvGroup", "Media", "Media"},
      {WindowKind::kContainer, "OrvOption", "", ""},
      {WindowKind::kEdit, "OrvEdit", "Beatles", "Beatles"},
      {WindowKind::kMultiLineEdit, "OrvText", "line one\nline two", "line one\nline two"},
      {WindowKind::kListBox, "OrvList", "", ""},
      {WindowKind::kComboBox, "OrvDrop", "", ""},
      {WindowKind::kStatic, "OrvPrompt", "&Artist:", "&Artist:"},
      {WindowKind::kStatic, "OrvString", "Songs by title", "Songs by title"},
      {WindowKind::kScrollBar, "OrvScroll", "", ""},
      {WindowKind::kProgressBar, "OrvProgress", "", ""},
      {WindowKind::kSheet, "OrvSheet", "", ""},
      {WindowKind::kSpinBox, "OrvSpin", "", "0"},  // the number the box shows
      {WindowKind::kCustom, "OrvPanel", "", ""},
  };
  int y = 4;
  // All sixteen controls stay on the same window together, so a mix-up between handles would show.
  // Rows are 22 apart for a height of 20: the last one starts at 334 and ends at 354, inside the
  // 400 of the window.
  for (const Case& c : cases) {
    const Rect rect{8, y, 120, 20};
    const WindowHandle control = Make(Spec(c.kind, c.class_name, top, rect, c.text, kStyleVisible));
    // Stops at the first control that cannot be made, since the checks below need a valid handle.
    ASSERT_NE(control, kNoWindow) << c.class_name;
    EXPECT_EQ(ClassName(control), c.class_name);
    EXPECT_EQ(KindOf(control), c.kind) << c.class_name;
    EXPECT_EQ(ParentOf(control), top) << c.class_name;
    EXPECT_EQ(GetText(control), c.read_back) << c.class_name;
    EXPECT_EQ(GetRect(control), rect) << c.class_name;
    EXPECT_TRUE(IsVisible(control)) << c.class_name;
    y += 22;
  }
}

// The rectangle of a top-level window means its client area. A menu bar and a status bar must fit
// around that area without shrinking or moving it.
TEST_F(WindowsTest, TopLevelClientAreaIsWhereItWasPutEvenWithMenuAndStatusBars) {
  const WindowHandle top = MakeTopLevel({120, 90, 320, 200});
  EXPECT_EQ(GetRect(top), (Rect{120, 90, 320, 200}));
  const WindowHandle bar = CreateMenuBar(top);
  ASSERT_NE(bar, kNoWindow);
  const WindowHandle file = AppendMenu(bar, "&File");
  ASSERT_NE(AppendMenuItem(file, MenuItemSpec::Command("E&xit", 16385)), kNoWindow);
  SetStatusBar(top, {-1, 80});
  // The same rectangle is set again once the bars exist, so the window has to make room for them
  // outside the client area.
  SetRect(top, {120, 90, 320, 200});
  EXPECT_EQ(GetRect(top), (Rect{120, 90, 320, 200}));
  EXPECT_EQ(GetClientSize(top), (Size{320, 200}));
  // With the position left open, only the size can be compared.
  SetRect(top, {kDefaultCoordinate, kDefaultCoordinate, 250, 150});
  EXPECT_EQ(GetClientSize(top), (Size{250, 150}));
}

// Windows are made hidden and shown once complete: the size asked for is the client's
// before and after the first show, whatever the frame around it.
TEST_F(WindowsTest, HiddenWindowGetsTheClientSizeAskedForBeforeItIsShown) {
  // None of these styles contains kStyleVisible, so each window starts hidden. The cases vary the
  // frame, whose thickness must not enter the client size.
  const struct {
    const char* name;
    WindowKind kind;
    std::uint32_t style;
  } cases[] = {
      {"caption and border", WindowKind::kTopLevel, kStyleCaption | kStyleBorder},
      {"no caption, border", WindowKind::kTopLevel, kStyleBorder},
      {"modal dialog", WindowKind::kTopLevel, kStyleCaption | kStyleBorder | kStyleModal},
      {"resizable", WindowKind::kTopLevel, kStyleCaption | kStyleResizable},
      {"frame", WindowKind::kFrame, kStyleCaption | kStyleResizable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSpec spec;
    spec.kind = c.kind;
    spec.class_name = "OrvWinClass1";
    spec.rect = {40, 30, 213, 95};
    spec.text = "Sized";
    spec.style = c.style;
    const WindowHandle w = Make(spec);
    ASSERT_NE(w, kNoWindow);
    // Checked before the first show, when no frame is on the screen yet, and again after it.
    EXPECT_EQ(GetClientSize(w), (Size{213, 95}));
    Show(w, true);
    EXPECT_EQ(GetClientSize(w), (Size{213, 95}));
    EXPECT_EQ(GetRect(w), (Rect{40, 30, 213, 95}));
    // Removed at once, so that the modal window is not still up when the next case makes its own.
    DestroyNativeWindow(w);
  }
}

TEST_F(WindowsTest, ToolBarHoldsControlsAboveTheClientArea) {
  const WindowHandle top = MakeTopLevel({50, 50, 400, 300});
  // Only the height of 24 is given; the width of zero is replaced by the width of the window, as
  // checked below.
  const WindowHandle bar = Make(Spec(WindowKind::kToolBar, "OrvToolBar", top, {0, 0, 0, 24}));
  // The button's parent is the tool bar itself, so its rectangle is relative to the bar and not to
  // the window.
  const WindowHandle print =
      Make(Spec(WindowKind::kButton, "OrvButton", bar, {3, 2, 22, 20}, "P", kStyleVisible, 16401));
  EXPECT_EQ(ParentOf(print), bar);
  EXPECT_EQ(GetRect(print), (Rect{3, 2, 22, 20}));
  EXPECT_GE(GetClientSize(bar).width, 300);  // the strip spans the bar
  EXPECT_GE(GetClientSize(bar).height, 24);
  // Unlike the menu and status bars, which leave the client size as requested, a tool bar makes
  // the client area smaller.
  EXPECT_LT(GetClientSize(top).height, 300);  // the bar took its height from the client
  EXPECT_FALSE(CaptureWindow(print).Empty());
}

TEST_F(WindowsTest, ShowEnableAndTextOfControls) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle group =
      Make(Spec(WindowKind::kGroupBox, "OrvGroup", top, {4, 4, 200, 100}, "G", kStyleVisible));
  const WindowHandle edit =
      Make(Spec(WindowKind::kEdit, "OrvEdit", group, {8, 20, 100, 20}, "x", kStyleVisible));
  EXPECT_EQ(ParentOf(edit), group);

  // Disabling a group must not change the flag that its children report, or enabling the group
  // again could not tell which of them had been disabled on their own.
  Enable(group, false);
  EXPECT_FALSE(IsEnabled(group));
  EXPECT_TRUE(IsEnabled(edit));  // its own flag: only the parent was disabled
  Enable(group, true);

  Show(edit, false);
  EXPECT_FALSE(IsVisible(edit));
  Show(edit, true);
  EXPECT_TRUE(IsVisible(edit));

  // The text is ANSI: e-acute is the single byte E9 and must come back as that byte, not as a
  // longer encoding.
  SetText(edit, "Caf\xe9");
  EXPECT_EQ(GetText(edit), "Caf\xe9");
  // The limit applies to text set by the program as well as to typing, so "Beatles" is cut to its
  // first three letters.
  SetMaxLength(edit, 3);
  SetText(edit, "Beatles");
  EXPECT_EQ(GetText(edit), "Bea");
  SetText(group, "Media");
  EXPECT_EQ(GetText(group), "Media");
}

// A prompt's key letter is underlined; its text reads without the mark. The same text
// without a mark draws the same letters without the line.
TEST_F(WindowsTest, APromptUnderlinesItsKeyLetter) {
  // Both prompts have the same size and the same letters, so their images can differ only through
  // the underline.
  const WindowHandle top = MakeTopLevel();
  const WindowHandle marked =
      Make(Spec(WindowKind::kStatic, "OrvPrompt", top, {0, 0, 80, 20}, "&Artist:", kStyleVisible));
  const WindowHandle plain =
      Make(Spec(WindowKind::kStatic, "OrvPrompt", top, {0, 30, 80, 20}, "Artist:", kStyleVisible));
  Show(top, true);
  // Both labels are drawn within one call on the GUI thread; only the text and the result of the
  // comparison come back.
  const auto [marked_text, same] = OnGuiThreadDo([&] {
    auto* a = qobject_cast<QLabel*>(testing::WidgetOf(marked));
    auto* b = qobject_cast<QLabel*>(testing::WidgetOf(plain));
    const QImage with_mark = a->grab().toImage();
    const QImage without = b->grab().toImage();
    return std::make_pair(a->text().toStdString(), with_mark == without);
  });
  // The label itself holds the text without the mark, although GetText on a prompt returns it with
  // the mark, as the table of controls above shows.
  EXPECT_EQ(marked_text, "Artist:");
  EXPECT_FALSE(same) << "the key letter is drawn like any other letter";
}

TEST_F(WindowsTest, ValuesOfControls) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle check =
      Make(Spec(WindowKind::kCheckBox, "OrvCheck", top, {0, 0, 80, 20}, "c", kStyleVisible));
  const WindowHandle progress =
      Make(Spec(WindowKind::kProgressBar, "OrvProgress", top, {0, 30, 80, 20}));
  const WindowHandle spin = Make(Spec(WindowKind::kSpinBox, "OrvSpin", top, {0, 60, 80, 20}));
  const WindowHandle list = Make(Spec(WindowKind::kListBox, "OrvList", top, {100, 0, 120, 100}));
  const WindowHandle combo = Make(Spec(WindowKind::kComboBox, "OrvDrop", top, {100, 120, 120, 20}));
  const WindowHandle option =
      Make(Spec(WindowKind::kContainer, "OrvOption", top, {240, 0, 100, 80}));
  const WindowHandle radio1 =
      Make(Spec(WindowKind::kRadioButton, "OrvRadio", option, {0, 0, 80, 20}, "CD", kStyleVisible));
  const WindowHandle radio2 = Make(
      Spec(WindowKind::kRadioButton, "OrvRadio", option, {0, 20, 80, 20}, "LP", kStyleVisible));

  SetValue(check, 1);
  EXPECT_EQ(GetValue(check), 1);
  SetRange(progress, 0, 50);
  // The upper bound is 50, so 70 is stored as 50.
  SetValue(progress, 70);  // kept inside the range
  EXPECT_EQ(GetValue(progress), 50);
  // The range becomes 1 to 10, in which the 5 set next is valid and kept.
  SetRange(spin, 10, 1);  // reversed bounds are swapped
  SetValue(spin, 5);
  EXPECT_EQ(GetValue(spin), 5);

  SetItems(list, {"Abba", "Beatles", "Cream"});
  EXPECT_EQ(ItemCount(list), 3);
  // Filling a list selects nothing. Rows count from 0, so value 1 below is "Beatles", which is
  // also what GetText then gives.
  EXPECT_EQ(GetValue(list), -1);
  SetValue(list, 1);
  EXPECT_EQ(GetValue(list), 1);
  EXPECT_EQ(GetText(list), "Beatles");
  SetValue(list, 7);  // no such row: none selected
  EXPECT_EQ(GetValue(list), -1);

  SetItems(combo, {"CD", "LP"});
  SetValue(combo, 1);
  EXPECT_EQ(GetText(combo), "LP");

  // Radios of one option box exclude each other, and all may be unchecked.
  SetValue(radio1, 1);
  // Checking the second radio must clear the first without a call for it.
  SetValue(radio2, 1);
  EXPECT_EQ(GetValue(radio1), 0);
  EXPECT_EQ(GetValue(radio2), 1);
  // A Qt button group that is exclusive normally refuses to uncheck its checked button, so
  // reaching "none checked" has to be handled specially and is tested here.
  SetValue(radio2, 0);
  EXPECT_EQ(GetValue(radio2), 0);

  // Setting values is not user input: nothing is reported.
  EXPECT_TRUE(sink_
                  .Matching([](const NativeEvent& e) {
                    // The sink has recorded since SetUp, so this covers every value set in this
                    // test.
                    return e.type == NativeEventType::kValueChanged ||
                           e.type == NativeEventType::kSelectionChanged;
                  })
                  .empty());
}

TEST_F(WindowsTest, ScrollBarsOfACustomWindowAndAScrollBarControl) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle custom =
      Make(Spec(WindowKind::kCustom, "OrvList", top, {0, 0, 200, 120}, "", kStyleVisible));
  // The figures include a maximum of 100, a page of 10 and a position of 40, as read back below.
  SetScrollInfo(custom, ScrollBarId::kVertical, {0, 100, 10, 40}, false);
  const ScrollInfo info = GetScrollInfo(custom, ScrollBarId::kVertical);
  EXPECT_EQ(info.maximum, 100);
  EXPECT_EQ(info.page, 10);
  EXPECT_EQ(info.position, 40);
  // A shown vertical bar takes its width from the client area.
  EXPECT_LT(GetClientSize(custom).width, 200);
  // With a maximum of 0 there is nothing to scroll: the bar goes away and the client gets its full
  // 200 pixels back.
  SetScrollInfo(custom, ScrollBarId::kVertical, {0, 0, 10, 0}, false);
  EXPECT_EQ(GetClientSize(custom).width, 200);

  const WindowHandle bar = Make(Spec(WindowKind::kScrollBar, "OrvScroll", top, {210, 0, 16, 120}));
  // For a scroll bar that is a control of its own, kControl addresses the control itself, and its
  // position is also its value.
  SetScrollInfo(bar, ScrollBarId::kControl, {0, 20, 5, 7}, false);
  EXPECT_EQ(GetValue(bar), 7);
}

TEST_F(WindowsTest, ManyProcedureThreadsCallingAtOnce) {
  const WindowHandle top = MakeTopLevel({0, 0, 600, 400});
  constexpr int kThreads = 8;
  constexpr int kControls = 25;
  // The threads count mismatches here, and the test thread judges the sum once they have all
  // finished.
  std::atomic<int> wrong{0};
  std::vector<platform::Thread> threads(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads
    // run. The rest is captured by reference and outlives the threads, which are joined below.
    ASSERT_TRUE(threads[static_cast<size_t>(t)].Start(
        [&, t] {
          for (int i = 0; i < kControls; ++i) {
            const std::string text = "t" + std::to_string(t) + "c" + std::to_string(i);
            // Each thread has a column of its own, 70 wide, and a row for each control, 14 high.
            // The last control ends at 550 by 348, inside the 600 by 400 window, so none overlap.
            const Rect rect{t * 70, i * 14, 60, 12};
            const WindowHandle h =
                CreateNativeWindow(Spec(WindowKind::kEdit, "OrvEdit", top, rect, text));
            // Text and rectangle are unique to each thread and control, so an answer meant for
            // another thread counts as wrong.
            if (h == kNoWindow || GetText(h) != text || GetRect(h) != rect) ++wrong;
            SetText(h, text + "!");
            if (GetText(h) != text + "!") ++wrong;
            // Destroying the even-numbered controls makes creation and destruction overlap between
            // threads. The others go with the window.
            if (i % 2 == 0) DestroyNativeWindow(h);
          }
        },
        0));
  }
  for (auto& thread : threads) thread.Join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(WindowsTest, DestroyingATabRemovesItFromItsSheet) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle sheet = Make(Spec(WindowKind::kSheet, "OrvSheet", top, {0, 0, 300, 200}));
  const WindowHandle by_artist = Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "By Artist"));
  const WindowHandle by_title = Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "By Title"));
  ASSERT_NE(by_title, kNoWindow);
  // The first tab is selected without being asked for; tabs count from 0.
  EXPECT_EQ(GetValue(sheet), 0);
  SetValue(sheet, 1);
  EXPECT_EQ(GetValue(sheet), 1);
  // The tab being destroyed is the selected one, so the selection has to move back to the
  // remaining tab.
  DestroyNativeWindow(by_title);
  EXPECT_EQ(GetValue(sheet), 0);
  EXPECT_TRUE(IsNativeWindow(by_artist));
  // The handle must no longer lead to a widget either, which can be looked up only on the GUI
  // thread.
  EXPECT_EQ(OnGuiThreadDo([&] { return testing::WidgetOf(by_title) == nullptr; }), true);
}

// A sheet made in a hidden window, as the engine makes it, shows its row of tabs with
// their labels once the window shows.
TEST_F(WindowsTest, SheetMadeBeforeTheFirstShowShowsItsTabRow) {
  // Made without kStyleVisible, so the sheet and its tabs are laid out while the window is still
  // hidden.
  const WindowHandle top = Make(Spec(WindowKind::kTopLevel, "OrvWinClass1", kNoWindow,
                                     {20, 20, 320, 220}, "Sheet", kStyleCaption | kStyleBorder));
  const WindowHandle sheet =
      Make(Spec(WindowKind::kSheet, "OrvSheet", top, {10, 10, 300, 200}, "", kStyleVisible));
  const WindowHandle first = Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "By Artist"));
  ASSERT_NE(first, kNoWindow);
  ASSERT_NE(Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "By Title")), kNoWindow);
  // The page starts below the row, in the sheet's coordinates, already before the show.
  const Rect page = GetRect(first);
  // The tabs were given no rectangle; the sheet places the page. It must start more than ten
  // pixels down, leaving space for the row, and end within the sheet's height of 200.
  EXPECT_GT(page.y, 10);
  EXPECT_LT(page.y + page.height, 201);
  Show(top, true);
  // Showing the window must not move the page, or controls placed on it beforehand would end up
  // elsewhere.
  EXPECT_EQ(GetRect(first), page);
  // Labels and rectangle are copied out on the GUI thread, so no widget pointer is used outside
  // it. A missing or hidden bar leaves both empty, and the checks below then fail instead of
  // crashing.
  const auto row = OnGuiThreadDo([&] {
    auto* bar = testing::WidgetOf(sheet)->findChild<QTabBar*>();
    std::vector<std::string> labels;
    QRect rect;
    if (bar != nullptr && bar->isVisible()) {
      for (int i = 0; i < bar->count(); ++i) labels.push_back(bar->tabText(i).toStdString());
      // The tab's rectangle is in the bar's coordinates. Adding the bar's position moves it into
      // those of the bar's parent, where the captured picture is sampled below.
      rect = bar->tabRect(0).translated(bar->pos());
    }
    return std::make_pair(labels, rect);
  });
  EXPECT_EQ(row.first, (std::vector<std::string>{"By Artist", "By Title"}));
  EXPECT_GT(row.second.height(), 10);
  EXPECT_GT(row.second.width(), 30);
  // The row is drawn: its first tab's label is not plain background.
  const Picture shown = CaptureWindow(sheet);
  // A bare background with an edge has very few colours, while a drawn label with smoothed letters
  // adds several, so more than three are required.
  std::set<std::uint32_t> colours;
  // The bottom and right of a QRect are the last row and column inside it, hence the inclusive
  // comparisons.
  for (int y = row.second.top(); y <= row.second.bottom(); ++y)
    for (int x = row.second.left(); x <= row.second.right(); ++x) colours.insert(shown.At(x, y));
  EXPECT_GT(colours.size(), 3u);
}

// A window with an owner is transient for the owner's window (the window manager keeps it
// above its owner and gives it no maximise button unless it asks for one), also when the
// owner is a child window of a frame.
TEST_F(WindowsTest, OwnedWindowsAreTransientForTheirOwnersWindow) {
  const WindowHandle owner = MakeTopLevel();
  const WindowHandle control =
      Make(Spec(WindowKind::kButton, "OrvButton", owner, {5, 5, 60, 20}, "x"));
  // The owner is given once as the window itself and once as a button inside it. In both cases the
  // dialog must be tied to the top-level window, since a transient parent has to be a window.
  for (const WindowHandle given : {owner, control}) {
    const WindowHandle dialog =
        Make(Spec(WindowKind::kTopLevel, "OrvWinClass9", given, {50, 50, 200, 100}, "Dialog",
                  kStyleVisible | kStyleCaption | kStyleSystemMenu));
    EXPECT_TRUE(OnGuiThreadDo([&] {
      // The native window exists because the dialog is created visible; the null check turns its
      // absence into a failure and not a crash.
      QWindow* window = testing::WidgetOf(dialog)->windowHandle();
      return window != nullptr &&
             window->transientParent() == testing::WidgetOf(owner)->windowHandle() &&
             window->type() == Qt::Dialog && !(window->flags() & Qt::WindowMaximizeButtonHint);
    }));
  }
}

}  // namespace
}  // namespace cantaro::platform::gui
