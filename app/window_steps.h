// The window handling every catalogue procedure shares: the start-up key-code check, the
// refresh step and the standard answers to open-window, gain-focus and rejected events.
#pragma once

#include <cstdint>
#include <functional>

#include "app/procedure.h"

namespace cantaro::app {

// A procedure started by a right click must not see that click: a pending key code of 2
// (the right mouse button) is cleared.
void ClearPendingRightClick();

// The refresh step: nothing while the window accepts all fields for validation;
// otherwise every control is redisplayed and the refresh-pending flag cleared.
void RefreshWindow(Procedure& procedure);

// The window events every procedure answers alike. Call Handle for each event of the
// loop; it returns true when it handled the event.
class StandardWindowEvents {
 public:
  // `first_control` is selected after the first open-window event; `initialise` runs the
  // procedure's own initialisation (after the refresh step) on first use.
  StandardWindowEvents(Procedure& procedure, int32_t first_control,
                       std::function<void()> initialise = {});

  bool Handle();
  bool initialised() const { return initialised_; }

 private:
  void Initialise();

  Procedure& procedure_;
  int32_t first_control_;
  std::function<void()> initialise_;
  bool initialised_ = false;
};

}  // namespace cantaro::app
