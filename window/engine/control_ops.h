// Operations application code applies to the controls of the calling thread's current
// window. Field ranges are inclusive; a `to` of 0 means the single control `from`; a
// reversed range is swapped. An operation on the application frame is applied to the
// frame and repeated on every open MDI child (they carry merged copies of the frame's
// menus and tool bar under the same field numbers). With no window on the thread the
// operations raise 536 "Window is not open".
#pragma once

#include <cstdint>

namespace cantaro::window {

// DISPLAY(from, to): shows each control's variable; from = 0 redisplays every control.
void Display(int32_t from = 0, int32_t to = 0);
// UPDATE(from, to): stores each control's shown value into its variable (from = 0: all).
void Update(int32_t from = 0, int32_t to = 0);
// ENABLE / DISABLE, UNHIDE / HIDE (controls, menus and menu items).
void Enable(int32_t from, int32_t to = 0);
void Disable(int32_t from, int32_t to = 0);
void Unhide(int32_t from, int32_t to = 0);
void Hide(int32_t from, int32_t to = 0);
// SETPOSITION(control, x, y, width, height) in the window's units; format::kNotGiven
// keeps a part as it is.
void SetPosition(int32_t control, int32_t x, int32_t y, int32_t width, int32_t height);
// CHOICE(control): the selected row of a list (1-based) or tab of a sheet; 0 when none.
// CHOICE() without a control: of the current event's control.
int Choice(int32_t control = 0);

// CREATE(control, type, parent): creates a control at run time with a record type code
// (window/definitions/definition_format.h), hidden until UNHIDE, in the window or in the container
// `parent`. 541 "Unable to create control (system is MODAL)" while modal. On the frame it
// is repeated in every open MDI child when the frame has a menu bar (menus, items) or a
// tool bar (other types). False when the type creates nothing.
[[nodiscard]] bool Create(int32_t control, int type, int32_t parent = 0);

// DESTROY(control): removes a control created at run time or from the definition.
void Destroy(int32_t control);

}  // namespace cantaro::window
