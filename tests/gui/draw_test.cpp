// Fonts with substituted faces, measuring, and drawing on pictures and custom windows.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "platform/gui/printer.h"
#include "tests/gui/support.h"

namespace cantaro::platform::gui {
namespace {

using testing::GuiTest;
using testing::OnGuiThreadDo;
using testing::Spec;
using testing::WidgetOf;

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

Picture Blank(int width, int height, std::uint32_t pixel = kWhite) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<size_t>(width) * height, pixel);
  return p;
}

TEST(FontTest, FacesTheDesktopLacksAreSubstituted) {
  EXPECT_EQ(ResolvedFace({"Arial", 10}), "Liberation Sans");
  EXPECT_EQ(ResolvedFace({"ARIAL", 10}), "Liberation Sans");
  // The dialog faces take the face whose widths match theirs, not a wider sans-serif
  // fallback that would overrun the definitions' rectangles.
  for (const char* face : {"MS Sans Serif", "Helv", "System", ""})
    EXPECT_EQ(ResolvedFace({face, 10}), "Liberation Sans") << face;
}

TEST(FontTest, MeasuringFollowsSizeWeightAndText) {
  const FontSpec arial{"Arial", 10};
  const FontMetrics m = MeasureFont(arial);
  EXPECT_EQ(m.face, "Liberation Sans");
  EXPECT_EQ(m.height, m.ascent + m.descent);
  // 10 points at the screen's resolution.
  const int dpi = ScreenPixelsPerInch().height;
  ASSERT_GT(dpi, 0);
  const double pixels = 10.0 * dpi / 72.0;
  EXPECT_GE(m.height, static_cast<int>(pixels));
  EXPECT_LE(m.height, static_cast<int>(pixels * 1.4) + 1);
  EXPECT_GT(m.average_width, 0);

  const Size wide = MeasureText(arial, "WWWW");
  const Size narrow = MeasureText(arial, "iiii");
  EXPECT_GT(wide.width, 2 * narrow.width);
  EXPECT_EQ(wide.height, m.height);
  EXPECT_EQ(MeasureText(arial, "").width, 0);

  FontSpec bold = arial;
  bold.weight = 700;
  EXPECT_GT(MeasureText(bold, "Beatles").width, MeasureText(arial, "Beatles").width);
  FontSpec big = arial;
  big.points = 20;
  EXPECT_GT(MeasureFont(big).height, m.height * 3 / 2);
  // An ANSI character beyond ASCII is measured as that character, not as a stand-in.
  EXPECT_GT(MeasureText(arial, "\xc9").width, MeasureText(arial, "i").width);
}

TEST(DrawTest, BoxesLinesAndInversionOnAPicture) {
  Picture picture = Blank(10, 10);
  {
    auto dc = PaintOnPicture(picture);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->TargetSize(), (Size{10, 10}));
    dc->FillRect({0, 0, 5, 5}, {255, 0, 0});
    dc->SetPen({0, 0, 255}, 1, PenStyle::kSolid);
    dc->SetBrush(std::nullopt);
    dc->DrawRectangle({5, 5, 5, 5});  // outline inside the rectangle: 5..9
    dc->InvertRect({0, 9, 1, 1});
  }
  EXPECT_EQ(picture.At(0, 0), kRed);
  EXPECT_EQ(picture.At(4, 4), kRed);
  EXPECT_EQ(picture.At(9, 9), kBlue);
  EXPECT_EQ(picture.At(5, 9), kBlue);
  EXPECT_EQ(picture.At(7, 7), kWhite);                               // hollow
  EXPECT_EQ(picture.At(0, 9), 0xFF000000u);                          // white inverted
  EXPECT_EQ(PaintOnPicture(*std::make_unique<Picture>()), nullptr);  // nothing to paint on
}

TEST(DrawTest, PictureIsDrawnScaledIntoItsRectangle) {
  Picture source = Blank(2, 2, kRed);
  source.pixels[1] = kBlue;  // top right
  Picture target = Blank(8, 8);
  {
    auto dc = PaintOnPicture(target);
    ASSERT_NE(dc, nullptr);
    dc->DrawPicture(source, {0, 0, 8, 8});
  }
  EXPECT_EQ(target.At(1, 1), kRed);
  EXPECT_EQ(target.At(6, 1), kBlue);
  EXPECT_EQ(target.At(6, 6), kRed);
}

