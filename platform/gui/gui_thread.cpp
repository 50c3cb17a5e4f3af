// The GUI thread. RunGui owns the application object; calls from other threads travel as
// posted events to a dispatcher object that lives on the GUI thread. A call that never
// runs (the GUI stopped first) is released when its event is destroyed, so no caller can
// wait forever.
#include "platform/gui/gui_thread.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gui/gui.h"
#include "platform/gui/input_filter.h"
#include "platform/gui/registry.h"
#include "platform/thread.h"

namespace cantaro::platform::gui {
namespace detail {
namespace {

// Signals the waiting caller when destroyed: after the call ran, or when its event is
// discarded unrun.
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

class CallEvent : public QEvent {
 public:
  static QEvent::Type Id() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  CallEvent(std::function<void()> fn, std::shared_ptr<Completion> completion)
      : QEvent(Id()), fn_(std::move(fn)), completion_(std::move(completion)) {}
  ~CallEvent() override {
    if (completion_) completion_->Finish();
  }
  void Run() {
    auto fn = std::move(fn_);
    if (fn) fn();
  }

 private:
  std::function<void()> fn_;
  std::shared_ptr<Completion> completion_;
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == CallEvent::Id()) {
      static_cast<CallEvent*>(e)->Run();
      return true;
    }
    return QObject::event(e);
  }
};

std::mutex g_post_mutex;                // guards g_dispatcher against RunGui's teardown
Dispatcher* g_dispatcher = nullptr;
std::atomic<bool> g_running{false};
std::atomic<std::thread::id> g_gui_thread{};

bool Post(std::function<void()> fn, std::shared_ptr<Completion> completion) {
  std::lock_guard lock(g_post_mutex);
  if (g_dispatcher == nullptr) return false;
  QCoreApplication::postEvent(g_dispatcher, new CallEvent(std::move(fn), std::move(completion)));
  return true;
}

// A display is needed unless a platform plugin is named; without either the native
// application would abort the process instead of failing.
bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

bool RunOnGui(const std::function<void()>& fn) {
  if (OnGuiThread()) {
    fn();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  bool ran = false;
  if (!Post([&] { fn(); ran = true; }, completion)) return false;
  completion->Wait();
  return ran;
}

void PostToGui(std::function<void()> fn) { Post(std::move(fn), nullptr); }

}  // namespace detail

using namespace detail;

int RunGui(int& argc, char** argv, std::function<int()> first, size_t stack_size) {
  bool expected = false;
  if (!DisplayAvailable() || !g_running.compare_exchange_strong(expected, true)) return -1;
  int result = -1;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    g_gui_thread = std::this_thread::get_id();
    auto dispatcher = std::make_unique<Dispatcher>();
    {
      std::lock_guard lock(g_post_mutex);
      g_dispatcher = dispatcher.get();
    }
    InstallInputFilter();

    platform::Thread procedure;
    const bool started = procedure.Start(
        [&] {
          result = first();
          PostToGui([] { QCoreApplication::exit(0); });
        },
        stack_size);
    if (started) QApplication::exec();

    // Stop accepting calls; events still queued are destroyed unrun, which releases
    // their callers.
    {
      std::lock_guard lock(g_post_mutex);
      g_dispatcher = nullptr;
    }
    dispatcher.reset();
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
