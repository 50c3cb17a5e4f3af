// The application frame, MDI children on threads of their own, START's limits, the
// modal state and the errors of opening windows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/gui/gui.h"
#include "platform/thread.h"
#include "support.h"
#include "values/error.h"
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
using testing::WaitUntil;

// State shared with the child procedures; read and written under the run lock.
struct Children {
  int opened = 0;
  int closed = 0;
  bool second_refuses = true;
  std::vector<std::string> log;
};
Children* g_children = nullptr;

void ChildProcedure(const std::string& name) {
  char text[10];
  std::memset(text, ' ', sizeof text);
  void* vars[] = {text, nullptr};
  Window child(WindowObjectKind::kMdiChild, kReference, "CHILD", vars);
  if (!OpenWindow(child)) return;
  ++g_children->opened;
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventCloseDown) {
      g_children->log.push_back(name + " CloseDown");
      if (name == "second" && g_children->second_refuses) {
        loop.Cycle();
        Post(kEventNotify);  // runs after the refusal has reached the frame
      }
    }
    if (Event() == kEventNotify) Post(kEventNotify, 0, 1);
  }
  ++g_children->closed;
}

// A child whose thread shows a second window over it (a browse and its song form).
void ChildWithFormProcedure(const std::string&) {
  char text[10], form_text[10];
  std::memset(text, ' ', sizeof text);
  std::memset(form_text, ' ', sizeof form_text);
  void* vars[] = {text, nullptr};
  void* form_vars[] = {form_text, nullptr};
  Window child(WindowObjectKind::kMdiChild, kReference, "CHILD", vars);
  if (!OpenWindow(child)) return;
  ++g_children->opened;
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventCloseDown) g_children->log.push_back("child CloseDown");
    if (Event() != kEventOpenWindow) continue;
    Window form(WindowObjectKind::kMdiChild, kReference, "MENUCHILD", form_vars);
    if (!OpenWindow(form)) continue;
    ++g_children->opened;
    for (AcceptLoop inner; inner.Next();)
      if (Event() == kEventCloseDown) g_children->log.push_back("form CloseDown");
    CloseWindow(form);
    ++g_children->closed;
  }
  ++g_children->closed;
}

// Closing the frame while a child waits for the window over it: the child cannot answer,
// so the close is refused and a box tells the user which window is still open; nothing
// closes and the program goes on. Once that window has gone the frame closes.
TEST(Frame, AChildWaitingForAWindowOverItKeepsTheFrameOpenAndSaysWhy) {
  testing::RegisterTestWindows();
  Children children;
  g_children = &children;
  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  bool refused = false;
  int ticks = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventTimer && !refused && ++ticks == 40) {
      ADD_FAILURE() << "no box said why the frame stays open";
      refused = true;
      Post(kEventCloseWindow, 0, 2);  // lets the child go, and the frame with it
    }
    if (Event() == kEventOpenWindow) {
      EXPECT_EQ(Start(ChildWithFormProcedure, 1000, ""), 2);
      ASSERT_TRUE(WaitUntil([&] { return children.opened == 2; }));
      SetProperty(0, prop::kTimer, "20");
      testing::PressMessageButtonLater("");
      Post(kEventCloseWindow);
    }
    if (Event() == kEventTimer && !refused && !testing::LastPressedBox().caption.empty()) {
      refused = true;
      EXPECT_EQ(testing::LastPressedBox().caption, "Frame");
      EXPECT_TRUE(children.log.empty());
      EXPECT_EQ(children.closed, 0);
      Post(kEventCloseWindow, 0, 2);  // the window over the child closes
      ASSERT_TRUE(WaitUntil([&] { return children.closed == 1; }));
      Post(kEventCloseWindow);
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(children.log, (std::vector<std::string>{"child CloseDown"}));
  ASSERT_TRUE(WaitUntil([&] { return children.closed == 2; }));
  CloseWindow(frame);
}

