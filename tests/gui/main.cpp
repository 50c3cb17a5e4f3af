// The GUI runs on the process's main thread; the test cases run on a procedure thread,
// as the program's procedures do.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/gui.h"
#include "tests/common/runtime_dir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const cantaro::test::PrivateRuntimeDir runtime_dir("gui");
  return cantaro::platform::gui::RunGui(argc, argv, [] { return RUN_ALL_TESTS(); });
}
