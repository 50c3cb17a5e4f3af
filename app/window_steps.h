// The window handling every catalogue procedure shares: the start-up key-code check, the
// refresh step and the standard answers to open-window, gain-focus, sized and rejected
// events.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "app/procedure.h"

namespace cantaro::app {

// A procedure started by a right click must not see that click: a pending key code of 2
// (the right mouse button) is cleared.
void ClearPendingRightClick();

// The refresh step: nothing while the window accepts all fields for validation;
// otherwise every control is redisplayed and the refresh-pending flag cleared.
void RefreshWindow(Procedure& procedure);

// The window events every procedure answers alike: open-window (initialise on first use,
// then select the first control), gain-focus (refresh pending; initialise on first use,
// else refresh), rejected (beep, redisplay and reselect the control) and, for a window
// that asks for it, sized (as gain-focus). Call Handle for each event of the loop; it
// returns true when it handled the event.
class StandardWindowEvents {
 public:
  // `first_control` is selected after the first open-window event; `initialise` runs the
  // procedure's own initialisation (after the refresh step) on first use.
  StandardWindowEvents(Procedure& procedure, int32_t first_control,
                       std::function<void()> initialise = {});

  // The sized event is answered as gain-focus is (the browse and the form).
  StandardWindowEvents& AnswerSized() {
    answer_sized_ = true;
    return *this;
  }
  // The window's own refresh step and refresh-pending flag (the browse, whose refresh
  // also re-reads its page) instead of RefreshWindow and the procedure's flag.
  StandardWindowEvents& OwnRefresh(std::function<void()> set_pending,
                                   std::function<void()> refresh) {
    set_pending_ = std::move(set_pending);
    refresh_ = std::move(refresh);
    return *this;
  }

  bool Handle();
  bool initialised() const { return initialised_; }

 private:
  void Initialise();
  void SetPending();
  void Refresh();

  Procedure& procedure_;
  int32_t first_control_;
  std::function<void()> initialise_;
  std::function<void()> set_pending_;
  std::function<void()> refresh_;
  bool answer_sized_ = false;
  bool initialised_ = false;
};

}  // namespace cantaro::app
