#include "window/engine/frame_shutdown.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/gui/gui.h"
#include "platform/gui/session.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {

using namespace engine;

std::string ProgramName() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("cantaro") : exe.stem().string();
}

bool AnswerSessionEnd(platform::gui::WindowHandle asked) {
  // The question arrives on the GUI thread while a procedure may hold the run lock, so the
  // engine's tables are not read here: the application frame is the program's only native
  // frame, and the box is the platform's, shown straight away in front of `asked`.
  if (asked != platform::gui::kNoWindow &&
      platform::gui::KindOf(asked) == platform::gui::WindowKind::kFrame) {
    platform::gui::Beep();
    return false;
  }
  platform::gui::MessageBoxSpec spec;
  spec.caption = ProgramName();
  spec.text = kSessionEndRefusal;
  spec.icon = platform::gui::MessageIcon::kExclamation;
  spec.buttons = {"OK"};
  spec.escape_button = 0;
  spec.system_modal = true;
  (void)platform::gui::ShowMessageBox(asked, spec);
  return false;
}

void InstallSessionEndAnswers() {
  platform::gui::SetSessionEndHandlers(
      [](platform::gui::WindowHandle asked) { return AnswerSessionEnd(asked); },
      [] { SessionEnded(); });
}

void SessionEnded() {
  // Called on the GUI thread, which never takes the run lock (a procedure holding it may
  // be waiting for the GUI thread): the thread table is not read here. The handle map,
  // which has its own lock, tells which threads have windows open; each is sent the event
  // for its current window, which it looks up itself when it takes the event in.
  Engine& e = State();
  std::vector<int> slots;
  {
    std::lock_guard lock(e.handle_mutex);
    for (const auto& [handle, owner] : e.handles)
      if (std::find(slots.begin(), slots.end(), owner.first) == slots.end())
        slots.push_back(owner.first);
  }
  for (int slot : slots) {
    InboxItem item;
    item.kind = InboxItem::Kind::kEvent;
    item.window = 0;  // the thread's current window
    item.event.code = kEventCloseWindow;
    Deliver(slot, std::move(item));
  }
}

}  // namespace cantaro::window
