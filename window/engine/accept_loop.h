// The ACCEPT loop: one run of the loop's body per event of the calling thread's current
// window, with the engine's default action after each unless the body cycled.
//
//   for (AcceptLoop loop; loop.Next();) {
//     switch (Event()) { ... }
//     if (...) loop.Cycle();   // verdict 1: skip the default action
//   }
//
// One turn (inside Next), in this order:
//   1. when the thread whose window is active changed, LoseFocus goes to the previously
//      active thread's window and GainFocus to the new one, both ahead of other events;
//   2. the next queued event, or the next step of accept-all, or step 7;
//   3. a Selected whose control is no longer the one to be focused is dropped;
//   4. when the body about to run belongs to another thread than the body that ran last,
//      that thread's window gets Suspend (ahead of its events) and is marked suspended; a
//      window marked suspended gets Resume before its next event;
//   5. the event becomes current and the body runs;
//   6. the default action of the event (CloseWindow, CloseDown, OpenFailed, Selected,
//      Timer, TabChanging) unless the body cycled;
//   7. closing: a window with no MDI children ends its loop; otherwise its first child not
//      already closing gets CloseDown and the window waits; with every child closing
//      already, a beep and back to normal.
// While no event is ready the thread waits for input with the run lock released.
#pragma once

namespace cantaro::window::engine {
struct EngineWindow;
}

namespace cantaro::window {

class AcceptLoop {
 public:
  // ACCEPT start: error 537 "ACCEPT loop requires a window" when the thread has no open
  // window (the loop then ends at once). Redisplays every control from its variable.
  AcceptLoop();
  ~AcceptLoop();
  AcceptLoop(const AcceptLoop&) = delete;
  AcceptLoop& operator=(const AcceptLoop&) = delete;

  // Ends the body of the current event (default action unless Cycle was called) and
  // waits for the next event. False when the loop has ended.
  [[nodiscard]] bool Next();

  // Verdict 1 for the current event: its default action is skipped.
  void Cycle() { verdict_ = 1; }

  // Leaves the loop at once (no default action). The procedure then closes its window.
  void Break();

 private:
  engine::EngineWindow* window_ = nullptr;
  unsigned long long window_id_ = 0;
  int verdict_ = 0;
  bool started_ = false;
};

}  // namespace cantaro::window
