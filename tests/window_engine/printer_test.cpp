// The printer-setup command through the platform's dialog, and the desktop session's
// end question as the engine answers it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSpinBox>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/gui_thread.h"
#include "platform/gui/printer.h"
#include "platform/gui/session.h"
#include "platform/thread.h"
#include "support.h"
#include "window/engine.h"
#include "window/engine_printer.h"
#include "window/frame_shutdown.h"

namespace cantaro::window {
namespace {

using testing::kReference;

// Acts on every modal widget of type T that appears (GUI thread) until stopped.
template <class T>
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(T&)> act) : act_(std::move(act)) {
    EXPECT_TRUE(thread_.Start(
        [this] {
          while (!stop_) {
            platform::gui::detail::RunOnGui([this] {
              auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
              if (widget == nullptr || !widget->isVisible()) return;
              ++seen_;
              act_(*widget);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        },
        0));
  }
  ~ModalDriver() { Stop(); }
  // Stops acting; how many widgets were acted on.
  int Stop() {
    stop_ = true;
    if (!joined_) thread_.Join();
    joined_ = true;
    return seen_;
  }

 private:
  std::function<void(T&)> act_;
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  bool joined_ = false;
  platform::Thread thread_;
};

PrinterSettings ToAFile() {
  PrinterSettings s;
  s.output_file = (std::filesystem::temp_directory_path() /
                   ("cantaro-engine-printer-" + std::to_string(getpid()) + ".pdf")).string();
  s.copies = 2;
  s.landscape = true;
  s.paper = "A5";
  return s;
}

// The command opens the platform's dialog with the engine's settings; cancelling keeps
// them, confirming makes the choice the settings of both the engine and the platform
// (which print jobs read).
TEST(PrinterSetup, CancelKeepsAndConfirmReplacesTheProcessWideSettings) {
  SetPrinterSettings(ToAFile());
  const PrinterSettings before = CurrentPrinterSettings();
  ASSERT_EQ(before.copies, 2);
  ASSERT_EQ(before.paper, "A5");
  {
    ModalDriver<QDialog> cancel([](QDialog& dialog) {
      if (auto* copies = dialog.findChild<QSpinBox*>("copies")) copies->setValue(7);
      dialog.reject();
    });
    EXPECT_FALSE(PrinterSetup());
    EXPECT_EQ(cancel.Stop(), 1);
  }
  EXPECT_EQ(CurrentPrinterSettings(), before);

  int shown = 0;
  {
    ModalDriver<QDialog> confirm([&](QDialog& dialog) {
      if (auto* copies = dialog.findChild<QSpinBox*>("copies")) {
        shown = copies->value();
        copies->setValue(4);
      }
      dialog.accept();
    });
    EXPECT_TRUE(PrinterSetup());
    EXPECT_EQ(confirm.Stop(), 1);
  }
  EXPECT_EQ(shown, 2);
  const PrinterSettings after = CurrentPrinterSettings();
  EXPECT_EQ(after.copies, 4);
  EXPECT_EQ(after.paper, "A5");
  EXPECT_TRUE(after.landscape);
  EXPECT_EQ(after.output_file, before.output_file);
  const platform::gui::PrinterSettings platform_side = platform::gui::CurrentPrinterSettings();
  EXPECT_EQ(platform_side.copies, 4);
  EXPECT_EQ(platform_side.paper, "A5");
}

struct SeenBox {
  std::string text;
  std::string caption;
  bool warning = false;
};

// The frame refuses without a box; every other top-level window refuses with the
// message in front of itself. The session is told no either way.
TEST(SessionEnd, TheFrameRefusesQuietlyAndAnotherWindowWithTheMessage) {
  testing::RegisterTestWindows();
  InstallSessionEndAnswers();
  std::mutex mutex;
  std::vector<SeenBox> boxes;
  auto record = [&](QMessageBox& box) {
    std::lock_guard lock(mutex);
    boxes.push_back({box.text().toStdString(), box.windowTitle().toStdString(),
                     box.icon() == QMessageBox::Warning});
    box.accept();
  };

  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  {
    ModalDriver<QMessageBox> driver(record);
    EXPECT_FALSE(platform::gui::AskSessionEnd());
    driver.Stop();
  }
  EXPECT_TRUE(boxes.empty());

  Window other(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(other));
  {
    ModalDriver<QMessageBox> driver(record);
    EXPECT_FALSE(platform::gui::AskSessionEnd());
    driver.Stop();
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Application still active.\n\nQuit the application before quitting Windows.");
  EXPECT_EQ(boxes[0].caption, ProgramName());
  EXPECT_EQ(boxes[0].caption, "test_window_engine");
  EXPECT_TRUE(boxes[0].warning);
  CloseWindow(other);
  CloseWindow(frame);
}

}  // namespace
}  // namespace cantaro::window
