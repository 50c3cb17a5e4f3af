/*
 * Holds one process-wide copy of the printer settings and converts it to and from the platform's
 * form. The copy is filled on first use, overwritten by SetPrinterSettings, and replaced by
 * PrinterSetup only when the dialog returns settings. A default-printer hook has to be set before
 * that first use to be asked, since the fetch happens once.
 */
#include "window/engine/engine_printer.h"

#include "platform/gui/printer.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {
namespace {

using namespace engine;

struct Printers {
  DefaultPrinterQuery default_printer;
  PrinterSetupDialog dialog;
  PrinterSettings settings;
  bool fetched = false;
};

Printers& State2() {
  static Printers printers;
  return printers;
}

// Only the horizontal resolution is kept: 600 x 1200 becomes 600 here and 600 x 600 when
// ToPlatform turns it back.
PrinterSettings FromPlatform(const platform::gui::PrinterSettings& g) {
  PrinterSettings s;
  s.printer = g.printer;
  s.copies = g.copies;
  s.collate = g.collate;
  s.landscape = g.landscape;
  s.paper = g.paper;
  s.output_file = g.output_file;
  s.resolution = g.pixels_per_inch.width;
  return s;
}

platform::gui::PrinterSettings ToPlatform(const PrinterSettings& s) {
  platform::gui::PrinterSettings g;
  g.available = !s.printer.empty();
  g.printer = s.printer;
  g.copies = s.copies;
  g.collate = s.collate;
  g.landscape = s.landscape;
  g.paper = s.paper;
  g.output_file = s.output_file;
  g.pixels_per_inch = {s.resolution, s.resolution};
  return g;
}

// The platform's dialog: it opens with the platform's process-wide settings, which are
// made the engine's first.
std::optional<PrinterSettings> PlatformDialog(platform::gui::WindowHandle owner,
                                              const PrinterSettings& current) {
  if (FromPlatform(platform::gui::CurrentPrinterSettings()) != current)
    platform::gui::SetPrinterSettings(ToPlatform(current));
  // Cancelling leaves the engine's copy alone, though the platform may already have been given
  // `current` above.
  if (!platform::gui::ShowPrinterSetup(owner)) return std::nullopt;
  return FromPlatform(platform::gui::CurrentPrinterSettings());
}

}  // namespace

void SetPrinterHooks(DefaultPrinterQuery default_printer, PrinterSetupDialog dialog) {
  State2().default_printer = std::move(default_printer);
  State2().dialog = std::move(dialog);
}

PrinterSettings CurrentPrinterSettings() {
  Printers& p = State2();
  if (!p.fetched) {
    // The first use asks for the default printer silently.
    if (p.default_printer) {
      // A query that finds nothing leaves the defaults, with an empty printer name, and is not
      // repeated.
      if (std::optional<PrinterSettings> found = p.default_printer()) p.settings = *found;
    } else {
      p.settings = FromPlatform(platform::gui::CurrentPrinterSettings());
    }
    p.fetched = true;
  }
  return p.settings;
}

void SetPrinterSettings(const PrinterSettings& settings) {
  Printers& p = State2();
  if (p.dialog || p.default_printer) {
    p.settings = settings;
  } else {
    platform::gui::SetPrinterSettings(ToPlatform(settings));
    // Read back, because the platform may keep something other than what it was given.
    p.settings = FromPlatform(platform::gui::CurrentPrinterSettings());
  }
  // Without this the next CurrentPrinterSettings would fetch the default printer over the settings
  // just made.
  p.fetched = true;
}

bool PrinterSetup() {
  PrinterSettings current = CurrentPrinterSettings();
  Printers& p = State2();
  // The conditional yields a temporary, a copy of the hook if there is one, which the reference
  // keeps alive to the end of the function.
  const PrinterSetupDialog& dialog = p.dialog ? p.dialog : PrinterSetupDialog(&PlatformDialog);
  platform::gui::WindowHandle owner = platform::gui::kNoWindow;
  if (EngineWindow* w = CurrentWindow(); w && w->object) owner = w->object->native();
  else if (EngineWindow* frame = FindWindow(State().frame); frame && frame->object)
    owner = frame->object->native();
  // WithoutRunLock starts by unlocking, so it is used only for threads that have a slot.
  std::optional<PrinterSettings> chosen =
      CurrentSlot() >= 0 ? WithoutRunLock([&] { return dialog(owner, current); })
                         : dialog(owner, current);
  if (!chosen) return false;
  p.settings = *chosen;
  return true;
}

}  // namespace cantaro::window
