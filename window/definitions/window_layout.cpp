/*
 * Turns a decoded window record into a WindowLayout in one pass. BuildLayoutWithMetrics stores the
 * record in the output and converts the window's own values, then Builder walks the menu bar, the
 * tool bar and the controls. The walk shares one variable cursor and one engine-number counter, so
 * its order decides what each record receives. The frame style comes last because it depends on
 * whether a menu bar was found. When the walk fails, the output is left partly filled.
 */
#include "window/definitions/window_layout.h"

#include <algorithm>
#include <limits>

namespace cantaro::window {
namespace {

namespace f = format;

class Builder {
 public:
  // The output's window, unit and metrics must be set before this runs, since the scale is
  // computed from them at once.
  Builder(std::span<void* const> variables, WindowLayout& out)
      : variables_(variables), out_(out), scale_(out.unit, out.metrics) {}

  LayoutStatus Run() {
    const Record& w = out_.window;
    for (const Record& bar : w.menubar) {
      out_.has_menu_bar = true;
      for (const Record& menu : bar.children)
        if (!Menu(menu, out_.menus)) return {error_};
    }
    for (const Record& bar : w.toolbar) {
      out_.has_toolbar = true;
      out_.toolbar_width = scale_.X(bar.rect.width);
      out_.toolbar_height = scale_.Y(bar.rect.height);
      for (const Record& c : bar.children)
        if (!Control(c, -1, true)) return {error_};
    }
    for (const Record& c : w.children)
      if (!Control(c, -1, false)) return {error_};
    // The bounds start inverted (maximum and minimum of int32_t), so they are still crossed when
    // no control carried a given number.
    if (lowest_ > highest_) lowest_ = highest_ = 0;
    out_.first_field = lowest_;
    out_.last_field = highest_;
    out_.variables_used = next_variable_;
    return {};
  }

 private:
  // The next variable of the list for a use descriptor; false (error 501) when the list
  // is exhausted or the descriptor is of the refused type.
  bool TakeVariable(const UseDescriptor& use, void*& out) {
    if (use.type == f::kUseRefused || next_variable_ >= variables_.size()) {
      error_ = 501;
      return false;
    }
    out = variables_[next_variable_++];
    return true;
  }

  // From a counter of 16384, a 0 receives 16384; a given 20000 then moves the counter to 20001,
  // which the next 0 receives. A given 5 leaves the counter alone.
  int32_t Number(int32_t given, bool& engine) {
    engine = given == 0;
    if (engine) return out_.next_engine_number++;
    if (given >= out_.next_engine_number) out_.next_engine_number = given + 1;
    return given;
  }

  bool Menu(const Record& r, std::vector<MenuLayout>& into) {
    if (r.type != f::kMenu && r.type != f::kItem) return true;  // nothing else belongs here
    MenuLayout m;
    m.record = &r;
    m.field = Number(r.field, m.engine_number);
    m.command = kCommandBase + m.field;
    if (r.type == f::kItem) {
      // An item without any text is a separator even when the bit is clear, and it still uses up a
      // number.
      m.separator = (r.attributes & f::kItemSeparator) != 0 || !r.text;
      m.disabled = (r.attributes & f::kItemDisabled) != 0;
      m.right = (r.attributes & f::kItemRight) != 0;
      m.check = (r.attributes & f::kItemCheck) != 0;
      // A use descriptor on an item that is not a check item takes no variable, so it does not
      // shift the variables of later records.
      if (m.check && r.use && !TakeVariable(*r.use, m.variable)) return false;
    } else {
      for (const Record& item : r.children)
        if (!Menu(item, m.items)) return false;
    }
    into.push_back(std::move(m));
    return true;
  }

  // A missing size scales to 0, so the flags are what tells it from a given 0. A missing x or y
  // simply becomes 0.
  PixelRect Convert(const Rect& rect) const {
    PixelRect p;
    p.x = scale_.X(rect.x);
    p.y = scale_.Y(rect.y);
    p.width_given = rect.width != f::kNotGiven;
    p.height_given = rect.height != f::kNotGiven;
    p.width = scale_.X(rect.width);
    p.height = scale_.Y(rect.height);
    return p;
  }

