// Private: pointing a printer device at the printer settings, shared by the settings and
// the print jobs so that both print the same way.
#pragma once

class QPrinter;

namespace cantaro::platform::gui {
struct PrinterSettings;
}

namespace cantaro::platform::gui::detail {

// The resolution of printing to a PDF file (no printer installed, or a file asked for).
inline constexpr int kFileResolution = 600;

// Points `printer` at `settings` (GUI thread): the named printer when it is installed and
// the settings name no output file, else a PDF file (the one named) at kFileResolution;
// then the paper (A4 when none is named or the name is not known), orientation, copies
// (at least 1) and collation.
void ConfigurePrinter(const PrinterSettings& settings, QPrinter& printer);

}  // namespace cantaro::platform::gui::detail
