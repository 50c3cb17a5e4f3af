// FileWarning: the one way the catalogue tells the user about a file error.
//
// It builds the error text from the captured error (or the current one), forgets the
// capture, composes the message of the kind (warning_text.h), shows it and returns the
// flag of the button pressed. Kinds 1, 3, 4 and 5, and kind 2 answered anything but Yes,
// then end the program in the orderly way (values::Halt) with their halt message.
#pragma once

#include <functional>
#include <string_view>

#include "app/warning_text.h"

namespace cantaro::app {

// The exit status of a program ended by a file error. The halt is orderly, but the
// program did not do what it was started for, so the status says so.
inline constexpr int kFileErrorExitCode = 1;

// Shows `kind` with the texts A and B; returns the button flag (kind 2: 2 after Yes), or
// 0 for a kind outside the table (nothing is shown). Does not return for the kinds that
// end the program. Called on a procedure thread.
int FileWarning(int kind, std::string_view a = {}, std::string_view b = {});

// Shows a composed warning and returns the flag of the button pressed (0 when the box was
// closed without one).
using WarningPresenter = std::function<int(const Warning&)>;

// Replaces the presenter. The program installs its message box at start-up; without one
// (an empty function) the warning goes to standard error and the default button is
// taken. Not thread-safe: set before procedures run.
void SetWarningPresenter(WarningPresenter presenter);

// The presenter used without a display.
int PresentWithoutDisplay(const Warning& warning);

}  // namespace cantaro::app
