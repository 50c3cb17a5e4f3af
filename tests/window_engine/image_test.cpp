// Image controls whose picture scrolls (attribute 0x2000, property 0x7C63): the picture
// is shown at the size set through 0x7CAF / 0x7CB0 inside the control, and the control's
// scroll bars move it, as the enlarged page of the report preview needs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/gui_thread.h"
#include "support.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/property.h"

namespace cantaro::window {
namespace {

using testing::kReference;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

// A 64 x 64 picture in four quadrants: red, green over blue, yellow.
uint32_t QuadrantColour(int x, int y) {
  if (y < 32) return x < 32 ? kRed : kGreen;
  return x < 32 ? kBlue : kYellow;
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Writes the quadrant picture as a 24-bit BMP file; returns its name.
std::string WriteQuadrantBmp() {
  const int size = 64;
  const uint32_t row = size * 3;  // a multiple of four: no padding
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + row * size);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, size);
  Put32(b, size);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = size - 1; y >= 0; --y)  // bottom-up
    for (int x = 0; x < size; ++x) {
      const uint32_t c = QuadrantColour(x, y);
      b.push_back(static_cast<uint8_t>(c));
      b.push_back(static_cast<uint8_t>(c >> 8));
      b.push_back(static_cast<uint8_t>(c >> 16));
    }
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("cantaro-quadrants-" + std::to_string(getpid()) + ".bmp"))
                               .string();
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return name;
}

// The colour of the window's pixel at (x, y) of its client area (without alpha).
uint32_t PixelAt(Window& w, int x, int y) {
  platform::gui::Picture shot = platform::gui::CaptureWindow(w.object().native());
  if (x >= shot.width || y >= shot.height) return 0xDEAD;
  return shot.At(x, y) & 0xFFFFFF;
}

// Moves every shown scroll bar of the window titled "Click" to its end, as the user's
// drag to the end does; returns how many there were.
int ScrollBarsToTheEnd() {
  int bars = 0;
  platform::gui::detail::RunOnGui([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowTitle() != "Click") continue;
      for (QScrollBar* bar : top->findChildren<QScrollBar*>()) {
        if (!bar->isVisible() || bar->maximum() <= bar->minimum()) continue;
        ++bars;
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
      }
    }
  });
  return bars;
}

TEST(ScrolledImage, ALargerPictureScrollsWithTheControlsScrollBars) {
  testing::RegisterTestWindows();
  const std::string picture = WriteQuadrantBmp();
  Window w(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(w));
  int bars = 0;
  bool checked = false;
  for (AcceptLoop loop; loop.Next();) {
    if (testing::IsAnnouncement(Event())) continue;
    if (Event() == kEventOpenWindow) {
      ASSERT_TRUE(Create(50, format::kImage));
      SetPosition(50, 0, 0, 40, 30);
      SetProperty(50, prop::kText, picture);
      const std::string width = GetProperty(50, prop::kWidth);
      const std::string height = GetProperty(50, prop::kHeight);
      EXPECT_EQ(GetProperty(50, prop::kScrolledPicture), "0");
      SetProperty(50, prop::kHScroll, "1");
      SetProperty(50, prop::kVScroll, "1");
      SetProperty(50, prop::kScrolledPicture, "1");
      EXPECT_EQ(GetProperty(50, prop::kScrolledPicture), "1");
      EXPECT_EQ(GetProperty(50, prop::kHScroll), "1");
      // Four times the control in each direction: the control keeps its size.
      SetProperty(50, prop::kMaxWidth, "160");
      SetProperty(50, prop::kMaxHeight, "120");
      EXPECT_EQ(GetProperty(50, prop::kWidth), width);
      EXPECT_EQ(GetProperty(50, prop::kHeight), height);
      EXPECT_LT(std::stoi(height), 60);
      Unhide(50);
      // The picture's top left shows first: all red.
      EXPECT_EQ(PixelAt(w, 4, 4), kRed);
      bars = ScrollBarsToTheEnd();
      SetProperty(0, prop::kTimer, "10");  // the bars' moves are taken in before it
      continue;
    }
    if (Event() == kEventTimer && !checked) {
      checked = true;
      // At the end of both bars the control shows the last quarter: all yellow.
      EXPECT_EQ(PixelAt(w, 4, 4), kYellow);
      // Shown smaller than the control, the picture stands at the top left on the
      // image's background colour (a colour number has red in its low byte).
      SetProperty(50, prop::kFill, std::to_string(0xFF0000));
      EXPECT_EQ(GetProperty(50, prop::kFill), std::to_string(0xFF0000));
      SetProperty(50, prop::kMaxWidth, "1");
      SetProperty(50, prop::kMaxHeight, "1");
      EXPECT_EQ(PixelAt(w, 8, 8), kBlue);
      EXPECT_NE(PixelAt(w, 0, 0), kBlue);  // the picture, shrunk (its colours blend)
      // Changed while hidden, it shows the change once it is shown again.
      Hide(50);
      SetProperty(50, prop::kFill, std::to_string(0x00FF00));
      Unhide(50);
      EXPECT_EQ(PixelAt(w, 8, 8), kGreen);
      // Made larger than the window (a page at its natural size), the control stays
      // within the window's client area, so that its scroll bars can be reached.
      SetPosition(50, 0, 0, 400, 300);
      EXPECT_LE(std::stoi(GetProperty(50, prop::kWidth)), 100);
      EXPECT_LE(std::stoi(GetProperty(50, prop::kHeight)), 50);
      EXPECT_GT(std::stoi(GetProperty(50, prop::kWidth)), 90);
      // Without the attribute the picture is drawn to the control's size again.
      SetProperty(50, prop::kScrolledPicture, "0");
      EXPECT_EQ(GetProperty(50, prop::kScrolledPicture), "0");
      EXPECT_EQ(PixelAt(w, 4, 4), kRed);
      Post(kEventCloseWindow);
    }
  }
  EXPECT_EQ(bars, 2);
  EXPECT_TRUE(checked);
  std::filesystem::remove(picture);
}

