#include "window/engine/accept_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/gui/gui.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"
#include "window/engine/engine_input.h"
#include "window/engine/engine_state.h"
#include "window/engine/message_box.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace f = format;
namespace gui = platform::gui;

constexpr int kErrNoWindow = 537;

EventRecord Make(int code, int32_t field = 0, bool announce = false) {
  EventRecord r;
  r.code = code;
  r.field = field;
  r.announce = announce;
  r.poster = ThreadNumber();
  return r;
}

// Puts an announcement ahead of the events of another thread's current window.
void Announce(int slot, int code) {
  if (slot < 0 || slot >= kThreadSlots) return;
  ThreadSlot& s = State().slots[slot];
  if (!s.used || s.windows.empty()) return;
  InboxItem item;
  item.kind = InboxItem::Kind::kEventFront;
  item.window = s.windows.back()->id;
  item.event = Make(code, 0, true);
  if (slot == CurrentSlot()) Queue(*s.windows.back(), item.event, true);
  else Deliver(slot, std::move(item));
}

// Step 1: the active thread changed since the last turn.
void AnnounceFocus() {
  Engine& e = State();
  if (e.active_slot == e.announced_slot) return;
  int old = e.announced_slot;
  e.announced_slot = e.active_slot;
  if (old >= 0) Announce(old, kEventLoseFocus);
  Announce(e.active_slot, kEventGainFocus);
}

// One step of accept-all: the Accepted of the next control, or the end of accept-all.
std::optional<EventRecord> AcceptAllStep(EngineWindow& w) {
  std::vector<Control*> fields;
  for (auto& c : w.controls)
    if (c->is_field() && c->TakesAcceptAll() &&
        (!w.accept_cursor_set || c->field() > w.accept_cursor))
      fields.push_back(c.get());
  if (fields.empty()) {
    w.accept_all = false;
    Queue(w, Make(kEventCompleted));
    return std::nullopt;
  }
  Control* next = *std::min_element(fields.begin(), fields.end(),
                                    [](Control* a, Control* b) { return a->field() < b->field(); });
  if (next->Update() != 0) {
    // A control whose text does not fit must be selected instead, its text as typed.
    MarkDirty(w, next->field());
    w.accept_all = false;
    w.to_focus = next->field();
    w.focus_chosen_at = gui::FocusChanges();
    Queue(w, Make(kEventSelected, next->field()));
    return std::nullopt;
  }
  (void)TakeDirty(w, next->field());  // stored
  w.accept_cursor = next->field();
  w.accept_cursor_set = true;
  return Make(kEventAccepted, next->field());
}

// A child whose thread has opened another window over it (a browse waiting for its song
// form) cannot be asked: its procedure hears nothing until that window has closed. The
// close is refused then; the user is shown that window and told why the program goes on,
// instead of the program ending by itself once the window has closed.
bool RefuseForWindowAbove(EngineWindow& w, const EngineWindow& child) {
  if (child.slot < 0 || child.slot >= kThreadSlots) return false;
  const ThreadSlot& s = State().slots[child.slot];
  if (s.windows.empty() || s.windows.back() == &child) return false;
  const EngineWindow* above = s.windows.back();
  if (!above->object) return false;
  w.close_state = CloseState::kNormal;
  const gui::WindowHandle shown = above->object->native();
  gui::Activate(shown);
  const std::string caption = w.object ? gui::GetText(w.object->native()) : std::string();
  (void)Message("The window \"" + gui::GetText(shown) +
                    "\" is still open.|Finish or cancel it, then close the program again.",
                caption, BuiltinIconName(1, 0x7F04));
  gui::Activate(shown);
  return true;
}

// Step 7. True when the loop ended.
bool ClosingStep(EngineWindow& w) {
  if (w.close_state != CloseState::kClosing) return false;
  if (w.children.empty()) {
    w.loop_ended = true;
    return true;
  }
  for (uint64_t id : w.children) {
    EngineWindow* child = FindWindow(id);
    if (!child || child->close_down_sent || child->close_state != CloseState::kNormal) continue;
    if (RefuseForWindowAbove(w, *child)) return false;
    child->close_down_sent = true;
    InboxItem item;
    item.kind = InboxItem::Kind::kEvent;
    item.window = child->id;
    item.event = Make(kEventCloseDown);
    Deliver(child->slot, std::move(item));
    w.close_state = CloseState::kWaitingForChild;
    return false;
  }
  gui::Beep();
  w.close_state = CloseState::kNormal;
  return false;
}

