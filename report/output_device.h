// The device a report lays its pages out for and prints on.
//
// A report measures against the device (resolution, printable area, unprintable
// offsets) from OPEN on, and, when it prints rather than previews, starts one job on it
// with pages drawn through a DrawContext. The printer device (MakePrinterDevice) is made
// from the process-wide printer settings; other implementations (a device of any
// resolution, a spooler that refuses) stand in for it where a test needs one.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gui/draw.h"

namespace cantaro::report {

// What a report needs to know about its device, in device pixels.
struct DeviceCaps {
  int dpi_x = 600;          // pixels per inch, horizontally
  int dpi_y = 600;          // and vertically
  int printable_width = 0;  // the printable area
  int printable_height = 0;
  int left_offset = 0;  // unprintable margin at the left of the sheet
  int top_offset = 0;   // and at its top
  friend bool operator==(const DeviceCaps&, const DeviceCaps&) = default;
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;

  // The device's characteristics; fixed for the life of the object.
  virtual DeviceCaps Caps() const = 0;

  // Starts the print job with `document` as its name. False when the spooler refuses it.
  [[nodiscard]] virtual bool StartJob(std::string_view document) = 0;
  // Starts a page of the job and returns the context to draw it with (printable-area
  // coordinates: (0, 0) is the first printable pixel), owned by the device and valid
  // until EndPage; nullptr when the page cannot be started.
  virtual platform::gui::DrawContext* StartPage() = 0;
  virtual void EndPage() = 0;
  // Ends the job (a device without a started job does nothing).
  virtual void EndJob() = 0;
};

// The printer of a copy of the process-wide printer settings (window/engine/engine_printer.h),
// oriented landscape or portrait, on the paper with key `paper` ("A4", "Letter"; empty:
// the settings' paper). Printing to a file when the settings say so (no printer
// installed: a PDF file at 600 pixels per inch). nullptr when no device can be set up.
std::unique_ptr<OutputDevice> MakePrinterDevice(bool landscape, std::string_view paper = {});

}  // namespace cantaro::report
