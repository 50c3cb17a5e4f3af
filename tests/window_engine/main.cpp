// The cases run as the program's first procedure: the GUI on the main thread, the cases
// on thread 1 holding the run lock, as the program's own MAIN does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/runtime_dir.h"
#include "window/engine/engine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const cantaro::test::PrivateRuntimeDir runtime_dir("engine");
  return cantaro::window::RunProgram(argc, argv, [] { return RUN_ALL_TESTS(); });
}
