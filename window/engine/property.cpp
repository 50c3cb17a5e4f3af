/*
 * Reads and writes the run-time properties of open windows, their controls and their menus, with
 * values passed as strings. The public functions lead to Get or Set, which find the window, check
 * that it is open and belongs to the calling thread, fold array elements into plain numbers and
 * then branch on the field: 0 is the window itself, another number one of its controls or, when
 * writing, a menu. Positions and sizes are converted between pixels and the window's own units on
 * the way. Window properties without special handling are kept as text in the window's `stored`
 * map; a control's go to the control object.
 */
#include "window/engine/property.h"

#include <algorithm>
#include <cstdlib>

#include "platform/debug_assert.h"
#include "platform/gui/gui.h"
#include "values/string_stack.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/image_lookup.h"
#include "window/definitions/property_numbers.h"
#include "window/definitions/units.h"
#include "window/engine/engine.h"
#include "window/engine/engine_input.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace f = format;
namespace gui = platform::gui;

constexpr int kErrNotOpen = 536;
constexpr int kErrOtherThread = 542;

// The copy supplies the terminating zero that atoi needs and a string_view may lack. Text that
// does not start with a number gives 0, so it switches flags off.
int ToInt(std::string_view v) { return std::atoi(std::string(v).c_str()); }

// Folds an array element into its number (0x7000..0x7CFF: number + index - 1).
void Normalise(int& property, int& index) {
  // Property 0x7000 with index 3 becomes 0x7002 with index 0. Numbers outside the range keep their
  // index, as does a call with index 0, so this must run before the property is looked up.
  if (property >= prop::kArrayBase && property < prop::kIndexedBase && index > 0) {
    property += index - 1;
    index = 0;
  }
}

UnitScale ScaleOf(const EngineWindow& w) {
  return UnitScale(w.object->layout().unit, w.object->layout().metrics);
}

// Window-relative rectangle of a control (containers offset their children).
gui::Rect ControlRect(EngineWindow& w, Control& c) {
  gui::Rect r = gui::GetRect(c.native());
  // Each native rectangle is relative to its parent, so the ancestors' origins are added up until
  // a negative parent index: a control at (5, 5) in a container at (10, 20) gives (15, 25).
  for (int p = c.parent_index(); p >= 0; p = w.controls[static_cast<size_t>(p)]->parent_index()) {
    gui::Rect pr = gui::GetRect(w.controls[static_cast<size_t>(p)]->native());
    r.x += pr.x;
    r.y += pr.y;
  }
  return r;
}

// Gives no value for a property that is not a position or size, which lets ControlGet try it on
// every property and go on when nothing comes back.
std::optional<std::string> Geometry(EngineWindow& w, const gui::Rect& r, int property) {
  UnitScale s = ScaleOf(w);
  switch (property) {
    case prop::kXPos: return std::to_string(s.FromX(r.x));
    case prop::kYPos: return std::to_string(s.FromY(r.y));
    case prop::kWidth: return std::to_string(s.FromX(r.width));
    case prop::kHeight: return std::to_string(s.FromY(r.height));
    default: return std::nullopt;
  }
}

// Changes one member of `r` and leaves the others in pixels as they were, so the caller must fill
// in the current rectangle first. False means the property is no geometry and `r` is untouched.
bool SetGeometry(EngineWindow& w, gui::Rect& r, int property, int value) {
  UnitScale s = ScaleOf(w);
  switch (property) {
    case prop::kXPos: r.x = s.X(value); return true;
    case prop::kYPos: r.y = s.Y(value); return true;
    case prop::kWidth: r.width = s.X(value); return true;
    case prop::kHeight: r.height = s.Y(value); return true;
    default: return false;
  }
}

// The keys a window alerts are taken away from the controls' own handling.
void InterceptAlertKeys(EngineWindow& w) {
  for (auto& c : w.controls) {
    if (c->native() == gui::kNoWindow) continue;
    std::vector<int> keys;
    for (int k : w.alert_keys)
      if (k) keys.push_back(k & 0xFF);
    for (int k : c->alert_keys())
      if (k) keys.push_back(k & 0xFF);
    gui::SetInterceptedKeys(c->native(), keys);
  }
}

