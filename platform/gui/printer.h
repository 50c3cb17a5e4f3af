// The default printer as the report engine needs it before printing: whether there is
// one, its name and resolution, and the printable page size. Print jobs and the
// printer-setup dialog are declared with the printing interface.
#pragma once

#include <string>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

struct PrinterInfo {
  bool available = false;    // false: no printer is installed
  std::string name;          // ANSI
  Size pixels_per_inch;      // device resolution
  Size page_pixels;          // printable area of the default paper, in device pixels
};

// The default printer. With no printer installed, `available` is false and the other
// fields describe printing to a PDF file at 600 pixels per inch on A4, which the
// program offers instead, so that pages can still be laid out and previewed.
PrinterInfo DefaultPrinter();

}  // namespace cantaro::platform::gui
