// The process-wide printer settings and the printer-setup dialog.
//
// The settings are those every later report prints with. The first use fetches the
// default printer silently; the setup dialog (standard action 0x10) opens owned by the
// current window (or the frame) with the current settings, copies and collation kept in
// the printer's own settings and no selection option; confirming replaces the
// process-wide settings, cancelling changes nothing.
//
// The default printer and the dialog are platform/gui's (CurrentPrinterSettings,
// ShowPrinterSetup) unless hooks replace them; the settings the platform's dialog returns
// are also the platform's process-wide ones, so that print jobs use them.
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
  int resolution = 0;       // pixels per inch of the printer chosen; 0: not known
  friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

using DefaultPrinterQuery = std::function<std::optional<PrinterSettings>()>;
using PrinterSetupDialog = std::function<std::optional<PrinterSettings>(
    platform::gui::WindowHandle owner, const PrinterSettings& current)>;

// Replaces the platform's default printer and dialog (empty functions: the platform's).
void SetPrinterHooks(DefaultPrinterQuery default_printer, PrinterSetupDialog dialog);

// The process-wide settings (fetched from the default printer on first use). Setting them
// without hooks also sets the platform's, as the platform keeps them (a printer not
// installed becomes printing to a file).
PrinterSettings CurrentPrinterSettings();
void SetPrinterSettings(const PrinterSettings& settings);

// The printer-setup dialog. True when the user confirmed (the settings changed). Gives
// up the run lock while the dialog is open.
bool PrinterSetup();

}  // namespace cantaro::window
