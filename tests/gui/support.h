// Test support: a recording event sink, a fixture that installs it and destroys the
// windows a test made, and drivers that act like the user on the GUI thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/events.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"

class QWidget;

namespace cantaro::platform::gui::testing {

class RecordingSink : public EventSink {
 public:
  void OnNativeEvent(const NativeEvent& event) override;

  // Waits (up to five seconds) for an event that matches; nullopt on time-out.
  std::optional<NativeEvent> WaitFor(const std::function<bool(const NativeEvent&)>& match);
  // Waits until `count` events match; returns how many did.
  size_t WaitForCount(const std::function<bool(const NativeEvent&)>& match, size_t count);
  std::vector<NativeEvent> Matching(const std::function<bool(const NativeEvent&)>& match);
  bool AllOnGuiThread();
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<NativeEvent> events_;
  bool all_on_gui_thread_ = true;
};

// Matches events of one type (and window, when given).
std::function<bool(const NativeEvent&)> Is(NativeEventType type, WindowHandle window = kNoWindow);

// A WindowSpec in one call (visible unless told).
inline WindowSpec Spec(WindowKind kind, std::string class_name, WindowHandle parent, Rect rect = {},
                       std::string text = {}, std::uint32_t style = kStyleVisible,
                       int command = 0) {
  WindowSpec spec;
  spec.kind = kind;
  spec.class_name = std::move(class_name);
  spec.parent = parent;
  spec.rect = rect;
  spec.text = std::move(text);
  spec.style = style;
  spec.command = command;
  return spec;
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates a window and remembers it for TearDown; fails the test when creation fails.
  WindowHandle Make(const WindowSpec& spec);
  // A visible top-level window with a caption, placed at `rect`.
  WindowHandle MakeTopLevel(const Rect& rect = {100, 100, 400, 300});

  RecordingSink sink_;
  std::vector<WindowHandle> made_;
};

// Runs `fn` on the GUI thread and returns its result.
template <class F>
auto OnGuiThreadDo(F&& fn) {
  return detail::OnGui(std::forward<F>(fn));
}

// The widget behind a handle (GUI thread only).
QWidget* WidgetOf(WindowHandle window);

}  // namespace cantaro::platform::gui::testing
