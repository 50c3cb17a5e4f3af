// The browse's window cases run as the program's first procedure (the GUI on the main
// thread, the cases on thread 1 holding the run lock), with the program's own resources.
#include <gtest/gtest.h>

#include <cstdlib>

#include "resources/program_resources.h"
#include "tests/common/runtime_dir.h"
#include "values/messages.h"
#include "window/engine/engine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const cantaro::test::PrivateRuntimeDir runtime_dir("browse");
  cantaro::resources::RegisterProgramResources();
  cantaro::values::RegisterMessageTexts();
  return cantaro::window::RunProgram(argc, argv, [] { return RUN_ALL_TESTS(); });
}
