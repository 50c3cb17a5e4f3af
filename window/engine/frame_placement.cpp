/*
 * Converts a frame placement to and from its line of text and fits one onto a screen, without
 * touching windows or files.
 */
#include "window/engine/frame_placement.h"

#include <algorithm>
#include <charconv>

#include "platform/path.h"

namespace cantaro::window {

std::string FormatFramePlacement(const FramePlacement& p) {
  return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.width) + " " +
         std::to_string(p.height) + " " + (p.maximized ? "1" : "0") + "\n";
}

// Strict: "10 20 800 600 1" reads as a maximised 800 x 600 frame, while a missing number, one too
// large for int32_t or trailing text gives nullopt.
std::optional<FramePlacement> ParseFramePlacement(std::string_view text) {
  int32_t numbers[5] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int32_t& n : numbers) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    auto [next, error] = std::from_chars(at, end, n);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  if (at != end) return std::nullopt;
  if (numbers[2] < 1 || numbers[3] < 1 || (numbers[4] != 0 && numbers[4] != 1)) return std::nullopt;
  return FramePlacement{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4] == 1};
}

// Sizes are cut first, which keeps each clamp's upper bound from falling below its lower. On a
// 1920-wide screen at 0, width 2500 at x 100 becomes 1920 at 0.
FramePlacement FitOnScreen(FramePlacement p, const platform::gui::Rect& screen) {
  if (screen.width <= 0 || screen.height <= 0) return p;
  p.width = std::min(p.width, screen.width);
  p.height = std::min(p.height, screen.height);
  p.x = std::clamp(p.x, screen.x, screen.x + screen.width - p.width);
  p.y = std::clamp(p.y, screen.y, screen.y + screen.height - p.height);
  return p;
}

std::string FramePlacementPath() { return platform::ConfigDirectory() + "/frame.conf"; }

}  // namespace cantaro::window
