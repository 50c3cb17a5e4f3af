/*
 * Carries one file error from the error state to a message, and then either back to the caller or
 * into the program's end. The presenter sits in a process-wide slot that SetWarningPresenter fills
 * and FileWarning reads. The halt rule of the composed warning, not the kind itself, decides
 * whether the pressed button is returned.
 */
#include "app/file_warning.h"

#include <cstdio>

#include "app/saved_error.h"
#include "values/error.h"
#include "values/fatal.h"

namespace cantaro::app {
namespace {

WarningPresenter& Presenter() {
  static WarningPresenter presenter;
  return presenter;
}

CurrentError ReadCurrentError() {
  return CurrentError{values::GetErrorCode(), values::GetErrorText(), values::GetDriverErrorCode(),
                      values::GetDriverErrorText()};
}

}  // namespace

void SetWarningPresenter(WarningPresenter presenter) { Presenter() = std::move(presenter); }

int PresentWithoutDisplay(const Warning& warning) {
  std::fprintf(stderr, "%s: %s\n", warning.caption.c_str(), warning.text.c_str());
  std::fflush(stderr);
  return warning.default_button;
}

int FileWarning(int kind, std::string_view a, std::string_view b) {
  // Text and effective code both come from this one snapshot and the saved capture, so both are
  // worked out before the capture is cleared.
  const CurrentError current = ReadCurrentError();
  const std::string e = ErrorTextE(SavedErrorState(), current);
  const int32_t effective = EffectiveErrorCode(SavedErrorState(), current);
  ClearSavedError();  // a capture serves exactly one message

  std::optional<Warning> warning = ComposeWarning(kind, a, b, e, effective);
  if (!warning) return 0;
  const int pressed = Presenter() ? Presenter()(*warning) : PresentWithoutDisplay(*warning);

  switch (warning->halt) {
    case HaltRule::kNever: return pressed;
    case HaltRule::kUnlessYes:
      // A box closed without an answer is taken as No: the keys stay unusable.
      if (pressed == kButtonYes) return kButtonYes;
      break;
    case HaltRule::kAlways: break;
  }
  // Nothing is returned after this, so Halt must not come back.
  values::Halt(kFileErrorExitCode, warning->halt_message);
}

}  // namespace cantaro::app
