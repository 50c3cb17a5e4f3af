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
#include "values/string_stack.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/engine.h"
#include "window/engine/engine_printer.h"
#include "window/engine/frame_shutdown.h"
#include "window/engine/property.h"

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
                   ("cantaro-engine-printer-" + std::to_string(getpid()) + ".pdf"))
                      .string();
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

// The printer object reads and writes the process-wide settings, one property at a time;
// a set of one leaves the others as they were.
TEST(PrinterObject, PropertiesRoundTripThroughTheProcessWideSettings) {
  SetPrinterSettings(ToAFile());
  const std::string file = ToAFile().output_file;
  struct Case {
    int property;
    std::string value;
    std::string reads;
  };
  const Case cases[] = {
      {prop::kPrinterCopies, "3", "3"},
      {prop::kPrinterCopies, "0", "1"},  // a printer prints at least one copy
      {prop::kPrinterCopies, "-5", "1"},
      {prop::kPrinterCollate, "1", "1"},
      {prop::kPrinterCollate, "0", "0"},
      {prop::kPrinterLandscape, "0", "0"},
      {prop::kPrinterLandscape, "1", "1"},
      {prop::kPrinterPaper, "Letter", "Letter"},
      {prop::kPrinterPaper, "A4", "A4"},
      {prop::kPrinterOutputFile, file + ".other.pdf", file + ".other.pdf"},
      {prop::kPrinterOutputFile, file, file},
  };
  for (const Case& c : cases) {
    const PrinterSettings before = CurrentPrinterSettings();
    SetProperty(PropertyObject::kPrinter, c.property, c.value);
    EXPECT_EQ(GetProperty(PropertyObject::kPrinter, c.property), c.reads)
        << std::hex << c.property << " = " << c.value;
    PrinterSettings expected = before;
    const PrinterSettings after = CurrentPrinterSettings();
    switch (c.property) {
      case prop::kPrinterCopies: expected.copies = after.copies; break;
      case prop::kPrinterCollate: expected.collate = after.collate; break;
      case prop::kPrinterLandscape: expected.landscape = after.landscape; break;
      case prop::kPrinterPaper: expected.paper = after.paper; break;
      case prop::kPrinterOutputFile: expected.output_file = after.output_file; break;
      default: break;
    }
    EXPECT_EQ(after, expected) << std::hex << c.property << " changed other settings";
  }
  // The printer's side is what print jobs read.
  EXPECT_EQ(platform::gui::CurrentPrinterSettings().copies, 1);
  EXPECT_EQ(platform::gui::CurrentPrinterSettings().paper, "A4");
  EXPECT_TRUE(platform::gui::CurrentPrinterSettings().landscape);

  // Through the string stack, and array forms fold their index in as elsewhere.
  values::PushCopy("6");
  PopProperty(PropertyObject::kPrinter, prop::kPrinterCopies);
  EXPECT_EQ(CurrentPrinterSettings().copies, 6);
  PushProperty(PropertyObject::kPrinter, prop::kPrinterCopies - 1, 2);
  EXPECT_EQ(values::PopString(), "6");
  PushProperty(PropertyObject::kPrinter, prop::kPrinterPaper);
  EXPECT_EQ(values::PopString(), "A4");
}

// The resolution follows the printer and cannot be set; a name no printer has gives
// printing to a file; numbers the object does not know read empty and change nothing.
TEST(PrinterObject, RefusedSetsAndUnknownNumbers) {
  SetPrinterSettings(ToAFile());
  const PrinterSettings start = CurrentPrinterSettings();
  const std::string resolution = GetProperty(PropertyObject::kPrinter, prop::kPrinterResolution);
  EXPECT_GT(std::stoi(resolution), 0);
  EXPECT_EQ(resolution, std::to_string(start.resolution));
  SetProperty(PropertyObject::kPrinter, prop::kPrinterResolution, "1234");
  EXPECT_EQ(GetProperty(PropertyObject::kPrinter, prop::kPrinterResolution), resolution);
  EXPECT_EQ(CurrentPrinterSettings(), start);

  for (int unknown : {0x7B0F, prop::kXPos, prop::kTimer, 0x1234}) {
    EXPECT_EQ(GetProperty(PropertyObject::kPrinter, unknown), "") << std::hex << unknown;
    SetProperty(PropertyObject::kPrinter, unknown, "7");
    EXPECT_EQ(CurrentPrinterSettings(), start) << std::hex << unknown;
  }

  SetProperty(PropertyObject::kPrinter, prop::kText, "Cantaro No Such Printer 4711");
  EXPECT_EQ(GetProperty(PropertyObject::kPrinter, prop::kText), "");
  const platform::gui::PrinterSettings platform_side = platform::gui::CurrentPrinterSettings();
  EXPECT_FALSE(platform_side.available);
  EXPECT_EQ(platform_side.printer, "");
  EXPECT_EQ(platform_side.output_file, start.output_file);
  EXPECT_EQ(CurrentPrinterSettings().copies, start.copies);
  EXPECT_EQ(CurrentPrinterSettings().paper, start.paper);
}

