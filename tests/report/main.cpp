// The GUI runs on the process's main thread (the fonts reports measure with need it);
// the test cases run on a procedure thread, as report procedures do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui/gui.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("cantaro-gui-test-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  return cantaro::platform::gui::RunGui(argc, argv, [] { return RUN_ALL_TESTS(); });
}
