/*
 * Ends the program, on a fatal error or on request. RaiseFatal builds a message, shows it and
 * passes on to Halt unless shutdown is under way; Halt runs the registered procedures once and
 * leaves the process. The box handler and the procedure lists share one mutex, held just long
 * enough to copy or change them, while the flags are atomics read without it.
 */
#include "values/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/debug_assert.h"
#include "values/error.h"

namespace cantaro::values {
namespace {

struct StopState {
  std::mutex mutex;
  StopBoxHandler box;
  std::vector<std::function<void()>> exit_procedures;
  std::vector<std::function<void()>> termination_routines;
};

StopState& TheStopState() {
  static StopState state;
  return state;
}

std::atomic<bool> quit_requested{false};
std::atomic<bool> shutdown_underway{false};
std::atomic<bool> halt_started{false};
// True on a thread while its stop box handler runs (which must not stop the program).
thread_local bool in_stop_box = false;

void ShowStopBox(std::string_view caption, std::string_view text) {
  // The handler is copied out so that it runs with the mutex free: a modal box may stay open for
  // long, and other threads can still register procedures meanwhile.
  StopBoxHandler box;
  {
    StopState& state = TheStopState();
    std::lock_guard lock(state.mutex);
    box = state.box;
  }
  if (box) {
    in_stop_box = true;
    box(caption, text);
    in_stop_box = false;
    return;
  }
  // No window engine yet: the message goes to standard error.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void RunNewestFirst(std::vector<std::function<void()>> procedures) {
  for (auto it = procedures.rbegin(); it != procedures.rend(); ++it) {
    if (*it) (*it)();
  }
}

}  // namespace

void SetStopBoxHandler(StopBoxHandler handler) {
  StopState& state = TheStopState();
  std::lock_guard lock(state.mutex);
  state.box = std::move(handler);
}

std::string FatalMessage(int code, std::optional<std::string_view> extra_text) {
  std::string message;
  if (code != 0) {
    PostError(code);
    message = GetErrorText();
    // For an all-blank text find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text
    // is erased.
    message.erase(message.find_last_not_of(' ') + 1);
    if (message.size() > kFatalTextLimit) message.resize(kFatalTextLimit);
    if (extra_text) message += " : ";
  }
  if (extra_text) message += *extra_text;
  // The extra text gets the room that is left: after a 250-character error text, " : " and its
  // first two characters.
  if (message.size() > kFatalTextLimit) message.resize(kFatalTextLimit);
  return message;
}

void RaiseFatal(int code, std::optional<std::string_view> extra_text) {
  CANTARO_ASSERT(!in_stop_box);
  std::string message = FatalMessage(code, extra_text);
  ShowStopBox(kRuntimeErrorCaption, message);
  RequestQuit();
  if (!ShutdownUnderway()) Halt(kFatalExitCode);
}

void Halt(int exit_code, std::optional<std::string_view> message) {
  CANTARO_ASSERT(!in_stop_box);
  if (message) ShowStopBox(kHaltCaption, *message);
  RequestQuit();
  // exchange() lets one caller through. A procedure that calls Halt itself, or a second thread,
  // skips the block and ends the process with its own exit code, even if the first run is
  // unfinished.
  if (!halt_started.exchange(true)) {
    std::vector<std::function<void()>> exit_procedures;
    std::vector<std::function<void()>> termination_routines;
    {
      StopState& state = TheStopState();
      std::lock_guard lock(state.mutex);
      // The lists are copied because a procedure may register another, which would block if the
      // mutex were still held. Whatever is registered from here on is not run.
      exit_procedures = state.exit_procedures;
      termination_routines = state.termination_routines;
    }
    RunNewestFirst(std::move(exit_procedures));
    RunNewestFirst(std::move(termination_routines));
  }
  // The process ends without running static destructors: other threads may still be
  // running, and everything that must be finished was done by the procedures above.
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

void RegisterExitProcedure(std::function<void()> procedure) {
  StopState& state = TheStopState();
  std::lock_guard lock(state.mutex);
  state.exit_procedures.push_back(std::move(procedure));
}

void RegisterTerminationRoutine(std::function<void()> routine) {
  StopState& state = TheStopState();
  std::lock_guard lock(state.mutex);
  state.termination_routines.push_back(std::move(routine));
}

bool QuitRequested() { return quit_requested.load(); }
void RequestQuit() { quit_requested.store(true); }

void SetShutdownUnderway(bool underway) { shutdown_underway.store(underway); }
bool ShutdownUnderway() { return shutdown_underway.load(); }

}  // namespace cantaro::values
