// The printer-setup dialog and the process-wide printer settings it changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/printer.h"
#include "platform/gui/session.h"
#include "platform/thread.h"
#include "tests/gui/support.h"

namespace cantaro::platform::gui {
namespace {

using testing::GuiTest;
using testing::OnGuiThreadDo;

class PrinterSetupTest : public GuiTest {
 protected:
  // Settings every case starts from: printing to a file that does not exist yet, so that
  // confirming asks nothing more.
  PrinterSettings Start() {
    PrinterSettings s;
    s.output_file = (std::filesystem::temp_directory_path() /
                     ("cantaro-printer-test-" + std::to_string(getpid()) + ".pdf"))
                        .string();
    s.landscape = true;
    s.paper = "Letter";
    s.copies = 2;
    return s;
  }

  // Opens the dialog from this (procedure) thread while another thread waits for it on
  // the GUI thread's side and acts on it. `seen` tells whether it appeared.
  bool RunDialog(const std::function<void(QDialog&)>& act, bool& seen) {
    std::atomic<bool> appeared{false};
    platform::Thread user;
    EXPECT_TRUE(user.Start(
        [&] {
          for (int i = 0; i < 500 && !appeared; ++i) {
            appeared = OnGuiThreadDo([&] {
              auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
              if (dialog == nullptr || !dialog->isVisible() || !dialog->inherits("QPrintDialog"))
                return false;
              act(*dialog);
              return true;
            });
            if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        },
        0));
    const bool confirmed = ShowPrinterSetup(MakeTopLevel());
    user.Join();
    seen = appeared;
    return confirmed;
  }
};

TEST_F(PrinterSetupTest, CancelLeavesTheSettingsAsTheyWere) {
  SetPrinterSettings(Start());
  const PrinterSettings before = CurrentPrinterSettings();
  ASSERT_TRUE(before.landscape);
  ASSERT_EQ(before.paper, "Letter");
  ASSERT_EQ(before.copies, 2);

  std::string title;
  std::vector<std::string> buttons;
  int copies_shown = 0;
  bool seen = false;
  const bool confirmed = RunDialog(
      [&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
          if (button->isVisible()) buttons.push_back(button->text().toStdString());
        if (auto* copies = dialog.findChild<QSpinBox*>("copies")) {
          copies_shown = copies->value();
          copies->setValue(5);  // changed, then thrown away
        }
        dialog.reject();
      },
      seen);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(copies_shown, 2);  // the dialog opened with the current settings
  // Setting up prints nothing, and no button says it would.
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "OK"), buttons.end());
  for (const std::string& text : buttons) EXPECT_EQ(text.find("Print"), std::string::npos) << text;
  EXPECT_EQ(CurrentPrinterSettings(), before);
  EXPECT_FALSE(before.available);  // printing to a file
  if (!DefaultPrinter().available) {
    // No printer installed (as on the build machines): printing to a PDF file.
    EXPECT_NE(title.find("no printer installed"), std::string::npos) << title;
    EXPECT_EQ(before.pixels_per_inch.width, 600);
  }
}

TEST_F(PrinterSetupTest, ConfirmedChoicesAreKeptForLaterCalls) {
  SetPrinterSettings(Start());
  const PrinterSettings before = CurrentPrinterSettings();
  bool seen = false;
  const bool confirmed = RunDialog(
      [](QDialog& dialog) {
        auto* copies = dialog.findChild<QSpinBox*>("copies");
        ASSERT_NE(copies, nullptr);
        copies->setValue(3);
        dialog.accept();
      },
      seen);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(confirmed);
  const PrinterSettings after = CurrentPrinterSettings();
  EXPECT_EQ(after.copies, 3);
  EXPECT_EQ(after.landscape, before.landscape);
  EXPECT_EQ(after.paper, before.paper);
  EXPECT_EQ(after.output_file, before.output_file);

  // The next dialog opens with what was chosen.
  int copies_shown = 0;
  EXPECT_FALSE(RunDialog(
      [&](QDialog& dialog) {
        if (auto* copies = dialog.findChild<QSpinBox*>("copies")) copies_shown = copies->value();
        dialog.reject();
      },
      seen));
  EXPECT_EQ(copies_shown, 3);
  EXPECT_EQ(CurrentPrinterSettings(), after);
}

TEST_F(PrinterSetupTest, APrinterNotInstalledBecomesPrintingToAFile) {
  PrinterSettings wanted = Start();
  wanted.printer = "cantaro-no-such-printer";
  wanted.available = true;
  wanted.copies = 0;  // below one: one copy
  wanted.paper = "no such paper";
  SetPrinterSettings(wanted);
  const PrinterSettings kept = CurrentPrinterSettings();
  EXPECT_FALSE(kept.available);
  EXPECT_EQ(kept.printer, "");
  EXPECT_EQ(kept.output_file, wanted.output_file);
  EXPECT_EQ(kept.copies, 1);
  EXPECT_EQ(kept.paper, "A4");
}

// The session's question goes to every shown top-level window, oldest first, even after
// one refused (each shows its own refusal); one refusal is the answer.
class SessionEndTest : public GuiTest {};

TEST_F(SessionEndTest, TheSessionEndsOnlyWhenEveryWindowAgrees) {
  const WindowHandle first = MakeTopLevel();
  const WindowHandle second = MakeTopLevel({200, 200, 300, 200});
  Make(testing::Spec(WindowKind::kButton, "Button", second, {10, 10, 60, 20}, "OK"));
  std::vector<WindowHandle> asked;  // written on the GUI thread while this one waits
  WindowHandle refusing = second;
  SetSessionEndHandlers(
      [&](WindowHandle w) {
        asked.push_back(w);
        return w != refusing;
      },
      {});
  EXPECT_FALSE(AskSessionEnd());
  EXPECT_EQ(asked, (std::vector<WindowHandle>{first, second}));

  refusing = kNoWindow;
  asked.clear();
  EXPECT_TRUE(AskSessionEnd());
  EXPECT_EQ(asked.size(), 2u);

  SetSessionEndHandlers({}, {});  // no answers: the session may end
  EXPECT_TRUE(AskSessionEnd());
}

}  // namespace
}  // namespace cantaro::platform::gui
