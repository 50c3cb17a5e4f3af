// SPLASH: the program's picture while it starts. It closes itself on the first timer
// tick (five seconds) or at a click of any mouse button; keys do not close it.
#include "app/procedures.h"
#include "app/window_steps.h"
#include "platform/gui/accessible.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/engine.h"
#include "window/engine/property.h"

namespace cantaro::app {

namespace w = window;

void Splash(const std::string&) {
  w::Window splash(w::WindowObjectKind::kMdiChild, "KRD95$krd009", "SPLASH$WINDOW", nullptr);
  Procedure procedure(Procedure::SongFileUse::kNone);
  ClearPendingRightClick();
  if (!w::OpenWindow(splash)) return;
  // The picture names the program for assistive tools.
  platform::gui::SetAccessibleDescription(splash.object().NativeOf(1), "Cantaro Pro");
  procedure.WindowOpened([&splash] { w::CloseWindow(splash); });
  w::SetProperty(0, w::prop::kTimer, "500");  // hundredths of a second: five seconds
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(w::kKeyMouseLeft), 255);
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(w::kKeyMouseLeft2), 254);
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(w::kKeyMouseRight), 253);

  StandardWindowEvents standard(procedure, 1);
  for (w::AcceptLoop loop; loop.Next();) {
    if (standard.Handle()) continue;
    switch (w::Event()) {
      case w::kEventAlertKey: {
        const int key = w::KeyCode();
        if (key == w::kKeyMouseLeft || key == w::kKeyMouseLeft2 || key == w::kKeyMouseRight)
          w::Post(w::kEventCloseWindow);
        break;
      }
      case w::kEventTimer: w::Post(w::kEventCloseWindow); break;
      default: break;
    }
  }
}

}  // namespace cantaro::app