TEST(DrawTest, TextIsDrawnInTheTextColour) {
  Picture picture = Blank(80, 30);
  {
    auto dc = PaintOnPicture(picture);
    dc->SetFont({"Arial", 14, 700});
    dc->SetTextColor({0, 0, 255});
    const Size size = dc->MeasureText("Hi");
    EXPECT_EQ(size, MeasureText({"Arial", 14, 700}, "Hi"));
    dc->DrawText({2, 2}, "Hi");
  }
  int blue_pixels = 0;
  for (std::uint32_t pixel : picture.pixels)
    blue_pixels += (pixel & 0xFF) > 128 && ((pixel >> 16) & 0xFF) < 100;
  EXPECT_GT(blue_pixels, 10);
}

class WindowPaintTest : public GuiTest {};

TEST_F(WindowPaintTest, PaintingACustomWindowShowsOnItAndSurvivesAResize) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle custom =
      Make(Spec(WindowKind::kCustom, "OrvPanel", top, {0, 0, 40, 30}, "", kStyleVisible));
  {
    auto painter = BeginPaint(custom);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->TargetSize(), (Size{40, 30}));
    EXPECT_EQ(BeginPaint(custom), nullptr);  // one painter at a time
    painter->FillRect({0, 0, 40, 30}, {255, 0, 0});
    painter->FillRect({20, 0, 20, 30}, {0, 0, 255});
  }
  // What the window shows, through the same capture end-to-end runs use.
  auto shown = [&] {
    const Picture picture = CaptureWindow(custom);
    return std::make_pair(picture.At(5, 5), picture.At(30, 5));
  };
  EXPECT_EQ(shown(), std::make_pair(kRed, kBlue));

  // After growing, what was painted stays and the new part can be painted.
  SetRect(custom, {0, 0, 60, 30});
  {
    auto painter = BeginPaint(custom);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->TargetSize(), (Size{60, 30}));
    painter->FillRect({40, 0, 20, 30}, {255, 0, 0});
    painter->Flush();
    EXPECT_EQ(CaptureWindow(custom).At(50, 5), kRed);  // flushed while still painting
  }
  EXPECT_EQ(shown(), std::make_pair(kRed, kBlue));
  EXPECT_EQ(BeginPaint(999999), nullptr);
  EXPECT_TRUE(CaptureWindow(999999).Empty());

  // A screenshot as PNG holds the same pixels.
  const Picture window = CaptureWindow(custom);
  const std::vector<std::uint8_t> png = EncodePng(window);
  const QImage decoded = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  ASSERT_FALSE(decoded.isNull());
  EXPECT_EQ(decoded.size(), QSize(window.width, window.height));
  EXPECT_EQ(decoded.pixel(5, 5), kRed);
  EXPECT_TRUE(EncodePng(Picture{}).empty());
}

// The engine paints its panels and pictures while the window is still hidden: they are
// painted at their full size and still there when the window shows.
TEST_F(WindowPaintTest, PaintingBeforeTheFirstShowCoversTheWholeControl) {
  WindowSpec spec = Spec(WindowKind::kTopLevel, "OrvWinClass1", kNoWindow, {20, 20, 320, 200},
                         "Hidden", kStyleCaption | kStyleBorder);
  const WindowHandle top = Make(spec);
  const WindowHandle panel =
      Make(Spec(WindowKind::kCustom, "OrvPanel", top, {10, 10, 217, 133}, "", kStyleVisible));
  {
    auto painter = BeginPaint(panel);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->TargetSize(), (Size{217, 133}));
    painter->FillRect({0, 0, 217, 133}, {255, 0, 0});
  }
  Show(top, true);
  const Picture shown = CaptureWindow(panel);
  ASSERT_EQ(shown.width, 217);
  ASSERT_EQ(shown.height, 133);
  EXPECT_EQ(shown.At(5, 5), kRed);
  EXPECT_EQ(shown.At(210, 128), kRed);  // the far corner too
}

