// What assistive tools (screen readers, test drivers speaking AT-SPI) learn about our
// windows and controls.
//
// The platform's standard controls describe themselves: buttons, radios, check boxes,
// group boxes, tabs, menus and their items by their texts without the "&" key-letter
// mark, windows by their titles, with their disabled, hidden, checked, focused and
// default states. What the engine draws itself says nothing by itself; through these
// calls the engine says what it is:
//
//   - a name, a description and a role for any window or control;
//   - the label of a control (an entry or spin box is named by its prompt);
//   - for a list of its own drawing, the table it shows: column headers, the rows of the
//     current page with each cell's text as drawn, the selected row.
//
// Without a call, windows the engine draws are described by their registered class:
// "OrvList" is a table (empty until SetAccessibleTable), "OrvImage" a picture,
// "OrvPanel" a panel, "OrvString" a static text named by its window text, "OrvMessage" an
// alert whose description is the text it shows; an entry, spin box or multi-line text
// created right after an "OrvPrompt" in the same parent is labelled by that prompt.
//
// Threads: every function may be called from any thread once RunGui has started, like
// the functions of gui.h; unknown handles are ignored. Texts are ANSI.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

// Registers our descriptions with the toolkit's accessibility layer. RunGui's GUI thread
// calls it once the native application exists; every function below calls it too, so
// that it is in force before the first window is described. Idempotent.
void InstallAccessibility();

// What a window or control is, where its kind and class do not say it.
enum class AccessibleRole : std::uint8_t {
  kAutomatic,   // by kind and class (above)
  kStaticText,  // text that is read, not edited
  kPicture,     // an image
  kPanel,       // a plain rectangle, a frame behind other controls
  kTable,       // a list of rows and columns
  kAlert,       // a message box: a dialog that tells something and waits for a button
  kGrouping,    // a box that groups controls
};
void SetAccessibleRole(WindowHandle window, AccessibleRole role);

// The name read for a window or control; "&" key-letter marks are removed ("&&" stays
// one "&"). An empty name gives back the automatic one (title, text or label).
void SetAccessibleName(WindowHandle window, const std::string& name);

// A longer description read after the name (what a picture shows, what a panel holds).
// Empty: none.
void SetAccessibleDescription(WindowHandle window, const std::string& description);

// Names `control` by `label` (a prompt): the label's text, without "&", becomes the
// control's name and assistive tools see the two as label and labelled. kNoWindow
// removes an earlier label.
void SetAccessibleLabel(WindowHandle control, WindowHandle label);

// The table a list of the engine's drawing shows. Coordinates are pixels in the list's
// client area, as drawn.
struct AccessibleColumn {
  std::string header;  // lines of a header of several lines joined by "\n"
  int left = 0;        // first pixel column of the cell
  int right = -1;      // last pixel column; right < left: the column shows no cell
};
struct AccessibleRow {
  std::vector<std::string> cells;  // one per column, each as drawn (through its picture)
  int y = 0;                       // top of the row
  int height = 0;
};
struct AccessibleTable {
  std::vector<AccessibleColumn> columns;
  std::vector<AccessibleRow> rows;  // the rows of the current page, top first
  int selected = -1;                // index into rows of the highlighted row, -1 none
  // Selecting a row through an assistive tool. Called on the GUI thread with the index
  // into rows; like an EventSink it must only queue. Unset: the row is clicked (a left
  // button press and release at the middle of its first visible cell reach the list
  // exactly as the user's click would).
  std::function<void(int row)> select_row;
};
// Replaces the table `list` shows (and makes the list's role kTable). Assistive tools
// hear that the rows changed, and that the selection moved when it did.
void SetAccessibleTable(WindowHandle list, const AccessibleTable& table);

// The scroll actions a list offers assistive tools ("Scroll Up", "Scroll Down",
// "Page Up", "Page Down", "Scroll Top", "Scroll Bottom") reach it as the keys Up, Down,
// Page Up, Page Down, Home and End would, so that moving beyond the current
// page takes the same path as the keyboard. The names, in this order:
std::vector<std::string> AccessibleScrollActions();

}  // namespace cantaro::platform::gui
