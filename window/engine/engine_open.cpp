// Opening and closing windows of the three kinds.
#include <algorithm>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "values/error.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"
#include "window/engine/engine_input.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace f = format;
namespace gui = platform::gui;

constexpr int kErrAppActive = 526;
constexpr int kErrAppModal = 527;
constexpr int kErrMdiNoApp = 530;
constexpr int kErrMdiModal = 531;
constexpr int kErrMdiOnAppThread = 532;
constexpr int kErrAlreadyOpen = 535;

int CharWidthOf(const ControlLayout& c) {
  gui::FontSpec spec;
  spec.face = c.font.face;
  spec.points = c.font.points;
  spec.weight = c.font.weight;
  return DialogCharWidth(spec);
}

// Makes one Control per layout, in layout order, because parent_index() is used as an index into
// w.controls. Needs w.object, w.slot and w.id set and the native window open, since it maps native
// handles to them.
void BuildControls(EngineWindow& w) {
  WindowObject& object = *w.object;
  const WindowLayout& l = object.layout();
  for (const ControlLayout& c : l.controls) {
    gui::WindowHandle native = object.NativeOf(c.field);
    int char_width = c.record->type == f::kList ? CharWidthOf(c) : 0;
    w.controls.push_back(MakeControl(c, native, char_width));
  }
  // Radio buttons belong to the option box that holds them.
  for (size_t i = 0; i < w.controls.size(); ++i) {
    // A second pass, so that a box may stand at any index. A negative parent has to be ruled out
    // before the cast to size_t, which would turn -1 into a huge index.
    int parent = w.controls[i]->parent_index();
    if (w.controls[i]->type() == f::kRadio && parent >= 0 &&
        w.controls[static_cast<size_t>(parent)]->type() == f::kOption)
      w.controls[static_cast<size_t>(parent)]->AddRadio(w.controls[i].get());
  }
  // Mapped last, so that native input finds the window by handle only once its controls exist.
  MapHandle(object.native(), w.slot, w.id);
  MapHandle(object.client(), w.slot, w.id);
  MapHandle(object.toolbar(), w.slot, w.id);
  for (auto& c : w.controls) MapHandle(c->native(), w.slot, w.id);
}

}  // namespace

// All refusals come before the engine window is made, so a failed open leaves no registration to
// undo. Each Fatal is followed by a return because it can come back during shutdown. A thread
// without a slot gets false and no error.
bool OpenWindow(Window& window) {
  WindowObject& object = window.object();
  Engine& e = State();
  int slot = CurrentSlot();
  if (slot < 0) return false;
  if (object.is_open()) {
    Fatal(kErrAlreadyOpen);
    return false;
  }
  EngineWindow* frame = FindWindow(e.frame);
  OpenPlace place;
  switch (object.kind()) {
    case WindowObjectKind::kFrame:
      if (frame) {
        Fatal(kErrAppActive);
        return false;
      }
      if (SystemModal()) {
        Fatal(kErrAppModal);
        return false;
      }
      break;
    case WindowObjectKind::kMdiChild:
      // A frame that is closing, or waiting for its children to close, takes no new child.
      if (!frame || frame->close_state != CloseState::kNormal) {
        Fatal(kErrMdiNoApp);
        return false;
      }
      if (SystemModal()) {
        Fatal(kErrMdiModal);
        return false;
      }
      if (frame->slot == slot) {
        Fatal(kErrMdiOnAppThread);
        return false;
      }
      place.parent = frame->object->mdi_client();
      break;
    case WindowObjectKind::kWindow: {
      // Owned by the thread's current window, else the frame.
      EngineWindow* owner = CurrentWindow();
      if (!owner) owner = frame;
      if (owner && owner->object) place.parent = owner->object->native();
      break;
    }
  }
  if (!object.Open(place)) {
    Fatal(values::GetErrorCode());
    return false;
  }
  auto owned = std::make_unique<EngineWindow>();
  EngineWindow& w = *owned;
  w.id = e.next_window_id++;
  w.slot = slot;
  w.object = &object;
  // The map holds the window as a plain pointer from here on; CloseEngineWindow wraps it in a
  // unique_ptr again and frees it.
  e.windows[w.id] = owned.release();
  BuildControls(w);
  // Events gathered while the object opened keep their order. Posters are numbered from 1, so slot
  // 2 posts as 3, and the last kEventSelected decides to_focus.
  for (const QueuedEvent& q : object.TakeQueuedEvents()) {
    EventRecord r;
    r.code = q.event;
    r.field = q.field;
    r.poster = slot + 1;
    if (q.event == kEventSelected) w.to_focus = q.field;
    Queue(w, r);
  }
  // The newest entry is the thread's current window, so w becomes current here; the owner lookup
  // above still saw the one before it.
  e.slots[slot].windows.push_back(&w);
  if (object.kind() == WindowObjectKind::kFrame) {
    e.frame = w.id;
  } else if (object.kind() == WindowObjectKind::kMdiChild) {
    w.parent = frame->id;
    frame->children.push_back(w.id);
    RefreshWindowList();
    // A new child opens active: its menus join the frame's, the others' leave (its
    // first activation comes before the platform knows the child's window).
    for (uint64_t id : frame->children)
      if (EngineWindow* other = FindWindow(id); other && other != &w) UnmergeMenus(*other);
    MergeMenus(w);
  }
  return true;
}

