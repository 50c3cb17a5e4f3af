// The layout of a window opened from its definition, before any native window exists:
// field numbers, engine numbers, bound variables, pixel rectangles, fonts, frame style,
// menus, tool bar, status bar and timer. Plain data; the native windows are built from it
// (window/engine/window_object.h).
//
// Creation order, which fixes engine numbers and the order in which use descriptors take
// the variables of the variable list: the menu bar (menus and their items), the tool bar's
// controls, then the window's controls; depth first, a container before its children (a
// sheet, its tabs, each tab's controls; an option box and its radio buttons; a group and
// its children). A list with both a use descriptor and a source takes two variables, the
// use descriptor's first.
//
// Numbering. A record's field number is used as given. A record that carries 0 receives
// an engine number: the counter starts at 16384 and gives each unnumbered control, menu
// and item the next value; a given number at or above the counter moves the counter to
// that number plus one. The first-field and last-field bounds are the lowest and highest
// given numbers of the tool bar's and the window's controls (menus and items are not
// fields, and engine numbers do not count); with none both are 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "window/definitions/control_table.h"
#include "window/definitions/definition.h"
#include "window/definitions/font_resolve.h"
#include "window/definitions/frame_style.h"
#include "window/definitions/placement.h"
#include "window/definitions/units.h"

namespace cantaro::window {

inline constexpr int32_t kFirstEngineNumber = 16384;
inline constexpr int kCommandBase = 16384;  // native command = 16384 + field number

// A rectangle in pixels; width or height not given are chosen by the control itself.
struct PixelRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool width_given = false, height_given = false;
};

struct ControlLayout {
  const Record* record = nullptr;  // into WindowLayout::window
  const ControlKind* kind = nullptr;
  int32_t field = 0;  // given or engine number
  bool engine_number = false;
  std::string class_name;    // "OrvButton", "OrvDrop" for drop-down lists ...
  int parent = -1;           // index of the containing control, -1 = the window
  bool on_toolbar = false;   // rectangle relative to the tool bar, not the window
  PixelRect rect;            // relative to the window's client area (or tool bar)
  ResolvedFont font;         // the control's own font inherited from the window's
  void* variable = nullptr;  // the use descriptor's variable
  void* source = nullptr;    // a list's source variable
  int command = 0;           // buttons: the native command they report
};

struct MenuLayout {
  const Record* record = nullptr;
  int32_t field = 0;
  bool engine_number = false;
  int command = 0;  // items: 16384 + field number
  bool separator = false;
  bool disabled = false;
  bool right = false;
  bool check = false;
  void* variable = nullptr;       // check items
  std::vector<MenuLayout> items;  // menus
};

struct WindowLayout {
  Record window;  // the decoded window record (owns the control records)
  WindowObjectKind kind = WindowObjectKind::kWindow;
  ResolvedFont font;
  Unit unit = Unit::kDialog;
  UnitMetrics metrics;
  Placement placement;  // before default placement (PlaceWindow)
  bool centre = false;
  FrameStyle style;
  std::vector<MenuLayout> menus;
  bool has_menu_bar = false;
  bool has_toolbar = false;
  int32_t toolbar_width = 0, toolbar_height = 0;  // pixels
  std::vector<int32_t> status_zones;              // pixels, -1 = the remaining width
  int timer_ms = 0;                               // 0 = no timer
  std::vector<ControlLayout> controls;            // creation order
  int32_t first_field = 0, last_field = 0;
  int32_t next_engine_number = kFirstEngineNumber;
  size_t variables_used = 0;
};

// Why a layout could not be built: 0 = built, else the run-time error to post (501: the
// variable list ran out, or a use descriptor of type 0x18).
struct [[nodiscard]] LayoutStatus {
  int error = 0;
  bool ok() const { return error == 0; }
};

// Builds the layout of `window` (a decoded window record). `measure` gives the unit
// metrics for the window's resolved font (character size, device pixels per inch).
// `variables` is the window object's variable list (without its terminating null).
template <typename Measure>
LayoutStatus BuildLayout(Record window, WindowObjectKind kind, std::span<void* const> variables,
                         Measure&& measure, WindowLayout& out);

// The non-template core: `metrics` already measured for ResolveFont(window.font, {}).
LayoutStatus BuildLayoutWithMetrics(Record window, WindowObjectKind kind,
                                    std::span<void* const> variables, const UnitMetrics& metrics,
                                    WindowLayout& out);

template <typename Measure>
LayoutStatus BuildLayout(Record window, WindowObjectKind kind, std::span<void* const> variables,
                         Measure&& measure, WindowLayout& out) {
  UnitMetrics metrics = measure(ResolveFont(window.font, std::nullopt));
  return BuildLayoutWithMetrics(std::move(window), kind, variables, metrics, out);
}

// The control with field number `field`, or nullptr.
const ControlLayout* FindControl(const WindowLayout& layout, int32_t field);

}  // namespace cantaro::window