  bool Control(const Record& r, int parent, bool on_toolbar) {
    const ControlKind* kind = FindControlKind(r.type);
    // Returning before Number and TakeVariable means such a record uses up no number and no
    // variable; its children are skipped too.
    if (kind == nullptr) return true;  // an unknown type creates nothing
    ControlLayout c;
    c.record = &r;
    c.kind = kind;
    c.parent = parent;
    c.on_toolbar = on_toolbar;
    c.class_name = r.type == f::kList && r.drop != 0 ? kind->drop_class_name : kind->class_name;
    c.field = Number(r.field, c.engine_number);
    if (!c.engine_number) {
      lowest_ = std::min(lowest_, c.field);
      highest_ = std::max(highest_, c.field);
    }
    if (r.type == f::kTab && parent >= 0) {
      c.rect = out_.controls[parent].rect;  // a tab is a page of its sheet
    } else {
      c.rect = Convert(r.rect);
    }
    c.font = ResolveFont(r.font, out_.font);
    if (r.type == f::kButton) c.command = kCommandBase + c.field;
    if (r.use && !TakeVariable(*r.use, c.variable)) return false;
    if (r.source && !TakeVariable(*r.source, c.source)) return false;
    // Children name their parent by index because the pushes made in the recursion may reallocate
    // the vector. The parent is appended first, so a tab can read its sheet's converted rectangle.
    int index = static_cast<int>(out_.controls.size());
    out_.controls.push_back(std::move(c));
    if (kind->container)
      for (const Record& child : r.children)
        if (!Control(child, index, on_toolbar)) return false;
    return true;
  }

  std::span<void* const> variables_;
  WindowLayout& out_;
  UnitScale scale_;
  size_t next_variable_ = 0;
  int32_t lowest_ = std::numeric_limits<int32_t>::max();
  int32_t highest_ = std::numeric_limits<int32_t>::min();
  int error_ = 0;
};

}  // namespace

LayoutStatus BuildLayoutWithMetrics(Record window, WindowObjectKind kind,
                                    std::span<void* const> variables, const UnitMetrics& metrics,
                                    WindowLayout& out) {
  out = WindowLayout{};
  // The layouts of controls and menus point into this record, so it must be in its final place
  // before the walk. A copied WindowLayout would still point at the original's records.
  out.window = std::move(window);
  out.kind = kind;
  out.font = ResolveFont(out.window.font, std::nullopt);
  out.unit = UnitFromAttributes(out.window.attributes);
  out.metrics = metrics;
  // Keeps unit 0x300 meaning pixels for a window, whatever the caller's metrics say.
  out.metrics.report = false;
  out.centre = (out.window.attributes & f::kWinCentre) != 0;

  const UnitScale scale(out.unit, out.metrics);
  const Rect& r = out.window.rect;
  // The flags are taken from the raw record, because after scaling a missing value is just 0.
  out.placement.x_given = r.x != f::kNotGiven;
  out.placement.y_given = r.y != f::kNotGiven;
  out.placement.width_given = r.width != f::kNotGiven;
  out.placement.height_given = r.height != f::kNotGiven;
  out.placement.x = scale.X(r.x);
  out.placement.y = scale.Y(r.y);
  out.placement.width = scale.X(r.width);
  out.placement.height = scale.Y(r.height);

  for (int32_t zone : out.window.chain) out.status_zones.push_back(zone < 0 ? -1 : scale.X(zone));
  // The record counts in steps of 10 ms: 150 gives 1500. Zero or a negative value means no timer.
  out.timer_ms = out.window.timer > 0 ? out.window.timer * 10 : 0;

  Builder builder(variables, out);
  LayoutStatus status = builder.Run();
  if (!status.ok()) return status;
  out.style = StyleFromFrame(out.window.frame, out.window.text && !out.window.text->empty(),
                             out.window.image.has_value(), out.has_menu_bar, kind);
  return {};
}

// If two controls share a number, the first in creation order is found. The pointer leads into
// layout.controls and is valid only while that vector is not changed.
const ControlLayout* FindControl(const WindowLayout& layout, int32_t field) {
  for (const ControlLayout& c : layout.controls)
    if (c.field == field) return &c;
  return nullptr;
}

}  // namespace cantaro::window
