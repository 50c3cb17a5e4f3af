// The native style a window's frame attributes (window record +0x51) and caption give.
#pragma once

#include <cstdint>

namespace cantaro::window {

enum class WindowObjectKind : uint8_t { kWindow, kMdiChild, kFrame };

enum class Border : uint8_t {
  kSingle,       // 0x00: a single-line border
  kResizable,    // 0x20
  kDouble,       // 0x40: a dialog frame
  kModalDialog,  // 0x40 on an MDI child or a window without menu bar that has no system
                 // menu, minimize or maximize box
  kNone,         // 0x60
};

struct FrameStyle {
  bool caption = false;  // a non-empty title
  bool system_menu = false;
  bool minimize_box = false;
  bool maximize_box = false;
  Border border = Border::kSingle;
  bool maximized = false;
  bool minimized = false;
  bool modal = false;              // 0x0008: the whole program is modal while it is open
  bool dialog_background = false;  // 0x2000: button-face colour instead of window colour
  friend bool operator==(const FrameStyle&, const FrameStyle&) = default;
};

// 0x1000 system menu; 0x0800 maximize box and 0x4000/0x8000 maximized/minimized (0x8000
// ignored when 0x4000 is set); an icon gives the minimize box; both boxes add the system
// menu.
FrameStyle StyleFromFrame(uint32_t frame, bool has_title, bool has_icon, bool has_menu_bar,
                          WindowObjectKind kind);

}  // namespace cantaro::window