void DefaultAction(EngineWindow& w, const EventRecord& e, int verdict) {
  switch (e.code) {
    case kEventCloseWindow:
      if (verdict == 0 && w.close_state == CloseState::kNormal)
        w.close_state = CloseState::kClosing;
      break;
    case kEventCloseDown:
      if (verdict == 1) {
        w.close_down_sent = false;
        if (EngineWindow* parent = FindWindow(w.parent)) {
          InboxItem item;
          item.kind = InboxItem::Kind::kCloseCancelled;
          item.window = parent->id;
          Deliver(parent->slot, std::move(item));
        }
      } else {
        w.loop_ended = true;
      }
      break;
    case kEventOpenFailed: w.loop_ended = true; break;
    case kEventSelected:
      if (Control* c = FindControlOf(w, e.field)) {
        w.focus_field = e.field;
        c->Display();
        if (c->native() != gui::kNoWindow) gui::SetFocus(c->native());
        ShowMessageText(w);
      }
      break;
    case kEventTimer: w.timer_pending = false; break;
    case kEventTabChanging:
      if (verdict == 0)
        if (Control* sheet = FindControlOf(w, e.field);
            sheet && sheet->native() != gui::kNoWindow) {
          gui::SetValue(sheet->native(), e.value);
          Queue(w, Make(kEventNewSelection, e.field));
        }
      break;
    default: break;
  }
}

// With CANTARO_LOG_EVENTS set, every event a body runs for is logged to standard error
// by its name from the event-name table.
void LogEvent(const EngineWindow& w) {
  static const bool enabled = std::getenv("CANTARO_LOG_EVENTS") != nullptr;
  if (!enabled) return;
  std::string_view name = EventName(w.current.code);
  std::fprintf(stderr, "thread %d %s %.*s field %d key %#x\n", w.slot + 1,
               w.object ? w.object->label().c_str() : "?", static_cast<int>(name.size()),
               name.data(), static_cast<int>(w.current.field),
               static_cast<unsigned>(w.current.key_code));
}

}  // namespace

AcceptLoop::AcceptLoop() {
  EngineWindow* w = CurrentWindow();
  if (!w) {
    Fatal(kErrNoWindow);
    return;
  }
  window_ = w;
  window_id_ = w->id;
  w->loop_running = true;
  w->loop_ended = false;
  for (auto& c : w->controls) c->Display();
}

AcceptLoop::~AcceptLoop() {
  if (EngineWindow* w = FindWindow(window_id_)) {
    w->loop_running = false;
    w->has_current = false;
  }
}

void AcceptLoop::Break() {
  if (EngineWindow* w = FindWindow(window_id_)) {
    w->loop_ended = true;
    w->has_current = false;
  }
}

bool AcceptLoop::Next() {
  EngineWindow* w = FindWindow(window_id_);
  if (!w) return false;
  if (w->has_current) {
    EventRecord done = w->current;
    w->has_current = false;
    if (!w->loop_ended) DefaultAction(*w, done, verdict_);
  }
  verdict_ = 0;
  Engine& e = State();
  bool wait = false;
  while (true) {
    Pump(wait);
    wait = false;
    w = FindWindow(window_id_);
    if (!w || w->loop_ended) return false;
    if (CurrentWindow() != w) {
      // A window opened later on this thread is current: this loop waits for it to close.
      wait = true;
      continue;
    }
    AnnounceFocus();
    std::optional<EventRecord> next;
    if (!w->queue.empty()) {
      next = TakeEvent(*w);
    } else if (w->accept_all) {
      next = AcceptAllStep(*w);
      if (!next) continue;
    } else {
      if (ClosingStep(*w)) return false;
      wait = w->queue.empty() && w->close_state != CloseState::kClosing;
      continue;
    }
    // Step 3: a Selected for a control that is no longer to be focused is dropped.
    if (next->code == kEventSelected && next->field != w->to_focus) continue;
    // Step 4: switching bodies between threads is announced.
    if (!next->announce) {
      int me = CurrentSlot();
      if (e.last_body_slot >= 0 && e.last_body_slot != me) {
        EngineWindow* other = FindWindow(e.last_body_window);
        if (other && other->loop_running && !other->suspended) {
          other->suspended = true;
          Announce(other->slot, kEventSuspend);
        }
      }
      e.last_body_slot = me;
      e.last_body_window = w->id;
      if (w->suspended) {
        w->suspended = false;
        w->queue.push_front(*next);
        ++w->front_count;
        next = Make(kEventResume, 0, true);
      }
    }
    w->current = *next;
    w->has_current = true;
    LogEvent(*w);
    return true;
  }
}

}  // namespace cantaro::window
