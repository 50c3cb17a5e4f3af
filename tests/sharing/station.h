// Another station on the same song file: a child process made by fork, driven through two
// pipes. The parent must have no file open when it forks (the child would share its open
// file descriptions, and with them its locks). The child's body talks back with Report
// and waits with Await; it ends with _exit, so that nothing of the test framework runs
// in it and nothing is written or closed behind the body's back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace cantaro::testing {

class Station {
 public:
  explicit Station(const std::function<int(Station&)>& body) {
    if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child_[1]);
      close(to_parent_[0]);
      _exit(body(*this));
    }
    close(to_child_[0]);
    close(to_parent_[1]);
  }
  ~Station() {
    if (pid_ > 0 && !joined_) (void)Join();
    close(to_child_[1]);
    close(to_parent_[0]);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  bool Started() const { return pid_ > 0; }

  // Parent side: tells the station to go on; waits for its next report (0 when it ended).
  void Go(char c = 'g') { (void)!write(to_child_[1], &c, 1); }
  char Wait() {
    char c = 0;
    return read(to_parent_[0], &c, 1) == 1 ? c : 0;
  }
  // Waits for the station to end; its exit code, or -1 when it did not exit normally.
  int Join() {
    joined_ = true;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Child side.
  void Report(char c) { (void)!write(to_parent_[1], &c, 1); }
  char Await() {
    char c = 0;
    return read(to_child_[0], &c, 1) == 1 ? c : 0;
  }

 private:
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool joined_ = false;
};

}  // namespace cantaro::testing
