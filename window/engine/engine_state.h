// Private to the window engine: the process-wide state behind the public operations of
// engine.h, accept_loop.h, control_ops.h and property.h.
//
// Locking. Everything here except the inboxes and the handle map is read and changed
// only by the thread that holds the run lock (platform::RunLock), which is the thread
// running application code. The GUI thread never takes the run lock: it only puts
// native input into the owning thread's inbox (inbox_mutex) after looking the window up
// in the handle map (handle_mutex). A thread gives the run lock up while it waits for
// its inbox, while a message box or pop-up menu is open, and when its procedure ends.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/events.h"
#include "platform/gui/types.h"
#include "platform/thread.h"
#include "window/controls/control_object.h"
#include "window/engine/window_object.h"

namespace cantaro::window::engine {

inline constexpr int kThreadSlots = 64;

// An event record: what the body sees as EVENT(), FIELD(), KEYCODE() ...
struct EventRecord {
  int code = 0;
  int32_t field = 0;
  int key_code = 0;
  int reject = 0;
  int poster = 0;         // thread number that posted it
  int value = 0;          // TabChanging: the tab asked for (0-based)
  bool announce = false;  // Suspend, Resume, LoseFocus, GainFocus: not a switch of body
};

// What reaches a thread's inbox.
struct InboxItem {
  enum class Kind : uint8_t {
    kEvent,           // append to the window's queue
    kEventFront,      // put at the front of the window's queue (runs next)
    kNative,          // native input to translate on the owning thread
    kChildGone,       // an MDI child of this (frame) window closed
    kCloseCancelled,  // a child refused CloseDown: back to the normal state
    kContinue,        // program shutdown asks the thread to finish
    kClose,           // CLOSE from another thread
  };
  Kind kind = Kind::kEvent;
  uint64_t window = 0;  // EngineWindow id; 0 = the thread's current window
  EventRecord event;
  platform::gui::NativeEvent native;
};

enum class CloseState : uint8_t { kNormal = 0, kWaitingForChild = 1, kClosing = 2 };

struct EngineWindow {
  uint64_t id = 0;
  int slot = 0;
  WindowObject* object = nullptr;  // the application's window object
  std::deque<EventRecord> queue;
  size_t front_count = 0;  // events at the front of the queue put there to run at once
  EventRecord current;
  bool has_current = false;
  bool loop_running = false;
  bool loop_ended = false;
  bool accept_all = false;
  int32_t accept_cursor = 0;  // the last field accept-all handled; lowest-1 at the start
  bool accept_cursor_set = false;
  CloseState close_state = CloseState::kNormal;
  bool close_down_sent = false;  // MDI child: has been sent CloseDown
  bool timer_pending = false;
  bool suspended = false;
  int32_t focus_field = 0;  // last control that received Selected
  int32_t to_focus = 0;     // the control that is to be focused
  // The platform's count of focus moves (FocusChanges) when the engine last chose the
  // control to focus itself: a move reported with a number up to this one came before
  // that choice (the user's Tab that a refusal answers, the move off a sheet tab the
  // choice hid) and is overruled by it.
  uint64_t focus_chosen_at = 0;
  uint64_t parent = 0;             // MDI child: the frame's window id
  std::vector<uint64_t> children;  // frame: MDI children, oldest first
  std::vector<std::unique_ptr<Control>> controls;
  std::vector<int> alert_keys;
  std::vector<int32_t> dirty;  // entries typed into since they were last accepted
  int own_timer = 0;           // a timer started by the timer property
  int timer_hundredths = -1;   // the timer property, -1: the definition's
  std::vector<std::unique_ptr<Record>> created_records;  // CREATE
  std::vector<std::unique_ptr<ControlLayout>> created_layouts;
  std::map<int, std::string> status_texts;  // zone (1-based) -> text
  std::map<int, std::string> stored;        // window properties kept as set
  platform::gui::Size min_size, max_size;
  std::string menu_text;  // status bar: the highlighted menu item's message
  std::vector<platform::gui::WindowHandle> window_list_items;  // frame: the window menu
  std::vector<platform::gui::WindowHandle> merged_menus;  // MDI child: its menus on the frame's bar
  bool own_bar_removed = false;
};

struct ThreadSlot {
  bool used = false;
  bool finished = false;
  platform::Thread thread;
  std::function<void(const std::string&)> procedure;
  std::string argument;
  std::string help_file;
  std::vector<EngineWindow*> windows;  // oldest first; the current one is the newest
  int key_state = 0;
  std::deque<int> pressed;  // PRESS: key codes waiting to be fed

  std::mutex inbox_mutex;
  std::condition_variable inbox_cv;
  std::deque<InboxItem> inbox;  // guarded by inbox_mutex
};

struct Engine {
  std::array<ThreadSlot, kThreadSlots> slots;
  std::map<uint64_t, EngineWindow*> windows;  // every open engine window by id
  uint64_t next_window_id = 1;
  uint64_t frame = 0;       // the application frame's window, 0 none
  int active_slot = -1;     // the thread whose window is active
  int announced_slot = -1;  // the active thread the last turn announced
  int last_body_slot = -1;  // the thread whose body ran last
  uint64_t last_body_window = 0;
  bool halting = false;

  std::mutex handle_mutex;                                                  // guards handles
  std::map<platform::gui::WindowHandle, std::pair<int, uint64_t>> handles;  // -> slot, window
};

Engine& State();

// The calling thread's slot index, -1 for a thread the engine did not start.
int CurrentSlot();
void SetCurrentSlot(int slot);

// The calling thread's current window, nullptr when it has none.
EngineWindow* CurrentWindow();
EngineWindow* FindWindow(uint64_t id);
EngineWindow* WindowOf(const WindowObject& object);

// Puts an item into a thread's inbox and wakes it. Safe from any thread.
void Deliver(int slot, InboxItem item);

// Moves what the calling thread's inbox holds into its windows' queues (translating
// native input). With `wait`, first waits (run lock released) until the inbox holds
// something.
void Pump(bool wait);

// Queues an event for a window of the calling thread (back or front).
void Queue(EngineWindow& window, EventRecord event, bool front = false);

// Takes the next queued event of a window.
std::optional<EventRecord> TakeEvent(EngineWindow& window);

// Registers / forgets native handles that belong to a window (for native input).
void MapHandle(platform::gui::WindowHandle handle, int slot, uint64_t window);
void UnmapWindow(uint64_t window);

// Closes an engine window: its controls, the native window, the thread's chain, the
// frame's child list (telling a waiting frame).
void CloseEngineWindow(EngineWindow* window);

// Raises a fatal run-time error; returns only during shutdown.
void Fatal(int code);

// The control of the window with that field number, nullptr when none.
Control* FindControlOf(EngineWindow& window, int32_t field);

// Releases the run lock around `fn` (message boxes, pop-up menus).
template <class F>
auto WithoutRunLock(F&& fn) {
  struct Relock {
    ~Relock() { platform::RunLock().lock(); }
  };
  platform::RunLock().unlock();
  Relock relock;
  return fn();
}

}  // namespace cantaro::window::engine
