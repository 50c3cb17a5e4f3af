/*
 * Answers the window events that the accept loops offer here first. Handle initialises on
 * whichever answered event comes first, open-window, gain-focus or sized, and returns true to make
 * the loop skip its own handling. SetPending and Refresh use the window's own callbacks where
 * given, otherwise the procedure's flag and RefreshWindow.
 */
#include "app/window_steps.h"

#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/property.h"

namespace cantaro::app {

namespace w = window;

void ClearPendingRightClick() {
  // The thread's pending key code (a new procedure has no current event yet).
  if ((w::KeyState() & w::kKeyCodeMask) == w::kKeyMouseRight) w::SetKeyCode(0);
}

void RefreshWindow(Procedure& procedure) {
  const std::string accepting_all = w::GetProperty(0, w::prop::kAcceptAll);
  // Returning early leaves the pending flag as it was, so a refresh already asked for is not
  // forgotten.
  if (!accepting_all.empty() && accepting_all != "0") return;
  w::Display();
  procedure.set_refresh_pending(false);
}

StandardWindowEvents::StandardWindowEvents(Procedure& procedure, int32_t first_control,
                                           std::function<void()> initialise)
    : procedure_(procedure), first_control_(first_control), initialise_(std::move(initialise)) {}

void StandardWindowEvents::SetPending() {
  if (set_pending_) set_pending_();
  else procedure_.set_refresh_pending(true);
}

void StandardWindowEvents::Refresh() {
  if (refresh_) refresh_();
  else RefreshWindow(procedure_);
}

void StandardWindowEvents::Initialise() {
  initialised_ = true;
  Refresh();
  if (initialise_) initialise_();
}

bool StandardWindowEvents::Handle() {
  switch (w::Event()) {
    case w::kEventOpenWindow:
      if (!initialised_) Initialise();
      w::Select(first_control_);
      return true;
    case w::kEventSized:
      if (!answer_sized_) return false;
      [[fallthrough]];
    case w::kEventGainFocus:
      // Set before the refresh because RefreshWindow clears the flag once it has displayed; in the
      // opposite order it would stay set after a finished refresh.
      SetPending();
      if (!initialised_) Initialise();
      else Refresh();
      return true;
    case w::kEventRejected: {
      const int32_t field = w::Field();
      w::Beep(150, 1);
      w::Display(field);
      w::Select(field);
      return true;
    }
    default: return false;
  }
}

}  // namespace cantaro::app
