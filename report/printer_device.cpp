// The printer of the process-wide settings as a report's output device.
#include <memory>
#include <string>

#include "platform/gui/print_job.h"
#include "report/output_device.h"
#include "window/engine/engine_printer.h"

namespace cantaro::report {
namespace {

namespace gui = platform::gui;

gui::PrinterSettings ToPlatform(const window::PrinterSettings& s, bool landscape,
                                std::string_view paper) {
  gui::PrinterSettings g;
  // An empty printer name is what marks the printer as unavailable; the output file is still
  // passed on.
  g.available = !s.printer.empty();
  g.printer = s.printer;
  g.copies = s.copies;
  g.collate = s.collate;
  // Each report prints on its own copy of the settings, oriented as the report says.
  g.landscape = landscape;
  g.paper = paper.empty() ? s.paper : std::string(paper);
  g.output_file = s.output_file;
  // The settings hold one resolution, which serves both axes.
  g.pixels_per_inch = {s.resolution, s.resolution};
  return g;
}

class PrinterDevice final : public OutputDevice {
 public:
  explicit PrinterDevice(std::unique_ptr<gui::PrintJob> job) : job_(std::move(job)) {
    const gui::Size dpi = job_->PixelsPerInch();
    const gui::Rect area = job_->PrintableArea();
    // The order follows the fields of DeviceCaps: the area's x and y become the left and top
    // offsets. They are read once here, so Caps() returns the same values for the life of the
    // object.
    caps_ = DeviceCaps{dpi.width, dpi.height, area.width, area.height, area.x, area.y};
  }
  DeviceCaps Caps() const override { return caps_; }
  bool StartJob(std::string_view document) override { return job_->Start(document); }
  gui::DrawContext* StartPage() override { return job_->BeginPage(); }
  void EndPage() override { job_->EndPage(); }
  void EndJob() override {
    // A job that was not started is left alone, and the result of End is dropped because EndJob
    // has no way to report it.
    if (job_->Started()) (void)job_->End();
  }

 private:
  std::unique_ptr<gui::PrintJob> job_;
  DeviceCaps caps_;
};

}  // namespace

std::unique_ptr<OutputDevice> MakePrinterDevice(bool landscape, std::string_view paper) {
  auto job = std::make_unique<gui::PrintJob>(
      ToPlatform(window::CurrentPrinterSettings(), landscape, paper));
  // Checked before wrapping, because the PrinterDevice constructor already asks the job for its
  // resolution and area.
  if (!job->Valid()) return nullptr;
  return std::make_unique<PrinterDevice>(std::move(job));
}

}  // namespace cantaro::report
