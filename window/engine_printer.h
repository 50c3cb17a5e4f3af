// The process-wide printer settings and the printer-setup dialog.
//
// The settings are those every later report prints with. The first use fetches the
// default printer silently; the setup dialog (standard action 0x10) opens owned by the
// current window (or the frame) with the current settings, copies and collation kept in
// the printer's own settings and no selection option; confirming replaces the
// process-wide settings, cancelling changes nothing.
//
// The default printer comes from platform/gui (DefaultPrinter) unless a hook replaces it;
// the dialog is supplied through the second hook (the platform's printer-setup dialog
// where it offers one); without it the command says that no printer setup is available.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/gui/types.h"

namespace cantaro::window {

struct PrinterSettings {
  std::string printer;  // empty: none chosen
  int copies = 1;
  bool collate = false;
  bool landscape = false;
  std::string paper;        // the paper's name
  std::string output_file;  // printing to a file (PDF) when not empty
  friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

using DefaultPrinterQuery = std::function<std::optional<PrinterSettings>()>;
using PrinterSetupDialog = std::function<std::optional<PrinterSettings>(
    platform::gui::WindowHandle owner, const PrinterSettings& current)>;

void SetPrinterHooks(DefaultPrinterQuery default_printer, PrinterSetupDialog dialog);

// The process-wide settings (fetched from the default printer on first use).
PrinterSettings CurrentPrinterSettings();
void SetPrinterSettings(const PrinterSettings& settings);

// The printer-setup dialog. True when the user confirmed (the settings changed). Gives
// up the run lock while the dialog is open.
bool PrinterSetup();

}  // namespace cantaro::window
