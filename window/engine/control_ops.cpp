/*
 * Carries out the application's control operations on the calling thread's current window. The
 * range operations first normalise their bounds, then visit each target window, and within it the
 * controls whose field numbers fall in the range. A request on the frame fans out to its MDI
 * children, except for setting a position or reading a choice, which concern the current window
 * alone. Creation builds a record, layout, native window and control object and leaves the window
 * owning them.
 */
#include "window/engine/control_ops.h"

#include <algorithm>
#include <functional>

#include "platform/gui/gui.h"
#include "values/varref.h"
#include "window/definitions/control_table.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/units.h"
#include "window/engine/engine.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace f = format;
namespace gui = platform::gui;

constexpr int kErrNotOpen = 536;
constexpr int kErrCreateModal = 541;

// The window an operation addresses, and with the frame its MDI children too.
bool ForTargets(const std::function<void(EngineWindow&)>& fn) {
  EngineWindow* w = CurrentWindow();
  if (!w) {
    Fatal(kErrNotOpen);
    return false;
  }
  fn(*w);
  // The ids are copied so that the walk stays valid if fn changes the child list, and an id that
  // no longer resolves to a window is skipped.
  if (w->id == State().frame)
    for (uint64_t id : std::vector<uint64_t>(w->children))
      if (EngineWindow* child = FindWindow(id)) fn(*child);
  return true;
}

void Range(int32_t& from, int32_t& to) {
  // The zero test must precede the swap: (5, 0) becomes (5, 5), where swapping first would give
  // (0, 5), and a `from` of 0 selects every control.
  if (to == 0) to = from;
  if (from > to) std::swap(from, to);
}

void ForRange(EngineWindow& w, int32_t from, int32_t to, const std::function<void(Control&)>& fn,
              const std::function<void(gui::WindowHandle)>& menu_fn = {}) {
  for (auto& c : w.controls)
    if (from == 0 || (c->field() >= from && c->field() <= to)) fn(*c);
  // Menus are found by probing each field number, so there must be a real lower bound; a `from` of
  // 0 reaches controls only.
  if (!menu_fn || !w.object || from == 0) return;
  // The cap bounds the work for a huge range: 1 to 1000000 probes only 1 to 65536.
  for (int32_t field = from; field <= to && field - from < 65536; ++field)
    if (gui::WindowHandle m = w.object->MenuOf(field); m != gui::kNoWindow) menu_fn(m);
}

// Check items of `menus` in the range show their variables: a non-zero value ticks them.
void DisplayCheckItems(EngineWindow& w, const std::vector<MenuLayout>& menus, int32_t from,
                       int32_t to) {
  for (const MenuLayout& m : menus) {
    // Recursing ahead of the tests lets nested items be shown even when their parent is no check
    // item or lies outside the range.
    DisplayCheckItems(w, m.items, from, to);
    if (!m.check || !m.variable || !m.record->use) continue;
    if (from != 0 && (m.field < from || m.field > to)) continue;
    const auto value = values::MakeReference(m.variable, m.record->use->type, m.record->use->size);
    if (!value) continue;
    if (gui::WindowHandle h = w.object->MenuOf(m.field); h != gui::kNoWindow)
      gui::SetValue(h, value->GetInteger() != 0 ? 1 : 0);
  }
}

}  // namespace

void Display(int32_t from, int32_t to) {
  Range(from, to);
  ForTargets([&](EngineWindow& w) {
    ForRange(w, from, to, [](Control& c) { c.Display(); });
    // Check items are walked through the layout, not through ForRange, so a `from` of 0 covers
    // them too.
    if (w.object && w.object->is_open()) DisplayCheckItems(w, w.object->layout().menus, from, to);
  });
}

void Update(int32_t from, int32_t to) {
  Range(from, to);
  // Each control's result is dropped, so one outcome does not stop the rest of the range.
  ForTargets([&](EngineWindow& w) { ForRange(w, from, to, [](Control& c) { (void)c.Update(); }); });
}

void Enable(int32_t from, int32_t to) {
  Range(from, to);
  ForTargets([&](EngineWindow& w) {
    ForRange(
        w, from, to, [](Control& c) { c.Enable(true); },
        [](gui::WindowHandle m) { gui::Enable(m, true); });
  });
}

void Disable(int32_t from, int32_t to) {
  Range(from, to);
  ForTargets([&](EngineWindow& w) {
    ForRange(
        w, from, to, [](Control& c) { c.Enable(false); },
        [](gui::WindowHandle m) { gui::Enable(m, false); });
  });
}

void Unhide(int32_t from, int32_t to) {
  Range(from, to);
  ForTargets(
      [&](EngineWindow& w) { ForRange(w, from, to, [](Control& c) { c.SetHidden(false); }); });
}

void Hide(int32_t from, int32_t to) {
  Range(from, to);
  ForTargets(
      [&](EngineWindow& w) { ForRange(w, from, to, [](Control& c) { c.SetHidden(true); }); });
}

