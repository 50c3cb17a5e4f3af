/*
 * Refuses each request to end the session, with a beep when the frame itself was asked and a
 * message box otherwise. Once the session does end, it delivers close events to the program's
 * windows.
 */
#include "window/frame_shutdown.h"

#include <filesystem>
#include <system_error>

#include "platform/gui/gui.h"
#include "window/engine.h"
#include "window/engine_state.h"
#include "window/event_codes.h"
#include "window/message_box.h"

namespace cantaro::window {

using namespace engine;

std::string ProgramName() {
  std::error_code error;
  // A link to /opt/app/tool.bin gives "tool"; a failed read gives the fixed name.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("cantaro") : exe.stem().string();
}

bool AnswerSessionEnd(platform::gui::WindowHandle asked) {
  EngineWindow* frame = FindWindow(State().frame);
  if (frame && frame->object && frame->object->native() == asked) {
    platform::gui::Beep();
    return false;
  }
  (void)Message(kSessionEndRefusal, ProgramName(), ExclamationIconName(), kButtonOk, kButtonOk,
                /*system_modal=*/true);
  return false;
}

void SessionEnded() {
  Engine& e = State();
  for (int slot = 0; slot < kThreadSlots; ++slot) {
    ThreadSlot& s = e.slots[slot];
    // The back() call below needs a non-empty list; each remaining slot gets one event, for its
    // last window.
    if (!s.used || s.windows.empty()) continue;
    InboxItem item;
    item.kind = InboxItem::Kind::kEvent;
    item.window = s.windows.back()->id;
    item.event.code = kEventCloseWindow;
    Deliver(slot, std::move(item));
  }
}

}  // namespace cantaro::window
