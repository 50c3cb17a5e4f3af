#include "app/program.h"

#include <cstdio>

#include "access/transaction.h"
#include "app/file_warning.h"
#include "app/procedures.h"
#include "resources/program_resources.h"
#include "values/error.h"
#include "values/fatal.h"
#include "values/locale.h"
#include "values/messages.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"

namespace cantaro::app {
namespace {

int ShowWarningBox(const Warning& warning) {
  return window::Message(warning.text, warning.caption, warning.icon, warning.buttons,
                         warning.default_button);
}

}  // namespace

int RunCantaro(int argc, char** argv) {
  values::StartLocale();
  values::ClearError();  // a missing environment file is not an error of the program's
  resources::RegisterProgramResources();
  values::RegisterMessageTexts();
  SetWarningPresenter(ShowWarningBox);
  // CloseAllFiles commits an open transaction before it closes anything.
  values::RegisterExitProcedure([] { access::CloseAllFiles(); });

  int result = window::RunProgram(argc, argv, [] {
    Main();
    return 0;
  });
  access::CloseAllFiles();
  if (result < 0) {
    std::fprintf(stderr, "Cantaro Pro: the display could not be opened.\n");
    return 1;
  }
  return result;
}

}  // namespace cantaro::app