// CloseWindow on the frame with two children: each receives CloseDown in turn; the
// second refuses, so the frame stays open and the first child is already gone.
TEST(Frame, ClosingAsksEachChildAndAChildThatRefusesKeepsTheFrameOpen) {
  testing::RegisterTestWindows();
  Children children;
  g_children = &children;
  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  int notified = 0, accepted = 0, turns = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventOpenWindow) {
      EXPECT_EQ(Start(ChildProcedure, 1000, "first"), 2);  // thread numbers 2, 3
      ASSERT_TRUE(WaitUntil([&] { return children.opened == 1; }));
      EXPECT_EQ(Start(ChildProcedure, 1000, "second"), 3);
      ASSERT_TRUE(WaitUntil([&] { return children.opened == 2; }));
      // The Window menu lists the open children after its own items, the active one
      // (the newest) ticked; choosing the other makes it active and ticks it instead.
      EXPECT_TRUE(WaitUntil([] {
        return testing::MenuItems("&Window") ==
               std::vector<std::string>{"T&ile", "-", "&1 Child", "+&2 Child"};
      }));
      testing::TriggerMenuItem("&1 Child");  // the frame acts on it in its next turn
      Post(kEventMoved);
    }
    if (Event() == kEventMoved) {
      // The choice reaches this loop as a command of its own: the check is made again in
      // later turns (with the run lock given up meanwhile) until the tick has moved.
      const bool moved = testing::MenuItems("&Window") ==
                         std::vector<std::string>{"T&ile", "-", "+&1 Child", "&2 Child"};
      if (!moved && ++turns < 500) {
        platform::RunLock().unlock();
        platform::SleepMs(10);
        platform::RunLock().lock();
        Post(kEventMoved);
        continue;
      }
      EXPECT_TRUE(moved) << "the tick did not move to the child chosen";
      Post(kEventAccepted, -15);  // as choosing "&About" does
      Post(kEventCloseWindow);
    }
    if (Event() == kEventAccepted) {
      EXPECT_EQ(Field(), -15);
      EXPECT_EQ(Accepted(), -15);
      ++accepted;
    }
    if (Event() == kEventNotify && ++notified == 1) {
      // The refusal: the first child has gone, the second is open, the frame goes on.
      EXPECT_EQ(children.closed, 1);
      EXPECT_EQ(children.log, (std::vector<std::string>{"first CloseDown", "second CloseDown"}));
      children.second_refuses = false;
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(children.log.size(), 3u);
  ASSERT_TRUE(WaitUntil([&] { return children.closed == 2; }));
  CloseWindow(frame);
}

TEST(Frame, OpenErrors) {
  testing::RegisterTestWindows();
  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  {
    FatalCatcher fatal;
    Window child(WindowObjectKind::kMdiChild, kReference, "CHILD");
    EXPECT_FALSE(OpenWindow(child));
    EXPECT_EQ(values::GetErrorCode(), 530);  // no frame yet
  }
  ASSERT_TRUE(OpenWindow(frame));
  {
    FatalCatcher fatal;
    Window second(WindowObjectKind::kFrame, kReference, "APPFRAME");
    EXPECT_FALSE(OpenWindow(second));
    EXPECT_EQ(values::GetErrorCode(), 526);
    Window child(WindowObjectKind::kMdiChild, kReference, "CHILD");
    EXPECT_FALSE(OpenWindow(child));  // on the frame's own thread
    EXPECT_EQ(values::GetErrorCode(), 532);
    EXPECT_NE(fatal.message().find("Unable to open MDI window on APPLICATION's thread"),
              std::string::npos)
        << fatal.message();
    EXPECT_FALSE(OpenWindow(frame));
    EXPECT_EQ(values::GetErrorCode(), 535);
  }
  CloseWindow(frame);
}

std::atomic<bool> g_release{false};
int g_running = 0;

void Blocker(const std::string&) {
  ++g_running;
  // Waits without the run lock, as a procedure waiting for input does.
  platform::RunLock().unlock();
  while (!g_release) platform::SleepMs(5);
  platform::RunLock().lock();
  --g_running;
}

TEST(Start, TheSixtyFourthThreadAndAnyThreadWhileModalAreRefused) {
  testing::RegisterTestWindows();
  g_release = false;
  std::vector<int> numbers;
  for (int i = 0; i < 63; ++i) numbers.push_back(Start(Blocker, 100));
  EXPECT_EQ(numbers.front(), 2);
  EXPECT_EQ(numbers.back(), 64);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 0), 0);
  EXPECT_EQ(Start(Blocker), 0);  // all 64 slots in use
  ASSERT_TRUE(WaitUntil([] { return g_running == 63; }));
  g_release = true;
  ASSERT_TRUE(WaitUntil([] { return g_running == 0; }));
  ASSERT_TRUE(WaitUntil([] { return Start([](const std::string&) {}) != 0; }));  // slots free again

  Window modal(WindowObjectKind::kWindow, kReference, "MODAL");
  ASSERT_TRUE(OpenWindow(modal));
  EXPECT_TRUE(SystemModal());
  EXPECT_EQ(Start(Blocker), 0);
  {
    FatalCatcher fatal;
    EXPECT_FALSE(Create(100, 0x09));  // no control is created while modal either
    EXPECT_EQ(values::GetErrorCode(), 541);
  }
  CloseWindow(modal);
  EXPECT_FALSE(SystemModal());
  EXPECT_EQ(ThreadNumber(), 1);
}

