// The window-opening tests run inside the native event loop: RunGui starts the tests on a
// thread of their own, as the program runs its procedures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui/gui.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    std::string dir = (std::filesystem::temp_directory_path() / "cantaro-test-runtime").string();
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
  }
  int result = cantaro::platform::gui::RunGui(argc, argv, [] { return RUN_ALL_TESTS(); });
  return result;
}
