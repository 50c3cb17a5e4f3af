// Shared pieces of the report tests: a drawing context that remembers what is drawn on
// it, an output device of any resolution that keeps its pages, the song variables bound
// to the song reports, a preview list, and small report definitions of the tests' own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"
#include "platform/gui/draw.h"
#include "report/output_device.h"

namespace cantaro::report::testing {

// Remembers text, lines and rectangles in the order drawn.
class Collector final : public platform::gui::DrawContext {
 public:
  struct Text {
    platform::gui::Point at;
    std::string text;
    platform::gui::FontSpec font;
  };
  explicit Collector(platform::gui::Size dpi = {600, 600}) : dpi_(dpi) {}

  std::vector<Text> texts;
  std::vector<std::pair<platform::gui::Point, platform::gui::Point>> lines;
  std::vector<platform::gui::Rect> rectangles;

  // The texts equal to `text`, and whether one contains it.
  std::vector<Text> Find(std::string_view text) const;
  bool Has(std::string_view text) const { return !Find(text).empty(); }

  platform::gui::Size TargetSize() const override { return {5000, 7000}; }
  platform::gui::Size PixelsPerInch() const override { return dpi_; }
  void SetFont(const platform::gui::FontSpec& font) override { font_ = font; }
  void SetTextColor(platform::gui::Color) override {}
  void SetTextBackground(std::optional<platform::gui::Color>) override {}
  void SetPen(platform::gui::Color, int, platform::gui::PenStyle) override {}
  void SetBrush(std::optional<platform::gui::Color>) override {}
  void SetClip(std::optional<platform::gui::Rect>) override {}
  void SetOrigin(platform::gui::Point origin) override { origin_ = origin; }
  platform::gui::Size MeasureText(std::string_view text) override;
  platform::gui::FontMetrics Metrics() override { return {}; }
  void DrawText(platform::gui::Point at, std::string_view text) override;
  void DrawTextInRect(const platform::gui::Rect& rect, std::string_view text,
                      std::uint32_t) override;
  void DrawLine(platform::gui::Point from, platform::gui::Point to) override;
  void DrawRectangle(const platform::gui::Rect& rect) override;
  void DrawEllipse(const platform::gui::Rect&) override {}
  void FillRect(const platform::gui::Rect& rect, platform::gui::Color) override {
    DrawRectangle(rect);
  }
  void InvertRect(const platform::gui::Rect&) override {}
  void DrawFocusRect(const platform::gui::Rect&) override {}
  void DrawPicture(const platform::gui::Picture&, const platform::gui::Rect&) override {}

 private:
  platform::gui::Size dpi_;
  platform::gui::Point origin_;
  platform::gui::FontSpec font_;
};

// A printer of the given characteristics whose pages are Collectors.
class FakeDevice final : public OutputDevice {
 public:
  struct Log {
    int jobs_started = 0;
    int jobs_ended = 0;
    bool refuse = false;
    std::vector<std::string> documents;
    std::vector<std::unique_ptr<Collector>> pages;
  };
  FakeDevice(DeviceCaps caps, std::shared_ptr<Log> log) : caps_(caps), log_(std::move(log)) {}
  DeviceCaps Caps() const override { return caps_; }
  bool StartJob(std::string_view document) override;
  platform::gui::DrawContext* StartPage() override;
  void EndPage() override {}
  void EndJob() override { ++log_->jobs_ended; }

 private:
  DeviceCaps caps_;
  std::shared_ptr<Log> log_;
};

// 600 pixels per inch, A4 with a 100-pixel unprintable margin all round.
DeviceCaps A4At600();

// The variables of the song reports' detail band (blank-padded fixed strings and a day
// number), null-terminated in `list`.
struct Song {
  char artist[30], title[30], album[30], media[20], file_number[10];
  int32_t release_date = 0;
  void* list[7];
  Song();
  void Set(std::string_view artist_text, std::string_view title_text = "");
};

// A record queue of one 80-character field, as the song reports' page queue.
struct PreviewList {
  uint8_t buffer[80] = {};
  std::vector<uint8_t> field_list;
  access::QueueDecl decl;
  PreviewList();
  ~PreviewList();
  std::vector<std::string> Names();  // every entry's first field, in order
};

// Registers the program's resources and the tests' own module "TEST$rpt" (once):
//   "TEST$REPORT"  1/1000 inch; detail area (1000, 1000) 3000 x 3000 (the band's 1000-unit
//                  height fits three times); header at (1000, 200) with a string "Head"
//                  and a page number "pPage <<<#p" (field 10); footer at (1000, 4200) with a
//                  page number (field 11); detail band -1, 4000 x 1000, a s10 string bound
//                  to the first variable; detail band -2, 4000 x 5000 ("Tall"); detail band
//                  -3, 4000 x 1000, with_next 1 ("Keep", the first variable); detail band
//                  -4, 4000 x 1000, page_before 7 ("Seven"); detail band -5 standing alone
//                  ("Alone"); a form band at (0, 0) with "Form".
//   "TEST$TOTALS"  the same detail area; detail band -1 shows a long (n6); the footer holds
//                  its sum restarting on each page (field 2, page-bound) and its running
//                  sum (field 3); all three read the same variable.
void RegisterTestReports();

// The text of the song report's page numbers on a page ("Page    1").
std::string PageText(int page);

// Reads a whole file.
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace cantaro::report::testing
