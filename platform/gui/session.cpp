#include "platform/gui/session.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QWidget>

#include "platform/gui/gui_thread.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

struct Handlers {
  std::mutex mutex;
  SessionEndQuery query;
  SessionEndedNotice ended;
  QPointer<QCoreApplication> connected;  // the application object connected to (GUI thread)
  bool asked = false;                    // a session end was asked (GUI thread only)
};

Handlers& State() {
  static Handlers handlers;
  return handlers;
}

// The program's shown top-level windows, oldest first (GUI thread).
std::vector<WindowHandle> TopLevelWindows() {
  std::vector<WindowHandle> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible()) continue;
    const WindowHandle handle = Registry::Get().HandleOf(widget);
    if (handle == kNoWindow) continue;
    const WindowHandle top = Registry::Get().TopOf(handle);
    if (top != kNoWindow && std::find(found.begin(), found.end(), top) == found.end())
      found.push_back(top);
  }
  std::sort(found.begin(), found.end());  // handles grow with creation
  return found;
}

// Asks every window (GUI thread). Every window is asked even after one refused: each
// shows its own refusal.
bool AskOnGui() {
  Handlers& h = State();
  SessionEndQuery query;
  {
    std::lock_guard lock(h.mutex);
    query = h.query;
  }
  if (!query) return true;
  h.asked = true;
  std::vector<WindowHandle> windows = TopLevelWindows();
  if (windows.empty()) windows.push_back(kNoWindow);
  bool agreed = true;
  for (WindowHandle w : windows) agreed = query(w) && agreed;
  return agreed;
}

void CommitData(QSessionManager& manager) {
  // Interaction (the refusal's message box) must be asked for; a manager that denies it
  // is still refused.
  (void)manager.allowsInteraction();
  if (!AskOnGui()) manager.cancel();
  manager.release();
}

// Connects to the application object once (GUI thread).
void Connect() {
  Handlers& h = State();
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || h.connected == app) return;
  h.connected = app;
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, &CommitData);
  // The session ending anyway quits the application; a quit after a refused question is
  // taken as that end. A quit never preceded by the question is the program's own.
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
    Handlers& state = State();
    if (!state.asked) return;
    SessionEndedNotice ended;
    {
      std::lock_guard lock(state.mutex);
      ended = state.ended;
    }
    if (ended) ended();
  });
}

// Every application object is connected as soon as its event loop runs, whether the
// handlers were registered before it or come later (they are read when the question
// arrives).
void OnApplicationBuilt() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), &Connect, Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(OnApplicationBuilt)

void SetSessionEndHandlers(SessionEndQuery query, SessionEndedNotice ended) {
  {
    std::lock_guard lock(State().mutex);
    State().query = std::move(query);
    State().ended = std::move(ended);
  }
  PostToGui(&Connect);  // dropped before the GUI runs: then its start connects
}

bool AskSessionEnd() {
  bool agreed = true;
  RunOnGui([&] {
    Connect();
    agreed = AskOnGui();
  });
  return agreed;
}

}  // namespace cantaro::platform::gui