std::string WindowGet(EngineWindow& w, int property, int index) {
  WindowObject& o = *w.object;
  const WindowLayout& l = o.layout();
  switch (property) {
    case prop::kText: return gui::GetText(o.native()).substr(0, 256);
    case prop::kXPos:
    case prop::kYPos:
    case prop::kWidth:
    case prop::kHeight: {
      gui::Rect r = gui::GetRect(o.native());
      gui::Size client = gui::GetClientSize(o.native());
      // Width and height are those of the client area, while the position stays that of the
      // window; WindowSet starts from the same mix.
      r.width = client.width;
      r.height = client.height;
      return Geometry(w, r, property).value_or("");
    }
    case prop::kTimer:
      // A negative value means that no timer was set at run time, and the layout's value answers
      // instead.
      return std::to_string(w.timer_hundredths >= 0 ? w.timer_hundredths : l.window.timer);
    case prop::kAcceptAll: return w.accept_all ? "1" : "0";
    case prop::kHelpId:
      // A help id set at run time wins over the one in the layout; WindowSet stores it through its
      // default case.
      if (auto it = w.stored.find(property); it != w.stored.end()) return it->second;
      return l.window.help.value_or("");
    case prop::kHScroll: return (l.window.attributes & f::kWinHScroll) ? "1" : "0";
    case prop::kVScroll: return (l.window.attributes & f::kWinVScroll) ? "1" : "0";
    case prop::kVScrollPos:
      return std::to_string(gui::GetScrollInfo(o.native(), gui::ScrollBarId::kVertical).position);
    case prop::kMinWidth: return std::to_string(ScaleOf(w).FromX(w.min_size.width));
    case prop::kMinHeight: return std::to_string(ScaleOf(w).FromY(w.min_size.height));
    case prop::kMaxWidth: return std::to_string(ScaleOf(w).FromX(w.max_size.width));
    case prop::kMaxHeight: return std::to_string(ScaleOf(w).FromY(w.max_size.height));
    case prop::kStatusText:
      if (auto it = w.status_texts.find(index); it != w.status_texts.end()) return it->second;
      return {};
    case prop::kAlertKey:
      if (index >= 1 && static_cast<size_t>(index) <= w.alert_keys.size())
        return std::to_string(w.alert_keys[static_cast<size_t>(index) - 1]);
      return "0";
    default:
      if (auto it = w.stored.find(property); it != w.stored.end()) return it->second;
      return {};
  }
}

