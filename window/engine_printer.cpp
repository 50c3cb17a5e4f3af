/*
 * Keeps one process-wide set of printer settings, filled on the first read and replaced by a
 * direct set or a confirmed setup dialog. The default-printer hook is consulted only during that
 * first fetch, so installing it later has no effect on the settings. PrinterSetup reads through
 * CurrentPrinterSettings and so can trigger the fetch itself.
 */
#include "window/engine_printer.h"

#include "platform/gui/printer.h"
#include "window/engine_state.h"
#include "window/message_box.h"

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
      if (std::optional<PrinterSettings> found = p.default_printer()) p.settings = *found;
    } else if (platform::gui::PrinterInfo info = platform::gui::DefaultPrinter(); info.available) {
      p.settings.printer = info.name;
    }
    // Set even when nothing was found, so a failed query is not repeated and the printer name
    // stays empty.
    p.fetched = true;
  }
  return p.settings;
}

void SetPrinterSettings(const PrinterSettings& settings) {
  State2().settings = settings;
  // Keeps a later first read from overwriting these settings with the default printer.
  State2().fetched = true;
}

bool PrinterSetup() {
  PrinterSettings current = CurrentPrinterSettings();
  Printers& p = State2();
  if (!p.dialog) {
    (void)Message("Printer setup is not available.", "Print Setup", ExclamationIconName());
    return false;
  }
  platform::gui::WindowHandle owner = platform::gui::kNoWindow;
  if (EngineWindow* w = CurrentWindow(); w && w->object)
    owner = w->object->native();
  else if (EngineWindow* frame = FindWindow(State().frame); frame && frame->object)
    owner = frame->object->native();
  // Only a thread with a slot gives up the run lock; the dialog works on a copy taken before that.
  std::optional<PrinterSettings> chosen =
      CurrentSlot() >= 0 ? WithoutRunLock([&] { return p.dialog(owner, current); })
                         : p.dialog(owner, current);
  if (!chosen) return false;
  p.settings = *chosen;
  return true;
}

}  // namespace cantaro::window
