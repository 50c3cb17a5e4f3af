// The GUI thread. RunGui owns the application object. Calls from other threads are put
// on a queue of ours, under our own mutex, and an eventfd wakes the GUI thread's event
// loop (through a socket notifier) to run them. Nothing of the toolkit is allocated on
// the calling thread, so the hand-over is visible to the thread sanitizer as it is. A
// call that never runs (the GUI stopped first) is released when it is destroyed, so no
// caller waits forever.
#include "platform/gui/gui_thread.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStyle>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gui/accessible.h"
#include "platform/gui/gui.h"
#include "platform/gui/input_filter.h"
#include "platform/gui/registry.h"
#include "platform/gui/style.h"
#include "platform/thread.h"

namespace cantaro::platform::gui {
namespace detail {
namespace {

class Completion {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    done_cv_.wait(lock, [this] { return done_; });
  }
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
};

// One carried call; signals its caller when destroyed, whether it ran or not.
struct Call {
  std::function<void()> fn;
  std::shared_ptr<Completion> completion;
  ~Call() {
    if (completion) completion->Finish();
  }
};

class CallQueue {
 public:
  // GUI thread, inside RunGui: starts taking calls.
  bool Open() {
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return false;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The notifier only wakes: the calls run from a posted event, because the event
    // loop does not deliver a notifier again while its own delivery is still running
    // (a call showing a message box would shut out every further call).
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(fd_, &count, sizeof count);
      WakeForNext();
    });
    std::lock_guard lock(mutex_);
    fd_ = fd;
    open_ = true;
    return true;
  }

  // Any thread. False when the queue is closed.
  bool Push(std::unique_ptr<Call> call) {
    int fd = -1;
    {
      std::lock_guard lock(mutex_);
      if (!open_) return false;
      calls_.push_back(std::move(call));
      fd = fd_;
    }
    const std::uint64_t one = 1;
    // The counter only saturates after 2^64 - 2 wake-ups; a failed write still leaves
    // the queue drained at the next wake-up.
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    return true;
  }

  // GUI thread: stops taking calls and releases the callers of those still queued.
  void Close() {
    std::deque<std::unique_ptr<Call>> dropped;
    int fd = -1;
    {
      std::lock_guard lock(mutex_);
      open_ = false;
      dropped.swap(calls_);
      fd = fd_;
      fd_ = -1;
    }
    dropped.clear();
    notifier_.reset();
    if (fd >= 0) close(fd);
  }

 private:
  // Runs the first queued call, outside the lock. A call may open a nested event loop (a
  // message box) that lasts until the user answers; so before running it, the next call
  // (if any) is given a wake-up of its own, which the nested loop delivers.
  void RunNext() {
    std::unique_ptr<Call> call;
    {
      std::lock_guard lock(mutex_);
      if (calls_.empty()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
      if (!calls_.empty()) WakeForNext();
    }
    if (call->fn) call->fn();
  }

  void WakeForNext() {
    QMetaObject::invokeMethod(
        notifier_.get(), [this] { RunNext(); }, Qt::QueuedConnection);
  }

  std::mutex mutex_;
  std::deque<std::unique_ptr<Call>> calls_;
  bool open_ = false;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

CallQueue g_calls;
std::atomic<bool> g_running{false};
std::atomic<std::thread::id> g_gui_thread{};

// A display is needed unless a platform plugin is named; without either the native
// application would abort the process instead of failing.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The toolkit ends the process (abort) when its window platform cannot start, for
// instance when DISPLAY names no X server. Whether it can is therefore tried first in a
// child process, which is allowed to die; platforms without a display (offscreen,
// minimal) always start and are not tried. Returns false with a reason on standard error.
bool DisplayAvailable(int& argc, char** argv) {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return true;
  const std::string display = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  auto refuse = [&](const char* why) {
    std::fprintf(stderr,
                 "cannot start the window platform \"%s\": %s (DISPLAY=\"%s\", "
                 "WAYLAND_DISPLAY=\"%s\")\n",
                 platform.empty() ? "default" : platform.c_str(), why, display.c_str(),
                 wayland.c_str());
    return false;
  };
  if (platform.empty() && display.empty() && wayland.empty()) return refuse("no display is set");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) return true;  // cannot try: let the toolkit start as it will
  if (child == 0) {
    // Silences the toolkit's own report; ours follows in the parent.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    { QGuiApplication probe(argc, argv); }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  return refuse("the display cannot be opened");
}

}  // namespace

bool RunOnGui(const std::function<void()>& fn) {
  if (OnGuiThread()) {
    fn();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  bool ran = false;
  auto call = std::make_unique<Call>();
  call->fn = [&] {
    fn();
    ran = true;
  };
  call->completion = completion;
  if (!g_calls.Push(std::move(call))) return false;
  completion->Wait();
  return ran;
}

void PostToGui(std::function<void()> fn) {
  auto call = std::make_unique<Call>();
  call->fn = std::move(fn);
  g_calls.Push(std::move(call));
}

}  // namespace detail

using namespace detail;

int RunGui(int& argc, char** argv, std::function<int()> first, size_t stack_size) {
  bool expected = false;
  if (g_running.load() || !DisplayAvailable(argc, argv) ||
      !g_running.compare_exchange_strong(expected, true))
    return -1;
  int result = -1;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDefinitionStyle();
    // Until the engine gives a window the program's icon, windows show the desktop's
    // application icon rather than the toolkit's own emblem.
    QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
    g_gui_thread = std::this_thread::get_id();
    if (!g_calls.Open()) {
      g_gui_thread = std::thread::id{};
      g_running = false;
      return -1;
    }
    InstallInputFilter();
    InstallAccessibility();  // our windows described to assistive tools

    platform::Thread procedure;
    const bool started = procedure.Start(
        [&] {
          result = first();
          PostToGui([] { QCoreApplication::exit(0); });
        },
        stack_size);
    if (started) QApplication::exec();

    // Stop accepting calls; those still queued are dropped unrun, which releases their
    // callers.
    g_calls.Close();
    Registry::Get().DestroyAll();
    RemoveInputFilter();
    g_gui_thread = std::thread::id{};
    if (procedure.Joinable()) procedure.Join();
  }
  g_running = false;
  return result;
}

bool GuiRunning() { return g_running.load() && g_gui_thread.load() != std::thread::id{}; }

bool OnGuiThread() { return std::this_thread::get_id() == g_gui_thread.load(); }

}  // namespace cantaro::platform::gui
