// The frame's placement on the native windows: read and written through platform/gui.
#include <fstream>
#include <sstream>

#include "platform/gui/gui.h"
#include "platform/path.h"
#include "window/engine/frame_placement.h"
#include "window/engine/window_object.h"

namespace cantaro::window {

namespace gui = platform::gui;

namespace {

std::optional<FramePlacement> ReadSaved() {
  std::ifstream in(FramePlacementPath());
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseFramePlacement(text.str());
}

}  // namespace

namespace {

struct Keeping {
  bool on = false;
  std::vector<std::pair<std::string, std::string>> children;
};

Keeping& Kept() {
  static Keeping keeping;
  return keeping;
}

}  // namespace

void KeepFramePlacement(std::vector<std::pair<std::string, std::string>> children) {
  Kept().on = true;
  Kept().children = std::move(children);
}

namespace engine {

void PlaceOpeningFrame(WindowObject& frame) {
  if (!Kept().on) return;
  if (std::optional<FramePlacement> saved = ReadSaved()) {
    const FramePlacement p = FitOnScreen(*saved, gui::ScreenRect());
    gui::SetRect(frame.native(), {p.x, p.y, p.width, p.height});
    if (p.maximized) gui::SetWindowState(frame.native(), gui::WindowState::kMaximized);
    return;
  }
  for (const auto& [reference, label] : Kept().children)
    if (auto size = WindowObject::RequestedSize(reference, label, WindowObjectKind::kMdiChild))
      gui::EnsureMdiRoom(frame.mdi_client(), *size);
}

void SaveClosingFrame(const WindowObject& frame) {
  if (!Kept().on) return;
  const gui::Rect r = gui::GetRect(frame.native());
  FramePlacement p{r.x, r.y, r.width, r.height, false};
  const gui::WindowState state = gui::GetWindowState(frame.native());
  if (state != gui::WindowState::kNormal) {
    // The size to come back to is the one before maximising or minimising: the one the
    // last run left, as long as the frame was not moved since.
    if (std::optional<FramePlacement> saved = ReadSaved()) p = *saved;
    p.maximized = state == gui::WindowState::kMaximized;
  }
  if (p.width < 1 || p.height < 1) return;
  const std::string path = FramePlacementPath();
  if (!platform::EnsureParentDirectory(path)) return;
  std::ofstream out(path, std::ios::trunc);
  out << FormatFramePlacement(p);
}

}  // namespace engine

}  // namespace cantaro::window
