// Properties of the printer object and the system object (property.h).
#include <algorithm>
#include <cstdlib>

#include "platform/gui/gui.h"
#include "values/string_stack.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/engine.h"
#include "window/engine/engine_printer.h"
#include "window/engine/engine_state.h"
#include "window/engine/property.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace gui = platform::gui;

// The copy gives atoi the null terminator that a string_view does not promise. Text that does not
// start with a number reads as 0, and "12 pages" reads as 12.
int ToInt(std::string_view v) { return std::atoi(std::string(v).c_str()); }

std::string Flag(bool on) { return on ? "1" : "0"; }

// Folds an array element into its number, as for windows and controls.
void Normalise(int& property, int& index) {
  // An index of 3 turns number N into N + 2 with index 0, and an index of 1 leaves N itself. An
  // index of 0 or less, or a number outside the array range, passes through unchanged.
  if (property >= prop::kArrayBase && property < prop::kIndexedBase && index > 0) {
    property += index - 1;
    index = 0;
  }
}

std::string PrinterGet(int property) {
  const PrinterSettings s = CurrentPrinterSettings();
  switch (property) {
    case prop::kText: return s.printer;
    case prop::kPrinterCopies: return std::to_string(s.copies);
    case prop::kPrinterCollate: return Flag(s.collate);
    case prop::kPrinterLandscape: return Flag(s.landscape);
    case prop::kPrinterPaper: return s.paper;
    case prop::kPrinterOutputFile: return s.output_file;
    case prop::kPrinterResolution: return std::to_string(s.resolution);
    default: return {};
  }
}

void PrinterSet(int property, std::string_view value) {
  // Starts from the current settings, so that the fields this property does not address keep their
  // values when the whole set goes back.
  PrinterSettings s = CurrentPrinterSettings();
  switch (property) {
    case prop::kText: s.printer.assign(value); break;
    case prop::kPrinterCopies:
      // A printer prints at least one copy.
      s.copies = std::max(1, ToInt(value));
      break;
    // A number other than 0 switches the flag on. A word such as "yes" has no leading number,
    // reads as 0 and switches it off.
    case prop::kPrinterCollate: s.collate = ToInt(value) != 0; break;
    case prop::kPrinterLandscape: s.landscape = ToInt(value) != 0; break;
    case prop::kPrinterPaper: s.paper.assign(value); break;
    case prop::kPrinterOutputFile: s.output_file.assign(value); break;
    default: return;  // unknown, or the resolution (it follows the printer chosen)
  }
  // The settings go through as a whole, so that a printer that is not installed is
  // replaced by printing to a file, as the setup dialog's choice would be.
  SetPrinterSettings(s);
}

EngineWindow* OpenFrame() {
  EngineWindow* frame = FindWindow(State().frame);
  // Callers go on to use the native handle, so a frame that is registered but has no object, or
  // whose object is not open, counts as no frame.
  return frame && frame->object && frame->object->is_open() ? frame : nullptr;
}

int RunningThreads() {
  const Engine& e = State();
  return static_cast<int>(
      std::count_if(e.slots.begin(), e.slots.end(), [](const ThreadSlot& s) { return s.used; }));
}

std::string SystemGet(int property, int index) {
  EngineWindow* frame = OpenFrame();
  switch (property) {
    case prop::kText:
      // Cut to at most 256 bytes; a shorter caption comes back whole, and without an open frame
      // the text is empty.
      return frame ? gui::GetText(frame->object->native()).substr(0, 256) : std::string();
    case prop::kStatusText:
      // Uses find rather than the subscript operator, so that reading a zone that was never set
      // does not add an empty entry for it.
      if (frame)
        if (auto it = frame->status_texts.find(index); it != frame->status_texts.end())
          return it->second;
      return {};
    // This and the remaining numbers answer without an open frame too.
    case prop::kSystemThread: return std::to_string(ThreadNumber());
    case prop::kSystemThreads: return std::to_string(RunningThreads());
    case prop::kSystemModal: return std::to_string(ModalCount());
    case prop::kSystemFrameOpen: return Flag(frame != nullptr);
    default: return {};
  }
}

void SystemSet(int property, int index, std::string_view value) {
  EngineWindow* frame = OpenFrame();
  if (!frame) return;  // the frame's settings need the frame
  switch (property) {
    case prop::kText: gui::SetText(frame->object->native(), std::string(value)); return;
    case prop::kStatusText:
      // Zones count from 1 here and from 0 in the native status bar, so index 1 sets native zone
      // 0. An index of 0 or less is ignored.
      if (index >= 1) {
        // Kept beside the native text because SystemGet answers from this map and does not ask the
        // status bar.
        frame->status_texts[index] = std::string(value);
        gui::SetStatusText(frame->object->native(), index - 1, std::string(value));
      }
      return;
    default: return;  // unknown or get-only: ignored, as on a control
  }
}

}  // namespace

std::optional<PropertyObject> PropertyObjectOf(int target_window) {
  switch (target_window) {
    case static_cast<int>(PropertyObject::kPrinter): return PropertyObject::kPrinter;
    case static_cast<int>(PropertyObject::kSystem): return PropertyObject::kSystem;
    default: return std::nullopt;
  }
}

// The printer branch drops the index after folding, since its properties have no elements; the
// system branch needs it for the status zones.
std::string GetProperty(PropertyObject object, int property, int index) {
  Normalise(property, index);
  return object == PropertyObject::kPrinter ? PrinterGet(property) : SystemGet(property, index);
}

void SetProperty(PropertyObject object, int property, std::string_view value, int index) {
  Normalise(property, index);
  if (object == PropertyObject::kPrinter) PrinterSet(property, value);
  else SystemSet(property, index, value);
}

void PushProperty(PropertyObject object, int property, int index) {
  values::PushCopy(GetProperty(object, property, index));
}

// The value leaves the stack before the property is looked at, so a property that the object
// ignores still uses up its string and the stack stays balanced.
void PopProperty(PropertyObject object, int property, int index) {
  std::string value = values::PopString();
  SetProperty(object, property, value, index);
}

}  // namespace cantaro::window
