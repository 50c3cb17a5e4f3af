// The song reports on the offscreen platform, on a real song file in a temporary folder:
// each report runs on a thread of its own as the Reports menu starts it, prints on a
// device that records what reaches it, and is driven through its progress window and
// its preview by the events their buttons send.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "access/call.h"
#include "app/browse_page.h"
#include "app/ensure_file_open.h"
#include "app/file_warning.h"
#include "app/report_preview.h"
#include "app/song_file.h"
#include "app/song_reports.h"
#include "gui_support.h"
#include "platform/gui/draw.h"
#include "platform/gui/gui_thread.h"
#include "report/output_device.h"
#include "tests/reports_app/null_page.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"

namespace cantaro::app {
namespace {

namespace w = window;
namespace gui = platform::gui;
using testing::WaitUntil;
using testing::WindowShown;

constexpr char kProgressTitle[] = "Generating Report";
constexpr char kPreviewTitle[] = "Report Preview";

using cantaro::testing::NullPage;

// What reached the printer.
struct PrinterLog {
  std::atomic<int> jobs{0};
  std::atomic<int> pages{0};
  std::mutex mutex;
  std::string document;  // the last job's name
};

class RecordingPrinter final : public report::OutputDevice {
 public:
  explicit RecordingPrinter(std::shared_ptr<PrinterLog> log) : log_(std::move(log)) {}
  report::DeviceCaps Caps() const override { return {600, 600, 4760, 6816, 100, 100}; }
  bool StartJob(std::string_view document) override {
    std::lock_guard lock(log_->mutex);
    log_->document = document;
    ++log_->jobs;
    return true;
  }
  gui::DrawContext* StartPage() override {
    ++log_->pages;
    return &page_;
  }
  void EndPage() override {}
  void EndJob() override {}

 private:
  std::shared_ptr<PrinterLog> log_;
  NullPage page_;
};

class SongReportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_reports_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // Page files are made in the temporary folder: this case's own.
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir) old_tmpdir_ = tmpdir;
    setenv("TMPDIR", dir_.c_str(), 1);
    SetWarningPresenter([this](const Warning& warning) {
      std::lock_guard lock(mutex_);
      captions_.push_back(warning.caption);
      return warning.default_button;
    });
    SetReportDeviceMaker([log = log_] { return std::make_unique<RecordingPrinter>(log); });
  }
  void TearDown() override {
    if (thread_ != 0 && !done_->load()) {
      w::Post(w::kEventCloseWindow, 0, thread_);
      EXPECT_TRUE(WaitUntil([&] { return done_->load(); }));
    }
    SetReportDeviceMaker({});
    SetWarningPresenter({});
    if (old_tmpdir_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  // A song file of `count` songs, closed again on this thread.
  void MakeSongs(int count) {
    EnsureFileOpen(SongFile());
    for (int i = 0; i < count; ++i) {
      SongRecord& song = *SongRecordOf(SongFile());
      std::memset(&song, ' ', sizeof song);
      song.release_date = 0;
      StoreField(song.artist, sizeof song.artist, "Artist " + std::to_string(count - i));
      StoreField(song.title, sizeof song.title, "Title " + std::to_string(i));
      access::CallFile(vdb::kOpAddRecord, SongFile());
      ASSERT_EQ(values::GetErrorCode(), 0);
    }
    access::CallFile(vdb::kOpCloseFile, SongFile());
  }

  // Starts the report by artist as the menu does, on a thread of its own.
  void StartReport() {
    auto done = done_;
    thread_ = w::Start(
        [done](const std::string& argument) {
          PrintSongsByArtist(argument);
          *done = true;
        },
        kReportStackForTest);
    ASSERT_NE(thread_, 0);
  }
  // Waits for the report to end, noting whether a preview showed meanwhile.
  bool WaitForEnd(bool* preview_seen) {
    return WaitUntil([&] {
      if (WindowShown(kPreviewTitle)) *preview_seen = true;
      return done_->load();
    });
  }
  int PageFiles() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("ORV", 0) == 0) ++n;
    return n;
  }
  std::vector<std::string> Captions() {
    std::lock_guard lock(mutex_);
    return captions_;
  }
  // Whether this thread can open the song file denying everyone else: only when no
  // other thread still has it open.
  bool SongFileFree() {
    access::CallFile(vdb::kOpOpenFile, SongFile(), {0x12});
    const bool free = values::GetErrorCode() == 0;
    if (free) access::CallFile(vdb::kOpCloseFile, SongFile());
    values::ClearError();
    return free;
  }

  static constexpr size_t kReportStackForTest = 50000;
  std::string dir_;
  std::filesystem::path old_cwd_;
  std::string old_tmpdir_;
  int thread_ = 0;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<PrinterLog> log_ = std::make_shared<PrinterLog>();
  std::mutex mutex_;
  std::vector<std::string> captions_;
};

