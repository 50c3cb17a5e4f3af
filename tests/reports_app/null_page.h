// A page that draws nowhere, the size of an A4 sheet at 600 pixels per inch: for printers
// in tests and benchmarks whose pages nobody looks at. Texts measure 50 pixels a
// character and 100 high.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/gui/draw.h"

namespace cantaro::testing {

class NullPage final : public platform::gui::DrawContext {
 public:
  using Color = platform::gui::Color;
  using Point = platform::gui::Point;
  using Rect = platform::gui::Rect;
  using Size = platform::gui::Size;

  Size TargetSize() const override { return {4760, 6816}; }
  Size PixelsPerInch() const override { return {600, 600}; }
  void SetFont(const platform::gui::FontSpec&) override {}
  void SetTextColor(Color) override {}
  void SetTextBackground(std::optional<Color>) override {}
  void SetPen(Color, int, platform::gui::PenStyle) override {}
  void SetBrush(std::optional<Color>) override {}
  void SetClip(std::optional<Rect>) override {}
  void SetOrigin(Point) override {}
  Size MeasureText(std::string_view text) override {
    return {static_cast<int>(text.size()) * 50, 100};
  }
  platform::gui::FontMetrics Metrics() override { return {100, 80, 20, 0, 50, 100, "Null"}; }
  void DrawText(Point, std::string_view) override {}
  void DrawTextInRect(const Rect&, std::string_view, std::uint32_t) override {}
  void DrawLine(Point, Point) override {}
  void DrawRectangle(const Rect&) override {}
  void DrawEllipse(const Rect&) override {}
  void FillRect(const Rect&, Color) override {}
  void InvertRect(const Rect&) override {}
  void DrawFocusRect(const Rect&) override {}
  void DrawPicture(const platform::gui::Picture&, const Rect&) override {}
};

}  // namespace cantaro::testing
