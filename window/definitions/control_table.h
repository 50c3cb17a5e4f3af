// The control creation table: what each record type in a control position creates.
//
// Types not in the table (and records such as menus or bands met in a control chain)
// create nothing; the walk goes on with the next sibling. Types the definition format
// gives no window class of their own (images, lines, boxes, spin boxes, panels) are
// registered here under Orv names of ours so that every native control has a class.
#pragma once

#include <cstdint>

#include "platform/gui/gui.h"
#include "platform/gui/types.h"

namespace cantaro::window {

struct ControlKind {
  uint8_t type;
  const char* class_name;       // class of the native window
  const char* drop_class_name;  // lists with a drop count: the drop-down class
  platform::gui::WindowKind native;
  bool is_field;   // can own field-specific events (flag 0x80)
  bool container;  // its children are created inside it
};

// The entry for a record type, or nullptr when the type creates nothing.
const ControlKind* FindControlKind(uint8_t type);

}  // namespace cantaro::window
