/*
 * Finds an owner window, then runs the platform's folder chooser, releasing the run lock only on
 * threads with a slot. The owner is looked up beforehand, because engine state may be read only
 * under that lock.
 */
#include "platform/gui/folder_dialog.h"
#include "window/engine/engine_state.h"
#include "window/engine/folder_dialog.h"

namespace cantaro::window {

using namespace engine;

std::optional<std::string> ChooseFolder(std::string_view caption, const std::string& start) {
  platform::gui::WindowHandle owner = platform::gui::kNoWindow;
  if (EngineWindow* w = CurrentWindow(); w && w->object) owner = w->object->native();
  else if (EngineWindow* frame = FindWindow(State().frame); frame && frame->object)
    owner = frame->object->native();
  const std::string title(caption);
  auto choose = [&] { return platform::gui::ChooseFolder(owner, title, start); };
  return CurrentSlot() >= 0 ? WithoutRunLock(choose) : choose();
}

}  // namespace cantaro::window
