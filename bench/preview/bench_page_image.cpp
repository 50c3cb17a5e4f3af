// What the preview does to show a page enlarged, on a page like those of the song reports
// (16 songs of six fields with their rules, a heading and a page number, recorded at 600
// pixels per inch on an A4 sheet): the page file is decoded (its picture played at the
// screen's resolution), then drawn into a 1000 x 700 viewport at 200 % (the zoom items)
// or at the viewport's width (a click on a thumbnail). This is the picture work of those
// answers only, not the engine's path to them (events, controls made and laid out, the
// paints each property change causes: bench_preview_window times that). Runs on the
// offscreen platform:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/preview/bench_preview
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "platform/gui/metafile.h"
#include "platform/gui/picture.h"

namespace gui = cantaro::platform::gui;

namespace {

constexpr int kDpi = 600;
constexpr gui::Size kSheet{4960, 7016};  // A4 at 600 pixels per inch
constexpr gui::Size kViewport{1000, 700};

// A page file of a song report: the page's recording with its placeable header.
const std::vector<std::uint8_t>& PageFile() {
  static const std::vector<std::uint8_t> file = [] {
    gui::MetafileRecorder page({kDpi, kDpi}, kSheet);
    page.SetWindow({0, 0}, kSheet);
    page.SetFont({"Arial", 10, 700});
    page.DrawText({2400, 620}, "Songs by Artist");
    page.SetFont({"Arial", 10, 400});
    page.SetPen({192, 192, 192}, 1, gui::PenStyle::kSolid);
    page.DrawRectangle({600, 756, 3600, 165});
    for (int song = 0; song < 16; ++song) {
      const int y = 1032 + song * 275;
      for (int column = 0; column < 4; ++column) {
        page.DrawText({630 + column * 900, y + 30},
                      "Sigur R\xf3s Hopp\xedpolla " + std::to_string(song));
        page.DrawLine({1500 + column * 900, y}, {1500 + column * 900, y + 276});
      }
      page.DrawText({2425, y + 137}, "F" + std::to_string(song));
      page.DrawText({3325, y + 137}, " 3/05/1998");
      page.DrawLine({630, y + 276}, {4170, y + 276});
    }
    page.DrawText({3750, 5418}, "Page    1");
    gui::PlaceableHeader header;
    header.right = kSheet.width;
    header.bottom = kSheet.height;
    header.units_per_inch = kDpi;
    return gui::MakePlaceableFile(header, page.Finish());
  }();
  return file;
}

void Draw(const gui::Picture& page, gui::Size shown) {
  gui::Picture viewport;
  viewport.width = kViewport.width;
  viewport.height = kViewport.height;
  viewport.pixels.assign(static_cast<size_t>(viewport.width) * viewport.height, 0xFFFFFFFFu);
  std::unique_ptr<gui::DrawContext> target = gui::PaintOnPicture(viewport);
  target->DrawPicture(page, {0, 0, shown.width, shown.height});
}

void BM_DecodePage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gui::RenderPlaceableFile(PageFile()));
}
BENCHMARK(BM_DecodePage)->Unit(benchmark::kMillisecond);

// Drawing alone, the page decoded once: the part that remains when a page shown before
// is shown again.
void BM_DrawPageAt200Percent(benchmark::State& state) {
  const gui::DecodedPicture page = gui::RenderPlaceableFile(PageFile());
  for (auto _ : state) Draw(page.picture, {page.picture.width * 2, page.picture.height * 2});
}
BENCHMARK(BM_DrawPageAt200Percent)->Unit(benchmark::kMillisecond);

// Decoding and drawing, as a zoom change or a thumbnail click does today.
void BM_ZoomTo200Percent(benchmark::State& state) {
  for (auto _ : state) {
    const gui::DecodedPicture page = gui::RenderPlaceableFile(PageFile());
    Draw(page.picture, {page.picture.width * 2, page.picture.height * 2});
  }
}
BENCHMARK(BM_ZoomTo200Percent)->Unit(benchmark::kMillisecond);

void BM_ThumbnailToPageWidth(benchmark::State& state) {
  for (auto _ : state) {
    const gui::DecodedPicture page = gui::RenderPlaceableFile(PageFile());
    const int height = page.picture.height * kViewport.width / page.picture.width;
    Draw(page.picture, {kViewport.width, height});
  }
}
BENCHMARK(BM_ThumbnailToPageWidth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  return gui::RunGui(argc, argv, [] {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  });
}
