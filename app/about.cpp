// ABOUT: the small picture, what the program is, its version, where its song file is,
// and an OK button that closes the window.
#include <filesystem>

#include "app/procedures.h"
#include "app/window_steps.h"
#include "platform/gui/accessible.h"
#include "vdb/driver/driver.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/engine.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

constexpr int32_t kOkButton = 13;
constexpr int32_t kFirstLine = 3;  // the text lines are controls 3 to 12
constexpr size_t kLineWidth = 60;  // characters that fit a line of the window

// A long path keeps its beginning and its end.
std::string Shortened(const std::string& text) {
  if (text.size() <= kLineWidth) return text;
  const size_t head = (kLineWidth - 3) / 2;
  return text.substr(0, head) + "..." + text.substr(text.size() - (kLineWidth - 3 - head));
}

}  // namespace

std::vector<std::string> AboutLines() {
  return {
      "Cantaro Pro",
      std::string("Version ") + CANTARO_VERSION,
      "A catalogue of recorded songs for Linux",
      "",
      "One record per song: artist, title, album, media,",
      "file number, release date and notes.",
      "",
      "The song file is",
      Shortened(SongFilePath()),
      "",
  };
}

std::string SongFilePath() {
  std::error_code ec;
  std::filesystem::path path =
      std::filesystem::absolute(std::string("krd") + vdb::kDefaultExtension, ec);
  return ec ? std::string("krd") + vdb::kDefaultExtension : path.string();
}

void About(const std::string&) {
  w::Window about(w::WindowObjectKind::kWindow, "KRD95$krd008", "ABOUT$WINDOW", nullptr);
  Procedure procedure(Procedure::SongFileUse::kNone);
  ClearPendingRightClick();
  if (!w::OpenWindow(about)) return;
  // The picture names the program for assistive tools.
  platform::gui::SetAccessibleDescription(about.object().NativeOf(2), "Cantaro Pro");
  procedure.WindowOpened([&about] { w::CloseWindow(about); });

  StandardWindowEvents standard(procedure, 1, [] {
    int32_t field = kFirstLine;
    for (const std::string& line : AboutLines()) w::SetProperty(field++, w::prop::kText, line);
  });
  for (w::AcceptLoop loop; loop.Next();) {
    if (standard.Handle()) continue;
    if (w::Accepted() == kOkButton) w::Post(w::kEventCloseWindow);
  }
}

}  // namespace cantaro::app