TEST_F(WindowPaintTest, CaretIsDrawnOverThePaintingWhileShown) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle custom = Make(Spec(WindowKind::kCustom, "OrvEdit", top, {0, 0, 60, 30}));
  {
    auto painter = BeginPaint(custom);
    ASSERT_NE(painter, nullptr);
    painter->FillRect({0, 0, 60, 30}, {255, 255, 255});
  }
  CreateCaret(custom, {2, 12});
  SetCaretPosition(custom, {10, 8});
  EXPECT_EQ(CaptureWindow(custom).At(10, 8), kWhite);  // created hidden
  ShowCaret(custom, true);
  const Picture shown = CaptureWindow(custom);
  EXPECT_EQ(shown.At(10, 8), 0xFF000000u);  // white inverted
  EXPECT_EQ(shown.At(11, 19), 0xFF000000u);
  EXPECT_EQ(shown.At(12, 8), kWhite);   // beside it
  EXPECT_EQ(shown.At(10, 20), kWhite);  // below it
  ShowCaret(custom, false);
  EXPECT_EQ(CaptureWindow(custom).At(10, 8), kWhite);
  ShowCaret(custom, true);
  DestroyCaret(custom);
  EXPECT_EQ(CaptureWindow(custom).At(10, 8), kWhite);
}

TEST_F(WindowPaintTest, ControlColoursShowOnTheControl) {
  const WindowHandle top = MakeTopLevel();
  const WindowHandle text =
      Make(Spec(WindowKind::kStatic, "OrvString", top, {0, 0, 80, 20}, "Songs"));
  SetColors(text, Color{255, 0, 0}, Color{0, 0, 255});
  const Picture shown = CaptureWindow(text);
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.At(78, 18), kBlue);  // background beyond the text
  int red = 0;
  for (std::uint32_t pixel : shown.pixels)
    red += ((pixel >> 16) & 0xFF) > 150 && (pixel & 0xFF) < 150;
  EXPECT_GT(red, 5);  // the text
  SetColors(text, std::nullopt, std::nullopt);
  EXPECT_NE(CaptureWindow(text).At(78, 18), kBlue);
}

TEST(DrawTest, TextInARectangleFollowsItsAlignment) {
  // The first and last columns holding dark pixels of a line of text.
  auto extent = [](std::uint32_t align) {
    Picture picture = Blank(200, 20);
    {
      auto dc = PaintOnPicture(picture);
      dc->SetFont({"Arial", 10});
      dc->DrawTextInRect({10, 0, 180, 20}, "Songs", align | kTextSingleLine);
    }
    int first = -1, last = -1;
    for (int x = 0; x < 200; ++x) {
      for (int y = 0; y < 20; ++y) {
        if ((picture.At(x, y) & 0xFF) < 100) {
          if (first < 0) first = x;
          last = x;
        }
      }
    }
    return std::make_pair(first, last);
  };
  const auto left = extent(kAlignLeft);
  const auto right = extent(kAlignRight);
  const auto centre = extent(kAlignHCenter);
  EXPECT_GE(left.first, 10);
  EXPECT_LE(left.first, 13);
  EXPECT_LE(right.second, 189);
  EXPECT_GE(right.second, 186);
  EXPECT_NEAR((centre.first + centre.second) / 2.0, 100.0, 3.0);
  EXPECT_EQ(right.second - right.first, left.second - left.first);
}

TEST(PrinterTest, DefaultPrinterOrPdfFallbackHasAResolutionAndAPage) {
  const PrinterInfo printer = DefaultPrinter();
  EXPECT_GT(printer.pixels_per_inch.width, 0);
  EXPECT_GT(printer.pixels_per_inch.height, 0);
  // At least a 5 x 7 inch printable area on any paper the printer offers.
  EXPECT_GT(printer.page_pixels.width, 5 * printer.pixels_per_inch.width);
  EXPECT_GT(printer.page_pixels.height, 7 * printer.pixels_per_inch.height);
  if (!printer.available) {
    EXPECT_EQ(printer.pixels_per_inch, (Size{600, 600}));
    EXPECT_TRUE(printer.name.empty());
  }
}

}  // namespace
}  // namespace cantaro::platform::gui
