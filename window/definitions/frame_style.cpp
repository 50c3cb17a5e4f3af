/*
 * Turns a window's frame bits, title, icon and menu bar into a FrameStyle; the two boxes are
 * settled first because the system menu and the border are derived from them.
 */
#include "window/definitions/frame_style.h"

#include "window/definitions/definition_format.h"

namespace cantaro::window {

FrameStyle StyleFromFrame(uint32_t frame, bool has_title, bool has_icon, bool has_menu_bar,
                          WindowObjectKind kind) {
  namespace f = format;
  FrameStyle s;
  s.caption = has_title;
  s.maximize_box = (frame & f::kFrameMaximizeBox) != 0;
  s.minimize_box = has_icon;
  s.system_menu = (frame & f::kFrameSystemMenu) != 0 || s.maximize_box || s.minimize_box;
  s.maximized = (frame & f::kFrameMaximized) != 0;
  s.minimized = !s.maximized && (frame & f::kFrameMinimized) != 0;
  s.modal = (frame & f::kFrameModal) != 0;
  s.dialog_background = (frame & f::kFrameDialogBackground) != 0;
  switch (frame & f::kFrameBorderMask) {
    case f::kFrameResizable: s.border = Border::kResizable; break;
    case f::kFrameNone: s.border = Border::kNone; break;
    case f::kFrameDouble: {
      // An icon has already set both minimize_box and system_menu here, so a double frame with an
      // icon stays kDouble even without a menu bar.
      bool plain = !s.system_menu && !s.minimize_box && !s.maximize_box;
      bool dialog_like = kind == WindowObjectKind::kMdiChild || !has_menu_bar;
      s.border = plain && dialog_like ? Border::kModalDialog : Border::kDouble;
      break;
    }
    // A border value without a case of its own falls back to the single line.
    default: s.border = Border::kSingle; break;
  }
  return s;
}

}  // namespace cantaro::window
