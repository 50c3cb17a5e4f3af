// The engine's process-wide state, the threads' inboxes, the receiver of native input,
// procedure threads and the program's start and end.
#include "window/engine/engine.h"
#include "window/engine/frame_shutdown.h"

#include <algorithm>
#include <chrono>

#include "platform/gui/gui.h"
#include "values/error.h"
#include "values/fatal.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine_input.h"
#include "window/engine/engine_state.h"
#include "window/engine/message_box.h"

namespace cantaro::window {
namespace engine {
namespace {

namespace gui = platform::gui;

thread_local int t_slot = -1;

// Native input: looked up to the window (and control) it concerns and put into the
// owning thread's inbox. Runs on the GUI thread; it never waits for a procedure thread.
class Sink final : public gui::EventSink {
 public:
  void OnNativeEvent(const gui::NativeEvent& event) override {
    Engine& e = State();
    gui::WindowHandle h = event.window;
    std::pair<int, uint64_t> owner{-1, 0};
    for (int depth = 0; h != gui::kNoWindow && depth < 64; ++depth) {
      {
        std::lock_guard lock(e.handle_mutex);
        auto it = e.handles.find(h);
        if (it != e.handles.end()) {
          owner = it->second;
          break;
        }
      }
      h = gui::ParentOf(h);
    }
    if (owner.first < 0) return;
    InboxItem item;
    item.kind = InboxItem::Kind::kNative;
    item.window = owner.second;
    item.native = event;
    Deliver(owner.first, std::move(item));
  }
};

Sink g_sink;

}  // namespace

Engine& State() {
  static Engine engine;
  return engine;
}

int CurrentSlot() { return t_slot; }
void SetCurrentSlot(int slot) { t_slot = slot; }

EngineWindow* CurrentWindow() {
  int slot = CurrentSlot();
  if (slot < 0) return nullptr;
  auto& windows = State().slots[slot].windows;
  return windows.empty() ? nullptr : windows.back();
}

EngineWindow* FindWindow(uint64_t id) {
  auto& windows = State().windows;
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second;
}

EngineWindow* WindowOf(const WindowObject& object) {
  for (auto& [id, w] : State().windows)
    if (w->object == &object) return w;
  return nullptr;
}

void Deliver(int slot, InboxItem item) {
  if (slot < 0 || slot >= kThreadSlots) return;
  ThreadSlot& s = State().slots[slot];
  {
    std::lock_guard lock(s.inbox_mutex);
    s.inbox.push_back(std::move(item));
  }
  s.inbox_cv.notify_all();
}

void Queue(EngineWindow& window, EventRecord event, bool front) {
  if (front) {
    // Ahead of the events already waiting, behind earlier ones put there the same way.
    size_t at = std::min(window.front_count, window.queue.size());
    window.queue.insert(window.queue.begin() + static_cast<std::ptrdiff_t>(at), std::move(event));
    ++window.front_count;
  } else {
    window.queue.push_back(std::move(event));
  }
}

std::optional<EventRecord> TakeEvent(EngineWindow& window) {
  if (window.queue.empty()) return std::nullopt;
  EventRecord e = std::move(window.queue.front());
  window.queue.pop_front();
  if (window.front_count > 0) --window.front_count;
  return e;
}

void Pump(bool wait) {
  int slot = CurrentSlot();
  if (slot < 0) return;
  ThreadSlot& s = State().slots[slot];
  std::deque<InboxItem> items;
  {
    std::unique_lock lock(s.inbox_mutex);
    if (wait && s.inbox.empty() && s.pressed.empty()) {
      // Waiting for input: other procedures may run meanwhile.
      platform::RunLock().unlock();
      s.inbox_cv.wait(lock, [&] { return !s.inbox.empty(); });
      lock.unlock();
      platform::RunLock().lock();
      lock.lock();
    }
    items.swap(s.inbox);
  }
  for (InboxItem& item : items) {
    EngineWindow* w = item.window == 0 ? CurrentWindow() : FindWindow(item.window);
    if (w == nullptr || w->slot != slot) continue;  // closed meanwhile
    switch (item.kind) {
      case InboxItem::Kind::kEvent: Queue(*w, item.event); break;
      case InboxItem::Kind::kEventFront: Queue(*w, item.event, true); break;
      case InboxItem::Kind::kNative: TranslateNative(*w, item.native); break;
      case InboxItem::Kind::kChildGone:
        if (w->close_state == CloseState::kWaitingForChild) w->close_state = CloseState::kClosing;
        break;
      case InboxItem::Kind::kCloseCancelled: w->close_state = CloseState::kNormal; break;
      case InboxItem::Kind::kClose:
        // A window whose loop runs ends its loop (the procedure then closes it).
        if (w->loop_running) w->loop_ended = true;
        else CloseEngineWindow(w);
        break;
      case InboxItem::Kind::kContinue: {
        EventRecord close;
        close.code = kEventCloseWindow;
        Queue(*w, close);
        break;
      }
    }
  }
  FeedPressed();
}

void MapHandle(gui::WindowHandle handle, int slot, uint64_t window) {
  if (handle == gui::kNoWindow) return;
  std::lock_guard lock(State().handle_mutex);
  State().handles[handle] = {slot, window};
}

void UnmapWindow(uint64_t window) {
  std::lock_guard lock(State().handle_mutex);
  std::erase_if(State().handles, [&](const auto& entry) { return entry.second.second == window; });
}

void Fatal(int code) { values::RaiseFatal(code); }

Control* FindControlOf(EngineWindow& window, int32_t field) {
  for (auto& c : window.controls)
    if (c->field() == field) return c.get();
  return nullptr;
}

}  // namespace engine

using namespace engine;
namespace gui = platform::gui;

bool SystemModal() { return ModalCount() > 0; }

int ThreadNumber() { return CurrentSlot() < 0 ? 0 : CurrentSlot() + 1; }

namespace {

// The end of a procedure thread: its windows close newest first, the slot is freed.
void FinishThread(int slot) {
  ThreadSlot& s = State().slots[slot];
  while (!s.windows.empty()) CloseEngineWindow(s.windows.back());
  s.procedure = nullptr;
  s.argument.clear();
  s.help_file.clear();
  s.key_state = 0;
  s.pressed.clear();
  {
    std::lock_guard lock(s.inbox_mutex);
    s.inbox.clear();
  }
  s.finished = true;
  s.used = false;
}

}  // namespace

int Start(Procedure procedure, size_t stack_size, std::string argument) {
  if (SystemModal()) return 0;
  Engine& e = State();
  int slot = -1;
  for (int i = 1; i < kThreadSlots; ++i)
    if (!e.slots[i].used) {
      slot = i;
      break;
    }
  if (slot < 0) return 0;
  ThreadSlot& s = e.slots[slot];
  s.used = true;
  s.finished = false;
  s.procedure = std::move(procedure);
  s.argument = std::move(argument);
  int caller = CurrentSlot();
  s.help_file = caller >= 0 ? e.slots[caller].help_file : std::string();
  stack_size = std::max(stack_size, kDefaultStackSize);
  platform::Thread thread;
  bool started = thread.Start(
      [slot] {
        SetCurrentSlot(slot);
        platform::RunLock().lock();
        ThreadSlot& me = State().slots[slot];
        Procedure body = me.procedure;
        std::string arg = me.argument;
        if (body) body(arg);
        FinishThread(slot);
        platform::RunLock().unlock();
      },
      stack_size);
  if (!started) {
    s.used = false;
    s.procedure = nullptr;
    return 0;
  }
  s.thread = std::move(thread);  // a thread that ended in this slot before is let go
  return slot + 1;
}

int RunProgram(int& argc, char** argv, std::function<int()> first) {
  values::SetStopBoxHandler([](std::string_view caption, std::string_view text) {
    // The stop box of a fatal error or a halt: the engine's own message box.
    (void)Message(std::string(text), std::string(caption), StopIconName(), kButtonOk, kButtonOk);
  });
  gui::SetEventSink(&g_sink);
  InstallSessionEndAnswers();  // the desktop session asks before it ends
  int result = gui::RunGui(argc, argv, [first = std::move(first)] {
    SetCurrentSlot(0);
    Engine& e = State();
    platform::RunLock().lock();
    e.slots[0].used = true;
    int code = first();
    // Program shutdown: thread 1's windows close; every other thread still running is
    // asked to finish until none remains (or the program halts).
    FinishThread(0);
    e.slots[0].used = true;
    for (int round = 0; round < 100 && !e.halting; ++round) {
      bool any = false;
      for (int i = 1; i < kThreadSlots; ++i)
        if (e.slots[i].used) {
          any = true;
          if (round % 10 == 0) {
            InboxItem item;
            item.kind = InboxItem::Kind::kContinue;
            Deliver(i, item);
          }
        }
      if (!any) break;
      platform::RunLock().unlock();
      platform::SleepMs(50);
      platform::RunLock().lock();
    }
    values::SetShutdownUnderway(true);
    platform::RunLock().unlock();
    return code;
  });
  gui::SetEventSink(nullptr);
  return result;
}

}  // namespace cantaro::window
