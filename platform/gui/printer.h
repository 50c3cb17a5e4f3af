// The default printer, the process-wide printer settings and the printer-setup dialog.
// Print jobs are declared with the printing interface.
#pragma once

#include <string>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

struct PrinterInfo {
  bool available = false;  // false: no printer is installed
  std::string name;        // ANSI
  Size pixels_per_inch;    // device resolution
  Size page_pixels;        // printable area of the default paper, in device pixels
};

// The default printer. With no printer installed, `available` is false and the other
// fields describe printing to a PDF file at 600 pixels per inch on A4, which the
// program offers instead, so that pages can still be laid out and previewed.
PrinterInfo DefaultPrinter();

// The printer every later print job uses, as the setup dialog leaves it.
struct PrinterSettings {
  bool available = false;   // false: no printer is installed (printing goes to a file)
  std::string printer;      // the printer's name; empty when printing to a file
  std::string output_file;  // the PDF file printed to, when not empty
  bool landscape = false;
  std::string paper;  // the paper size's key, e.g. "A4", "Letter" (its full name is read too)
  int copies = 1;
  bool collate = false;
  Size pixels_per_inch;  // device resolution
  friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

// The process-wide settings. The first call starts from the default printer (or, with
// none installed, from printing to a PDF file on A4 at 600 pixels per inch).
PrinterSettings CurrentPrinterSettings();

// Replaces the process-wide settings. A printer that is not installed is replaced by
// printing to a file; resolution follows the printer chosen.
void SetPrinterSettings(const PrinterSettings& settings);

// Opens the printer-setup dialog modally over `owner` (kNoWindow: the active window)
// with the process-wide settings, and waits until it closes. Called from a procedure
// thread, the dialog runs on the GUI thread while other calls keep being served. True
// when the user confirmed: the process-wide settings are then those chosen; on cancel
// (or when the GUI is not running) nothing changes.
bool ShowPrinterSetup(WindowHandle owner);

}  // namespace cantaro::platform::gui