void CloseWindow(Window& window) {
  WindowObject& object = window.object();
  EngineWindow* w = WindowOf(object);
  if (!w) {
    object.Close();
    return;
  }
  if (w->slot != CurrentSlot()) {
    // Another thread's window is closed by that thread.
    InboxItem item;
    item.kind = InboxItem::Kind::kClose;
    // The id travels instead of the pointer, since the window may be freed before the item is
    // read.
    item.window = w->id;
    Deliver(w->slot, item);
    return;
  }
  CloseEngineWindow(w);
}

Window::Window(WindowObjectKind kind, std::string_view reference, std::string_view label,
               void* const* variables)
    : object_(kind, reference, label, variables) {}

// Closes directly instead of posting kClose, because object_ ends with this destructor and a later
// close would reach a dead object.
Window::~Window() {
  // Whichever thread lets the object go, the engine forgets the window first (its loop,
  // if one still runs, finds the window gone and ends).
  if (EngineWindow* w = WindowOf(object_)) CloseEngineWindow(w);
}

namespace engine {

// Takes ownership of w and frees it on return, so callers must not use the pointer afterwards. The
// window leaves the id map, the handle map and its thread's chain before its native side is torn
// down.
void CloseEngineWindow(EngineWindow* w) {
  Engine& e = State();
  std::unique_ptr<EngineWindow> owned(w);
  e.windows.erase(w->id);
  UnmapWindow(w->id);
  auto& chain = e.slots[w->slot].windows;
  chain.erase(std::remove(chain.begin(), chain.end(), w), chain.end());
  if (e.last_body_window == w->id) {
    e.last_body_window = 0;
    e.last_body_slot = -1;
  }
  // OpenWindow refuses a second frame while this id finds a window.
  if (e.frame == w->id) e.frame = 0;
  if (w->own_timer) gui::StopTimer(w->own_timer);
  UnmergeMenus(*w);
  w->controls.clear();
  if (w->object) w->object->Close();
  if (w->parent != 0) {
    if (EngineWindow* frame = FindWindow(w->parent)) {
      auto& kids = frame->children;
      kids.erase(std::remove(kids.begin(), kids.end(), w->id), kids.end());
      // The frame runs on another thread than its children, as OpenWindow enforces, so it is told
      // through its inbox, which also wakes it.
      InboxItem item;
      item.kind = InboxItem::Kind::kChildGone;
      item.window = frame->id;
      Deliver(frame->slot, item);
      RefreshWindowList();
    }
  }
}

}  // namespace engine
}  // namespace cantaro::window