void WindowSet(EngineWindow& w, int property, int index, std::string_view value) {
  WindowObject& o = *w.object;
  int v = ToInt(value);
  switch (property) {
    case prop::kText: gui::SetText(o.native(), std::string(value)); return;
    case prop::kXPos:
    case prop::kYPos:
    case prop::kWidth:
    case prop::kHeight: {
      gui::Rect r = gui::GetRect(o.native());
      gui::Size client = gui::GetClientSize(o.native());
      r.width = client.width;
      r.height = client.height;
      if (SetGeometry(w, r, property, v)) gui::SetRect(o.native(), r);
      return;
    }
    case prop::kTimer:
      // Ten milliseconds per unit; 0 stops the timer.
      if (o.timer_id() != 0) gui::StopTimer(o.timer_id());
      // Both the window object's timer and one started by an earlier write are stopped before the
      // new one starts, so that they do not tick side by side.
      if (w.own_timer != 0) gui::StopTimer(w.own_timer);
      // A value of 250 starts a timer of 2500 milliseconds; 0 or less starts none and clears the
      // id.
      w.own_timer = v > 0 ? gui::StartTimer(o.native(), v * 10) : 0;
      // Clamped to 0, since a negative value would make WindowGet fall back to the layout's timer.
      w.timer_hundredths = std::max(0, v);
      return;
    case prop::kAcceptAll:
      w.accept_all = v != 0;
      w.accept_cursor_set = false;
      return;
    case prop::kHScroll:
      gui::ShowScrollBar(o.native(), gui::ScrollBarId::kHorizontal, v != 0);
      return;
    case prop::kVScroll:
      gui::ShowScrollBar(o.native(), gui::ScrollBarId::kVertical, v != 0);
      return;
    // The four size limits leave the switch by break and so reach SetSizeLimits below, which
    // passes on both sizes together; the other cases return.
    case prop::kMinWidth: w.min_size.width = ScaleOf(w).X(v); break;
    case prop::kMinHeight: w.min_size.height = ScaleOf(w).Y(v); break;
    case prop::kMaxWidth: w.max_size.width = ScaleOf(w).X(v); break;
    case prop::kMaxHeight: w.max_size.height = ScaleOf(w).Y(v); break;
    case prop::kStatusText:
      if (index >= 1) {
        // Kept under the index that counts from 1, for WindowGet to read back; the platform's
        // status fields count from 0.
        w.status_texts[index] = std::string(value);
        gui::SetStatusText(o.native(), index - 1, std::string(value));
      }
      return;
    case prop::kAlertKey:
      if (index >= 1 && index <= 255) {
        // The list grows as needed and fills gaps with 0: writing index 4 of an empty list gives
        // three zeros and then the key.
        if (w.alert_keys.size() < static_cast<size_t>(index))
          w.alert_keys.resize(static_cast<size_t>(index), 0);
        w.alert_keys[static_cast<size_t>(index) - 1] = v;
        InterceptAlertKeys(w);
      }
      return;
    case prop::kIcon: {
      ImageName name;
      name.file.assign(value);
      if (auto icon = LoadNamedPicture(name)) gui::SetIcon(o.native(), *icon);
      // Stored even when no picture could be loaded, so reading the property returns the name last
      // written.
      w.stored[property] = std::string(value);
      return;
    }
    default: w.stored[property] = std::string(value); return;
  }
  gui::SetSizeLimits(o.native(), w.min_size, w.max_size);
}

std::string ControlGet(EngineWindow& w, Control& c, int property, int index) {
  if (c.type() == f::kImage && (property == prop::kMaxWidth || property == prop::kMaxHeight)) {
    // The loaded picture's natural size in the window's units; empty without a picture.
    std::optional<gui::Size> size = c.PictureSize();
    if (!size) return {};
    return std::to_string(property == prop::kMaxWidth ? ScaleOf(w).FromX(size->width)
                                                      : ScaleOf(w).FromY(size->height));
  }
  // Position and size come from the native window, relative to the engine window and not to a
  // container. A control without a native window answers through its own GetProperty below.
  if (c.native() != gui::kNoWindow)
    if (auto g = Geometry(w, ControlRect(w, c), property)) return *g;
  if (property == prop::kAlertKey) {
    auto& keys = c.alert_keys();
    return index >= 1 && static_cast<size_t>(index) <= keys.size()
               ? std::to_string(keys[static_cast<size_t>(index) - 1])
               : "0";
  }
  return c.GetProperty(property, index).value_or("");
}

