// A program that only starts the GUI: the test of a missing display runs it with the
// display taken away. Prints whether its first procedure ran and what RunGui returned;
// exits with 3 when RunGui returned -1.
#include <cstdio>

#include "platform/gui/gui.h"

int main(int argc, char** argv) {
  const int result = cantaro::platform::gui::RunGui(argc, argv, [] {
    std::printf("first ran\n");
    return 0;
  });
  std::printf("RunGui returned %d\n", result);
  return result == -1 ? 3 : 0;
}