void SetPosition(int32_t control, int32_t x, int32_t y, int32_t width, int32_t height) {
  EngineWindow* w = CurrentWindow();
  if (!w) {
    Fatal(kErrNotOpen);
    return;
  }
  Control* c = FindControlOf(*w, control);
  if (!c || c->native() == gui::kNoWindow || !w->object) return;
  UnitScale scale(w->object->layout().unit, w->object->layout().metrics);
  // Positions are given in the window's client coordinates; containers offset them.
  int off_x = 0, off_y = 0;
  // Sums the offsets of all enclosing containers up to a negative index. With containers at x 20
  // and 10, a scaled x of 100 is placed at 70.
  for (int p = c->parent_index(); p >= 0; p = w->controls[static_cast<size_t>(p)]->parent_index()) {
    gui::Rect r = gui::GetRect(w->controls[static_cast<size_t>(p)]->native());
    off_x += r.x;
    off_y += r.y;
  }
  // Starting from the present rectangle keeps every part passed as kNotGiven.
  gui::Rect rect = gui::GetRect(c->native());
  if (x != f::kNotGiven) rect.x = scale.X(x) - off_x;
  if (y != f::kNotGiven) rect.y = scale.Y(y) - off_y;
  // Sizes are scaled but not shifted, since container offsets affect only the origin.
  if (width != f::kNotGiven) rect.width = scale.X(width);
  if (height != f::kNotGiven) rect.height = scale.Y(height);
  c->Place(rect);
}

int Choice(int32_t control) {
  EngineWindow* w = CurrentWindow();
  if (!w) {
    Fatal(kErrNotOpen);
    return 0;
  }
  // Without a current event the lookup is for field 0, and the answer is 0 if no control matches.
  if (control == 0) control = w->has_current ? w->current.field : 0;
  Control* c = FindControlOf(*w, control);
  return c ? c->Choice() : 0;
}

namespace {

bool CreateIn(EngineWindow& w, int32_t control, const ControlKind* kind, int type, int32_t parent) {
  // A field number already present in the window is refused, so lookups by field stay unambiguous.
  if (!w.object || FindControlOf(w, control)) return false;
  // Record and layout are heap objects, so the layout's raw pointer to the record survives moving
  // both owners into the window below.
  auto record = std::make_unique<Record>();
  record->type = static_cast<uint8_t>(type);
  record->field = control;
  record->attributes = 0x400;  // created hidden: UNHIDE shows it
  auto layout = std::make_unique<ControlLayout>();
  layout->record = record.get();
  layout->kind = kind;
  layout->field = control;
  layout->class_name = kind->class_name;
  layout->font = w.object->layout().font;
  gui::WindowHandle parent_window = w.object->client();
  // The container is stored as its position in w.controls: a parent found third gives 2. If none
  // matches, the native parent remains the client area.
  for (size_t i = 0; i < w.controls.size(); ++i)
    if (parent != 0 && w.controls[i]->field() == parent) {
      layout->parent = static_cast<int>(i);
      parent_window = w.controls[i]->native();
    }
  gui::WindowSpec spec;
  spec.kind = kind->native;
  spec.class_name = kind->class_name;
  spec.parent = parent_window;
  spec.rect = {0, 0, 1, 1};
  spec.style = 0;
  gui::WindowHandle native = gui::CreateNativeWindow(spec);
  int char_width = std::max(1, w.object->layout().metrics.char_width);
  std::unique_ptr<Control> object = MakeControl(*layout, native, char_width);
  // Registers the handle so that native input on the new control reaches this window's thread.
  MapHandle(object->native(), w.slot, w.id);
  // Appending leaves the positions held as parent indexes unchanged.
  w.controls.push_back(std::move(object));
  w.created_records.push_back(std::move(record));
  w.created_layouts.push_back(std::move(layout));
  return true;
}

}  // namespace

bool Create(int32_t control, int type, int32_t parent) {
  // Tested before the window lookup, so a modal system raises 541 even on a thread with no window.
  if (SystemModal()) {
    Fatal(kErrCreateModal);
    return false;
  }
  EngineWindow* w = CurrentWindow();
  if (!w) {
    Fatal(kErrNotOpen);
    return false;
  }
  const ControlKind* kind = FindControlKind(static_cast<uint8_t>(type));
  if (!kind) return false;  // menus and items are not created at run time by this engine
  bool created = CreateIn(*w, control, kind, type, parent);
  // On the frame: repeated in the children when the frame has a tool bar to copy.
  if (created && w->id == State().frame && w->object->layout().has_toolbar)
    for (uint64_t id : std::vector<uint64_t>(w->children))
      if (EngineWindow* child = FindWindow(id)) (void)CreateIn(*child, control, kind, type, parent);
  // Reports the current window's outcome only; a child that already has this field number is
  // passed over.
  return created;
}

void Destroy(int32_t control) {
  ForTargets([&](EngineWindow& w) {
    // The control is detached without erasing its list entry here, as erasing would shift the
    // positions other controls use to name their parents.
    if (Control* c = FindControlOf(w, control)) c->Detach();
  });
}

}  // namespace cantaro::window
