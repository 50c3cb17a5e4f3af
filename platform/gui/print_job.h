// Print jobs: a document of pages drawn through a DrawContext onto the printer of some
// printer settings, or into a PDF file when the settings print to a file (and always
// when no printer is installed: 600 pixels per inch, on the settings' paper).
//
// A job is made from settings (printer.h), tells the device's resolution and printable
// area at once, and is started with a document name; each page is begun, drawn and
// ended; End finishes the document. Coordinates of a page are device pixels with (0, 0)
// at the first printable pixel; the sheet's corner lies at minus the unprintable
// offsets. A PrintJob belongs to one thread at a time; drawing does not involve the GUI
// thread (the printer device is set up on it). Needs the GUI running.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/draw.h"
#include "platform/gui/printer.h"
#include "platform/gui/types.h"

namespace cantaro::platform::gui {

class PrintJob {
 public:
  // Sets up the device for `settings` (nothing is printed yet).
  explicit PrintJob(const PrinterSettings& settings);
  // Ends the document when it was started and not ended.
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // False when no device could be set up (the GUI is not running, or the toolkit has no
  // printer support); the other calls then do nothing.
  bool Valid() const;
  // True when the job prints into a PDF file.
  bool ToFile() const;
  std::string OutputFile() const;

  // The device's resolution, the size of the whole sheet, and the printable area (its x
  // and y are the unprintable left and top offsets), in device pixels.
  Size PixelsPerInch() const;
  Size SheetSize() const;
  Rect PrintableArea() const;

  // Starts the document. False when the device refuses it (a spooler or file that cannot
  // be opened); the job is then not started. Printing to a file with no file named
  // writes a new "<document or Cantaro Pro report> <date> <time>.pdf" in the current
  // folder (OutputFile() names it once started).
  [[nodiscard]] bool Start(std::string_view document_name);
  bool Started() const;

  // Begins the next page; the context draws on it until EndPage. nullptr when the job is
  // not started or a new page cannot be begun. Owned by the job.
  DrawContext* BeginPage();
  void EndPage();
  // The number of pages begun so far.
  int Pages() const;

  // Finishes the document. False when the device reported a failure.
  bool End();

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace cantaro::platform::gui
