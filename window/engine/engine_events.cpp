// The current event and the operations that queue events: POST, SELECT, PRESS.
#include <algorithm>

#include "platform/gui/gui.h"
#include "values/error.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/engine/engine.h"
#include "window/engine/engine_input.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace f = format;
namespace gui = platform::gui;

// Answers what the current window is handling and queues further work for it. The readers take
// their values from the window's current event record or the thread's slot and give zero when
// there is nothing to read. Post hands an event to a thread's top window through its inbox,
// SelectIn queues one on the given window directly, and Press and PressKey only store key codes in
// the slot, which FeedPressed later drains in order. SelectIn also sets the focus fields that the
// native input code checks before it believes a focus report.
constexpr int kErrTooManyKeys = 534;

// Points into the window's own record rather than at a copy, so a later change to that record
// shows through. Null covers both no window and no event in progress.
const EventRecord* Current() {
  EngineWindow* w = CurrentWindow();
  return w && w->has_current ? &w->current : nullptr;
}

// Brings the tab that holds control `index` to the front of its sheet (outermost first).
void ShowTabOf(EngineWindow& w, size_t index) {
  int parent = w.controls[index]->parent_index();
  if (parent < 0) return;
  ShowTabOf(w, static_cast<size_t>(parent));
  Control& container = *w.controls[static_cast<size_t>(parent)];
  if (container.type() != f::kTab) return;
  int sheet = container.parent_index();
  if (sheet < 0) return;
  // Counts the sheet's tabs created before this one, giving a zero-based page: with a sheet at 0,
  // tabs at 1 and 3 and an entry at 4, the entry's parent is 3, only tab 1 is counted, and page 1
  // is shown.
  int position = 0;
  for (size_t i = 0; i < w.controls.size(); ++i) {
    if (w.controls[i]->parent_index() != sheet || w.controls[i]->type() != f::kTab) continue;
    if (i == static_cast<size_t>(parent)) break;
    ++position;
  }
  if (w.controls[static_cast<size_t>(sheet)]->native() != gui::kNoWindow)
    gui::SetValue(w.controls[static_cast<size_t>(sheet)]->native(), position);
}

}  // namespace

WindowObject* CurrentWindowObject() {
  EngineWindow* w = CurrentWindow();
  return w ? w->object : nullptr;
}

int Event() {
  const EventRecord* e = Current();
  return e ? e->code : 0;
}

int32_t Field() {
  const EventRecord* e = Current();
  if (!e || !IsFieldEvent(e->code)) return 0;
  // Not null here: Current() found its record in this same window.
  EngineWindow* w = CurrentWindow();
  Control* c = FindControlOf(*w, e->field);
  if (c) return c->owns_events() ? e->field : 0;
  // Menu items are numbered like fields (the frame's negative).
  return w->object && w->object->MenuOf(e->field) != gui::kNoWindow ? e->field : 0;
}

int32_t Accepted() { return Event() == kEventAccepted ? Field() : 0; }

int KeyCode() {
  const EventRecord* e = Current();
  return e ? (e->key_code & kKeyCodeMask) : 0;
}

void SetKeyCode(int key_code) {
  int slot = CurrentSlot();
  if (slot < 0) return;
  ThreadSlot& s = State().slots[slot];
  // Both copies change: later posts take their key from the slot, while KeyCode() reads the event
  // record.
  s.key_state = ReplaceKeyCode(s.key_state, key_code);
  EngineWindow* w = CurrentWindow();
  if (w && w->has_current) w->current.key_code = ReplaceKeyCode(w->current.key_code, key_code);
}

char KeyChar() {
  // The code alone cannot say which character was typed, so it comes from the event's value. Only
  // the low byte is compared, so modifier bits do not matter.
  if ((KeyCode() & 0xFF) == kKeyTypedCharacter) {
    const EventRecord* e = Current();
    return e ? static_cast<char>(e->value) : 0;
  }
  return KeyCharacter(KeyCode());
}

int KeyState() {
  // Taken from the slot, not the event, so it can be a newer key than the one KeyCode() reports.
  int state = ThreadNumber() > 0 ? (State().slots[CurrentSlot()].key_state & kKeyCodeMask) : 0;
  if (gui::KeyModifiers() & gui::kModShift) state |= kKeyShift;
  if (gui::IsKeyDown(gui::kVkCapital)) state |= kKeyStateCapsLock;
  if (gui::IsKeyDown(gui::kVkScroll)) state |= kKeyStateScrollLock;
  return state;
}

int RejectCode() {
  const EventRecord* e = Current();
  return e && e->code == kEventRejected ? e->reject : 0;
}

