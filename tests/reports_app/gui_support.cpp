/*
 * Polls test conditions with the run lock dropped between checks, and reads window titles on the
 * GUI thread.
 */
#include "gui_support.h"

#include <QApplication>
#include <QWidget>

#include "platform/gui/gui_thread.h"
#include "platform/thread.h"

namespace cantaro::app::testing {

bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    // The caller must hold the lock on entry; each check runs with it held again.
    platform::RunLock().unlock();
    platform::SleepMs(10);
    platform::RunLock().lock();
  }
  // The loop ends on a sleep, so the condition gets one last check.
  return condition();
}

bool WindowShown(const std::string& title) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle().toStdString() == title) return true;
    return false;
  });
}

}  // namespace cantaro::app::testing