void ControlSet(EngineWindow& w, Control& c, int property, int index, std::string_view value) {
  int v = ToInt(value);
  if (c.type() == f::kImage && (property == prop::kMaxWidth || property == prop::kMaxHeight)) {
    // For an image these two properties resize what is shown, one dimension at a time with the
    // other kept, whereas reading them gives the size of the loaded picture.
    gui::Size shown = c.ShownSize();
    if (property == prop::kMaxWidth) shown.width = ScaleOf(w).X(v);
    else shown.height = ScaleOf(w).Y(v);
    c.SetShownSize(shown.width, shown.height);
    return;
  }
  if (c.native() != gui::kNoWindow && (property == prop::kXPos || property == prop::kYPos ||
                                       property == prop::kWidth || property == prop::kHeight)) {
    gui::Rect window_rect = ControlRect(w, c);
    gui::Rect native = gui::GetRect(c.native());
    // The offset is the sum of the containers' origins. The value is set in window coordinates and
    // the offset taken off again for Place: with a container at x 10, a new position of 40 pixels
    // places the control at 30 inside it.
    int off_x = window_rect.x - native.x, off_y = window_rect.y - native.y;
    if (SetGeometry(w, window_rect, property, v)) {
      window_rect.x -= off_x;
      window_rect.y -= off_y;
      c.Place(window_rect);
    }
    return;
  }
  if (property == prop::kAlertKey) {
    if (index >= 1 && index <= 255) {
      auto& keys = c.alert_keys();
      if (keys.size() < static_cast<size_t>(index)) keys.resize(static_cast<size_t>(index), 0);
      keys[static_cast<size_t>(index) - 1] = v;
      InterceptAlertKeys(w);
    }
    return;
  }
  (void)c.SetProperty(property, index, std::string(value));
}

// A null object stands for the calling thread's current window. The open check comes first because
// the thread check reads the window's slot; after either error the null result makes Get return an
// empty string and Set do nothing.
EngineWindow* Target(WindowObject* object) {
  EngineWindow* w = object ? WindowOf(*object) : CurrentWindow();
  if (!w || !w->object || !w->object->is_open()) {
    Fatal(kErrNotOpen);
    return nullptr;
  }
  if (w->slot != CurrentSlot()) {
    Fatal(kErrOtherThread);
    return nullptr;
  }
  return w;
}

std::string Get(WindowObject* object, int32_t field, int property, int index) {
  EngineWindow* w = Target(object);
  if (!w) return {};
  Normalise(property, index);
  if (field == 0) return WindowGet(*w, property, index);
  // A field number that matches no control reads as an empty string and raises no error.
  Control* c = FindControlOf(*w, field);
  return c ? ControlGet(*w, *c, property, index) : std::string();
}

void Set(WindowObject* object, int32_t field, int property, std::string_view value, int index) {
  EngineWindow* w = Target(object);
  if (!w) return;
  Normalise(property, index);
  auto apply = [&](EngineWindow& target) {
    if (field == 0) {
      WindowSet(target, property, index, value);
    } else if (Control* c = FindControlOf(target, field)) {
      // Controls are looked up before menus. A menu takes just its text and its disabled state,
      // and a number that matches neither is ignored.
      ControlSet(target, *c, property, index, value);
    } else if (gui::WindowHandle m = target.object->MenuOf(field); m != gui::kNoWindow) {
      if (property == prop::kText) gui::SetText(m, std::string(value));
      if (property == prop::kDisable) gui::Enable(m, ToInt(value) == 0);
    }
  };
  apply(*w);
  // Properties set on the frame's controls and menus are repeated on its MDI children.
  if (w->id == State().frame && field != 0)
    for (uint64_t id : std::vector<uint64_t>(w->children))
      if (EngineWindow* child = FindWindow(id); child && child->object) apply(*child);
}

}  // namespace

std::string GetProperty(int32_t field, int property, int index) {
  return Get(nullptr, field, property, index);
}

void SetProperty(int32_t field, int property, std::string_view value, int index) {
  Set(nullptr, field, property, value, index);
}

std::string GetProperty(Window& window, int32_t field, int property, int index) {
  CANTARO_ASSERT(window.is_open());
  return Get(&window.object(), field, property, index);
}

void SetProperty(Window& window, int32_t field, int property, std::string_view value, int index) {
  CANTARO_ASSERT(window.is_open());
  Set(&window.object(), field, property, value, index);
}

void PushProperty(int32_t field, int property, int index) {
  values::PushCopy(GetProperty(field, property, index));
}

void PopProperty(int32_t field, int property, int index) {
  // The value is taken off the string stack before the window is checked, so it is consumed even
  // when the property cannot be set.
  std::string value = values::PopString();
  SetProperty(field, property, value, index);
}

}  // namespace cantaro::window