int32_t FocusField() {
  EngineWindow* w = CurrentWindow();
  return w ? w->focus_field : 0;
}

int32_t FirstField() {
  EngineWindow* w = CurrentWindow();
  return w && w->object ? w->object->FirstField() : 0;
}

int32_t LastField() {
  EngineWindow* w = CurrentWindow();
  return w && w->object ? w->object->LastField() : 0;
}

void Post(int event, int32_t control, int thread) {
  // Thread numbers start at 1 and slots at 0: thread 3 means slot 2, and 0 means the caller's own.
  int slot = thread == 0 ? CurrentSlot() : thread - 1;
  if (slot < 0 || slot >= kThreadSlots) return;
  Engine& e = State();
  ThreadSlot& target = e.slots[slot];
  if (!target.used || target.windows.empty()) return;
  EngineWindow* w = target.windows.back();
  if (IsFieldEvent(event)) {
    Control* c = FindControlOf(*w, control);
    bool menu = !c && w->object && w->object->MenuOf(control) != gui::kNoWindow;
    // A field event needs a control that owns events (or a menu item).
    if (!menu && (!c || !c->owns_events())) return;
  } else {
    control = 0;
  }
  InboxItem item;
  item.kind = InboxItem::Kind::kEvent;
  item.window = w->id;
  item.event.code = event;
  item.event.field = control;
  item.event.poster = ThreadNumber();
  // The key travels from the posting thread's slot, not the target's.
  item.event.key_code = CurrentSlot() >= 0 ? e.slots[CurrentSlot()].key_state : 0;
  Deliver(slot, std::move(item));
}

void Select(int32_t control, int start, int end) {
  EngineWindow* w = CurrentWindow();
  if (!w) return;
  engine::SelectIn(*w, control, start, end);
}

namespace engine {

void SelectIn(EngineWindow& window, int32_t control, int start, int end) {
  EngineWindow* w = &window;
  if (w->accept_all) {
    // Any SELECT ends accept-all; only one naming the current field moves the focus.
    w->accept_all = false;
    // With field 5 current, selecting 7 ends accept-all and leaves the focus alone.
    if (!(w->has_current && w->current.field == control)) return;
  }
  for (size_t i = 0; i < w->controls.size(); ++i) {
    Control& c = *w->controls[i];
    if (c.field() != control) continue;
    Control* target = &c;
    if (c.type() == f::kPrompt) {
      for (size_t j = i + 1; j < w->controls.size(); ++j)
        if (w->controls[j]->is_field() && w->controls[j]->type() != f::kPrompt) {
          target = w->controls[j].get();
          // Moves the index along with the target, so that ShowTabOf opens the page holding the
          // field and not the prompt's.
          i = j;
          break;
        }
    }
    if (!target->is_field()) return;
    ShowTabOf(*w, i);
    if (target->type() == f::kEntry && target->native() != gui::kNoWindow &&
        (start != 0 || end != 0))
      gui::SetEditSelection(target->native(), std::max(0, start - 1), end);
    // Set before the native focus moves, so FocusArrived sees the field as expected and queues no
    // second selection.
    w->to_focus = target->field();
    // After the sheet has changed tabs: the focus the platform moved off the hidden page
    // is overruled too.
    w->focus_chosen_at = gui::FocusChanges();
    EventRecord r;
    r.code = kEventSelected;
    r.field = target->field();
    r.poster = ThreadNumber();
    Queue(*w, r);
    return;
  }
  // No such control (menu items among them): nothing happens.
}

}  // namespace engine

void SelectAll() {
  EngineWindow* w = CurrentWindow();
  if (!w) return;
  w->accept_all = true;
  w->accept_cursor_set = false;
}

bool Press(std::string_view text) {
  int slot = CurrentSlot();
  if (slot < 0) return false;
  ThreadSlot& s = State().slots[slot];
  // Tested before anything is stored, so a text that does not fit adds no keys at all. Characters
  // without a key code count here although the loop skips them.
  if (s.pressed.size() + text.size() > static_cast<size_t>(kMaxPressed)) {
    Fatal(kErrTooManyKeys);
    return false;
  }
  for (char c : text) {
    int code = KeyCodeForCharacter(c);
    if (code != 0) s.pressed.push_back(code);
  }
  return true;
}

bool PressKey(int key_code) {
  int slot = CurrentSlot();
  if (slot < 0) return false;
  ThreadSlot& s = State().slots[slot];
  if (s.pressed.size() + 1 > static_cast<size_t>(kMaxPressed)) {
    Fatal(kErrTooManyKeys);
    return false;
  }
  s.pressed.push_back(key_code & kKeyCodeMask);
  return true;
}

}  // namespace cantaro::window