TEST(Create, ARunTimeControlIsHiddenUntilUnhidden) {
  testing::RegisterTestWindows();
  Window w(WindowObjectKind::kWindow, kReference, "TIMER");
  ASSERT_TRUE(OpenWindow(w));
  SetProperty(0, prop::kTimer, "0");
  ASSERT_TRUE(Create(100, 0x09));
  EXPECT_FALSE(Create(100, 0x09));  // the number is taken
  EXPECT_FALSE(Create(101, 0x13));  // menus are not created at run time
  EXPECT_EQ(GetProperty(100, prop::kType), "9");
  EXPECT_EQ(GetProperty(100, prop::kHide), "1");
  SetProperty(100, prop::kText, "&Go");
  Unhide(100);
  EXPECT_EQ(GetProperty(100, prop::kHide), "0");
  EXPECT_EQ(GetProperty(100, prop::kText), "&Go");
  SetPosition(100, 10, 10, 40, 14);
  EXPECT_EQ(GetProperty(100, prop::kWidth), "40");
  EXPECT_EQ(GetProperty(100, prop::kXPos), "10");
  EXPECT_EQ(GetProperty(100, 0x7CFF), "");  // a property the control does not know
  Destroy(100);
  EXPECT_EQ(GetProperty(100, prop::kType), "");
  CloseWindow(w);
}

int g_played = 0;

// A child's menus join the frame's menu bar while it is active, and their commands come
// back to the child's own procedure.
TEST(Frame, AChildsMenusAreMergedIntoTheFramesMenuBar) {
  testing::RegisterTestWindows();
  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  g_played = 0;
  int ticks = 0;
  for (AcceptLoop loop; loop.Next();) {
    if (Event() == kEventOpenWindow) {
      ASSERT_NE(Start([](const std::string&) {
                  Window child(WindowObjectKind::kMdiChild, kReference, "MENUCHILD");
                  if (!OpenWindow(child)) return;
                  for (AcceptLoop child_loop; child_loop.Next();)
                    if (Accepted() == 1) ++g_played;
                }),
                0);
      ASSERT_TRUE(WaitUntil([] { return !testing::MenuItems("&Song").empty(); }));
      EXPECT_EQ(testing::MenuItems("&Song"), std::vector<std::string>{"&Play"});
      testing::TriggerMenuItem("&Play");  // on the frame's bar: the frame's thread hears it
      SetProperty(0, prop::kTimer, "1");
    }
    // Closing the frame closes the child once its command has come round (or after 5 s).
    if (Event() == kEventTimer && (g_played == 1 || ++ticks == 500)) {
      SetProperty(0, prop::kTimer, "0");
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(g_played, 1);
  EXPECT_TRUE(testing::MenuItems("&Song").empty());
  CloseWindow(frame);
}

Window* g_other = nullptr;

// Control operations need a window of the calling thread's own.
TEST(ControlErrors, NoWindowIs536AndAnotherThreadsWindowIs542) {
  testing::RegisterTestWindows();
  {
    FatalCatcher fatal;
    Display();
    EXPECT_EQ(values::GetErrorCode(), 536);
  }
  g_other = nullptr;
  int thread = Start([](const std::string&) {
    Window w(WindowObjectKind::kWindow, kReference, "TIMER");
    if (!OpenWindow(w)) return;
    SetProperty(0, prop::kTimer, "0");
    g_other = &w;
    for (AcceptLoop loop; loop.Next();) {
    }
    g_other = nullptr;
  });
  ASSERT_NE(thread, 0);
  ASSERT_TRUE(WaitUntil([] { return g_other != nullptr; }));
  {
    FatalCatcher fatal;
    EXPECT_EQ(GetProperty(*g_other, 0, prop::kText), "");
    EXPECT_EQ(values::GetErrorCode(), 542);
  }
  Post(kEventCloseWindow, 0, 40);  // a thread number without a window: nothing happens
  Post(kEventCloseWindow, 0, thread);
  ASSERT_TRUE(WaitUntil([] { return g_other == nullptr; }));
}

// A procedure that returns with its window still open has the window closed for it.
TEST(Start, AChildThatReturnsHasItsWindowClosed) {
  testing::RegisterTestWindows();
  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  static platform::gui::WindowHandle child_native = platform::gui::kNoWindow;
  static int thread_number = 0;
  EXPECT_NE(Start([](const std::string&) {
              char text[10];
              void* vars[] = {text, nullptr};
              Window child(WindowObjectKind::kMdiChild, kReference, "CHILD", vars);
              if (!OpenWindow(child)) return;
              child_native = child.object().native();
              thread_number = ThreadNumber();
            }),
            0);
  ASSERT_TRUE(WaitUntil([] { return thread_number != 0; }));
  EXPECT_GT(thread_number, 1);
  ASSERT_TRUE(WaitUntil([] { return !platform::gui::IsNativeWindow(child_native); }));
  CloseWindow(frame);
}

}  // namespace
}  // namespace cantaro::window