TEST(PropertyObjects, TargetWindowNumbers) {
  EXPECT_EQ(PropertyObjectOf(-1), PropertyObject::kPrinter);
  EXPECT_EQ(PropertyObjectOf(-4), PropertyObject::kSystem);
  for (int none : {0, 1, -2, -3, -5}) EXPECT_EQ(PropertyObjectOf(none), std::nullopt) << none;
}

// The system object: the calling thread's number, the threads running, the modal count
// and the application frame's title and status-bar zones.
TEST(SystemObject, ProcessWideSettings) {
  testing::RegisterTestWindows();
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kSystemThread), "1");
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kSystemThreads), "1");
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kSystemModal), "0");
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kSystemFrameOpen), "0");
  // Without a frame its settings read empty and sets are ignored.
  SetProperty(PropertyObject::kSystem, prop::kText, "Nobody");
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kText), "");

  // Another thread reads its own number and sees two threads.
  std::atomic<bool> done{false};
  std::string other_number, other_count;
  ASSERT_NE(Start([&](const std::string&) {
              other_number = GetProperty(PropertyObject::kSystem, prop::kSystemThread);
              other_count = GetProperty(PropertyObject::kSystem, prop::kSystemThreads);
              done = true;
            }),
            0);
  ASSERT_TRUE(testing::WaitUntil([&] { return done.load(); }));
  EXPECT_NE(other_number, "1");
  EXPECT_EQ(other_number, std::to_string(std::stoi(other_number)));
  EXPECT_EQ(other_count, "2");

  Window frame(WindowObjectKind::kFrame, kReference, "APPFRAME");
  ASSERT_TRUE(OpenWindow(frame));
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kSystemFrameOpen), "1");
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kText), "Frame");
  SetProperty(PropertyObject::kSystem, prop::kText, "Songs");
  EXPECT_EQ(GetProperty(frame, 0, prop::kText), "Songs");
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kText), "Songs");
  SetProperty(PropertyObject::kSystem, prop::kStatusText, "Ready", 2);
  EXPECT_EQ(GetProperty(frame, 0, prop::kStatusText, 2), "Ready");
  SetProperty(frame, 0, prop::kStatusText, "Busy", 1);
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kStatusText, 1), "Busy");

  // Get-only and unknown numbers: a set is ignored, unknown ones read empty.
  for (int get_only :
       {prop::kSystemThread, prop::kSystemThreads, prop::kSystemModal, prop::kSystemFrameOpen}) {
    const std::string was = GetProperty(PropertyObject::kSystem, get_only);
    SetProperty(PropertyObject::kSystem, get_only, "9");
    EXPECT_EQ(GetProperty(PropertyObject::kSystem, get_only), was) << std::hex << get_only;
  }
  for (int unknown : {prop::kType, prop::kPrinterCopies, 0x7B1F, 0x0042}) {
    EXPECT_EQ(GetProperty(PropertyObject::kSystem, unknown), "") << std::hex << unknown;
    SetProperty(PropertyObject::kSystem, unknown, "9");
    EXPECT_EQ(GetProperty(PropertyObject::kSystem, unknown), "") << std::hex << unknown;
  }
  EXPECT_EQ(GetProperty(frame, 0, prop::kText), "Songs");
  CloseWindow(frame);
  EXPECT_EQ(GetProperty(PropertyObject::kSystem, prop::kSystemFrameOpen), "0");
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
  EXPECT_EQ(boxes[0].text,
            "Application still active.\n\nQuit the application before quitting Windows.");
  EXPECT_EQ(boxes[0].caption, ProgramName());
  EXPECT_EQ(boxes[0].caption, "test_window_engine");
  EXPECT_TRUE(boxes[0].warning);
  CloseWindow(other);
  CloseWindow(frame);
}

// The session ending anyway (told on the GUI thread) closes every thread's current
// window through EVENT:CloseWindow.
TEST(SessionEnd, TheEndSendsCloseWindowToEveryThreadsCurrentWindow) {
  testing::RegisterTestWindows();
  std::atomic<bool> other_open{false}, other_closed{false};
  ASSERT_NE(Start([&](const std::string&) {
              Window form(WindowObjectKind::kWindow, kReference, "TIMER");
              if (!OpenWindow(form)) return;
              other_open = true;
              for (AcceptLoop loop; loop.Next();)
                if (Event() == kEventCloseWindow) other_closed = true;
            }),
            0);
  ASSERT_TRUE(testing::WaitUntil([&] { return other_open.load(); }));

  Window mine(WindowObjectKind::kWindow, kReference, "CLICK");
  ASSERT_TRUE(OpenWindow(mine));
  std::vector<int> events;
  for (AcceptLoop loop; loop.Next();) {
    if (testing::IsAnnouncement(Event())) continue;
    events.push_back(Event());
    if (Event() == kEventOpenWindow) {
      SetProperty(0, prop::kTimer, "500");  // gives up after five seconds
      platform::gui::detail::RunOnGui([] { SessionEnded(); });
    }
    if (Event() == kEventTimer) loop.Break();
  }
  EXPECT_EQ(events.back(), kEventCloseWindow);  // its default action ended the loop
  CloseWindow(mine);
  EXPECT_TRUE(testing::WaitUntil([&] { return other_closed.load(); }));
}

}  // namespace
}  // namespace cantaro::window
