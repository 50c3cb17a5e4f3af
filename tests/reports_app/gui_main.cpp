// The preview's window cases run as the program's first procedure (the GUI on the main
// thread, the cases on thread 1 holding the run lock), with the program's own resources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "resources/program_resources.h"
#include "values/messages.h"
#include "window/engine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("cantaro-preview-test-" + std::to_string(getpid())))
                                .string();
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  cantaro::resources::RegisterProgramResources();
  cantaro::values::RegisterMessageTexts();
  return cantaro::window::RunProgram(argc, argv, [] { return RUN_ALL_TESTS(); });
}
