/*
 * Records native events for the tests and cleans up the windows they make. Events arrive in
 * RecordingSink, which stores them under a mutex and wakes any test thread waiting for a match.
 * GuiTest installs its sink before each test; afterwards it destroys the remembered windows and
 * only then removes the sink.
 */
#include "tests/gui/support.h"

#include "platform/gui/registry.h"

namespace cantaro::platform::gui::testing {

using namespace std::chrono_literals;

void RecordingSink::OnNativeEvent(const NativeEvent& event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    all_on_gui_thread_ = all_on_gui_thread_ && OnGuiThread();
  }
  // Signalled after the lock is released, so a woken waiter can take the mutex at once.
  changed_.notify_all();
}

std::optional<NativeEvent> RecordingSink::WaitFor(
    const std::function<bool(const NativeEvent&)>& match) {
  std::unique_lock lock(mutex_);
  std::optional<NativeEvent> found;
  // Each wake-up searches the whole record, so an event that came before the call also counts.
  // Matches are not consumed; call Clear to wait for a fresh one.
  changed_.wait_for(lock, 5s, [&] {
    for (const NativeEvent& e : events_) {
      if (match(e)) {
        found = e;
        return true;
      }
    }
    return false;
  });
  return found;
}

size_t RecordingSink::WaitForCount(const std::function<bool(const NativeEvent&)>& match,
                                   size_t count) {
  std::unique_lock lock(mutex_);
  size_t seen = 0;
  changed_.wait_for(lock, 5s, [&] {
    // Counting restarts at each wake-up, or earlier events would be counted twice.
    seen = 0;
    for (const NativeEvent& e : events_) seen += match(e) ? 1 : 0;
    return seen >= count;
  });
  return seen;
}

std::vector<NativeEvent> RecordingSink::Matching(
    const std::function<bool(const NativeEvent&)>& match) {
  std::lock_guard lock(mutex_);
  std::vector<NativeEvent> out;
  for (const NativeEvent& e : events_) {
    if (match(e)) out.push_back(e);
  }
  return out;
}

bool RecordingSink::AllOnGuiThread() {
  std::lock_guard lock(mutex_);
  return all_on_gui_thread_;
}

// The thread verdict survives, so AllOnGuiThread still covers the events cleared here.
void RecordingSink::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::function<bool(const NativeEvent&)> Is(NativeEventType type, WindowHandle window) {
  return [type, window](const NativeEvent& e) {
    return e.type == type && (window == kNoWindow || e.window == window);
  };
}

void GuiTest::SetUp() { SetEventSink(&sink_); }

void GuiTest::TearDown() {
  // Newest first, so children go before their parents. Some handles may already be gone because
  // the test destroyed them.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) DestroyNativeWindow(*it);
  SetEventSink(nullptr);
}

WindowHandle GuiTest::Make(const WindowSpec& spec) {
  const WindowHandle handle = CreateNativeWindow(spec);
  EXPECT_NE(handle, kNoWindow) << "creating " << spec.class_name;
  if (handle != kNoWindow) made_.push_back(handle);
  return handle;
}

WindowHandle GuiTest::MakeTopLevel(const Rect& rect) {
  WindowSpec spec;
  spec.kind = WindowKind::kTopLevel;
  spec.class_name = "OrvWinClass1";
  spec.rect = rect;
  spec.text = "Test window";
  spec.style = kStyleVisible | kStyleCaption | kStyleSystemMenu | kStyleResizable;
  return Make(spec);
}

QWidget* WidgetOf(WindowHandle window) {
  detail::NativeWindow* w = detail::Lookup(window);
  return w != nullptr ? w->outer.data() : nullptr;
}

}  // namespace cantaro::platform::gui::testing
