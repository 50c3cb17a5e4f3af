// The GUI test programs' private runtime directory: Qt wants XDG_RUNTIME_DIR, which a
// build machine's shell often lacks. When it is unset, a directory of the process's own
// (mode 0700) is made under the temporary directory for the run and removed after it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace cantaro::test {

class PrivateRuntimeDir {
 public:
  explicit PrivateRuntimeDir(const std::string& program) {
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
    dir_ = std::filesystem::temp_directory_path() /
           ("cantaro-" + program + "-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~PrivateRuntimeDir() {
    if (dir_.empty()) return;
    std::error_code ignored;  // a leftover directory is no reason to fail the run
    std::filesystem::remove_all(dir_, ignored);
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

 private:
  std::filesystem::path dir_;
};

}  // namespace cantaro::test
