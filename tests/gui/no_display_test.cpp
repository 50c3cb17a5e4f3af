// Without a display the GUI does not start: RunGui returns -1 and says why on standard
// error, where the toolkit alone would end the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <string>

namespace {

// Runs the helper program through a shell with the display variables removed, then checks its exit
// status and its output, in which standard error is merged. RunHelper fills a HelperRun; its
// status stays -1 when the pipe could not be opened, which matches neither the 3 expected without
// a display nor the 0 expected with a platform.
struct HelperRun {
  int status = -1;
  std::string output;
};

HelperRun RunHelper(const std::string& environment) {
  HelperRun run;
  // env removes the variables first and then applies the assignments in environment, so a case can
  // set DISPLAY again to a value of its own.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              environment + " " CANTARO_NO_DISPLAY_HELPER " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  // A death by signal becomes 128 plus the signal's number: an abort, signal 6, reads as 134 and
  // not as 3.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(NoDisplay, RunGuiReturnsMinusOneWithAReasonInsteadOfAborting) {
  const struct {
    const char* name;
    const char* environment;
  } cases[] = {
      {"nothing set", ""},
      {"xcb without DISPLAY", "QT_QPA_PLATFORM=xcb"},
      {"DISPLAY naming no server", "QT_QPA_PLATFORM=xcb DISPLAY=:65531"},
      {"default platform, DISPLAY naming no server", "DISPLAY=:65531"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HelperRun run = RunHelper(c.environment);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("cannot start the window platform"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("RunGui returned -1"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("first ran"), std::string::npos) << run.output;
  }
  // The same program starts where there is a platform.
  const HelperRun offscreen = RunHelper("QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(offscreen.status, 0) << offscreen.output;
  EXPECT_NE(offscreen.output.find("first ran"), std::string::npos) << offscreen.output;
}

}  // namespace