TEST_F(SongReportWindowTest, AnEmptySongFileEndsAtOnceWithoutPreviewOrMessage) {
  StartReport();  // the missing song file is created, empty
  bool preview_seen = false;
  ASSERT_TRUE(WaitForEnd(&preview_seen));
  EXPECT_FALSE(preview_seen);
  EXPECT_FALSE(WindowShown(kProgressTitle));
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(log_->jobs.load(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/krd.VDB"));
  EXPECT_TRUE(SongFileFree());
}

TEST_F(SongReportWindowTest, LeavingThePreviewPrintsNothingAndDeletesThePages) {
  MakeSongs(30);
  StartReport();
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kPreviewTitle); }));
  EXPECT_FALSE(WindowShown(kProgressTitle));  // closed before the preview
  EXPECT_GE(PageFiles(), 1);
  EXPECT_EQ(log_->jobs.load(), 0);
  w::Post(w::kEventAccepted, kPreviewExit, thread_);
  bool preview_seen = true;
  ASSERT_TRUE(WaitForEnd(&preview_seen));
  EXPECT_EQ(log_->jobs.load(), 0);
  EXPECT_EQ(log_->pages.load(), 0);
  EXPECT_EQ(PageFiles(), 0);
  EXPECT_TRUE(Captions().empty());
  EXPECT_TRUE(SongFileFree());
}

TEST_F(SongReportWindowTest, PrintFromThePreviewSendsEveryPage) {
  MakeSongs(30);
  StartReport();
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kPreviewTitle); }));
  const int pages = PageFiles();
  ASSERT_GE(pages, 1);
  w::Post(w::kEventAccepted, kPreviewPrint, thread_);
  bool preview_seen = true;
  ASSERT_TRUE(WaitForEnd(&preview_seen));
  EXPECT_EQ(log_->jobs.load(), 1);
  EXPECT_EQ(log_->pages.load(), pages);
  EXPECT_EQ(PageFiles(), 0);
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(log_->document, "Cantaro Pro \x96 Songs by Artist");  // the spooler lists it so
}

TEST_F(SongReportWindowTest, CancelGivesNoPreviewAndClosesTheSongFile) {
  MakeSongs(500);  // twenty timer events, a hundredth of a second apart, at the least
  // The user's click on Cancel as soon as the progress window shows: from a helper thread
  // on the toolkit's side, since the report's thread may hold the run lock throughout.
  std::atomic<bool> clicked{false};
  std::thread clicker([&clicked] {
    for (int i = 0; i < 20000 && !clicked; ++i) {
      platform::gui::detail::RunOnGui([&clicked] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (!top->isVisible() || top->windowTitle() != kProgressTitle) continue;
          for (QPushButton* button : top->findChildren<QPushButton*>())
            if (button->text() == "Cancel") {
              button->click();
              clicked = true;
            }
        }
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  StartReport();
  bool preview_seen = false;
  const bool ended = WaitForEnd(&preview_seen);
  clicked = true;
  clicker.join();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(preview_seen);
  EXPECT_EQ(log_->jobs.load(), 0);
  EXPECT_EQ(PageFiles(), 0);  // the pages made so far are discarded
  EXPECT_TRUE(Captions().empty());
  EXPECT_TRUE(SongFileFree());
}

}  // namespace
}  // namespace cantaro::app