// 0x7C63 is the attribute bit on every control; on others it changes nothing visible.
TEST(ScrolledImage, TheFlagReadsBackOnOtherControls) {
  testing::RegisterTestWindows();
  Window w(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(w));
  ASSERT_TRUE(Create(60, format::kButton));
  SetProperty(60, prop::kText, "OK");
  EXPECT_EQ(GetProperty(60, prop::kScrolledPicture), "0");
  SetProperty(60, prop::kScrolledPicture, "1");
  EXPECT_EQ(GetProperty(60, prop::kScrolledPicture), "1");
  EXPECT_EQ(GetProperty(60, prop::kText), "OK");
  EXPECT_EQ(GetProperty(60, prop::kHScroll), "");  // a button has no scroll bars
  SetProperty(60, prop::kScrolledPicture, "0");
  EXPECT_EQ(GetProperty(60, prop::kScrolledPicture), "0");
  CloseWindow(w);
}

// A box created at run time is drawn with the frame colour (0x7CFA) and the fill
// (0x7C61) set for it, as the preview's thumbnail frames are.
TEST(RunTimeBox, IsDrawnWithItsFrameColourAndFill) {
  testing::RegisterTestWindows();
  Window w(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(w));
  ASSERT_TRUE(Create(70, format::kBox));
  SetPosition(70, 0, 0, 30, 20);
  SetProperty(70, prop::kFontName, "0");
  SetProperty(70, prop::kFill, std::to_string(0xFFFFFF));
  Unhide(70);
  EXPECT_EQ(GetProperty(70, prop::kFontName), "0");
  EXPECT_EQ(GetProperty(70, prop::kFill), std::to_string(0xFFFFFF));
  EXPECT_EQ(PixelAt(w, 0, 0), 0x000000u);                  // the frame
  EXPECT_EQ(PixelAt(w, 10, 10), 0xFFFFFFu);                // the fill
  SetProperty(70, prop::kFill, std::to_string(0x00FF00));  // green, whatever the order
  EXPECT_EQ(PixelAt(w, 10, 10), kGreen);
  // Moved and sized again, it is drawn at its new size.
  SetPosition(70, 0, 0, 60, 40);
  EXPECT_EQ(PixelAt(w, 50, 40), kGreen);
  CloseWindow(w);
}

}  // namespace
}  // namespace cantaro::window
