// The browse and the form on the offscreen platform, on a real song file in a temporary
// folder: the frame on thread 1, browses on threads of their own, driven by events posted
// to their threads as the buttons would send them; what they did is read back from the
// song file and from the warnings they showed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "access/call.h"
#include "app/browse_cantaro.h"
#include "app/browse_logic.h"
#include "app/ensure_file_open.h"
#include "app/file_warning.h"
#include "app/form_logic.h"
#include "app/song_file.h"
#include "platform/gui/gui_thread.h"
#include "platform/thread.h"
#include "values/error.h"
#include "vdb/driver.h"
#include "window/engine.h"
#include "window/event_codes.h"

namespace cantaro::app {
namespace {

namespace w = window;

// Waits for `condition` (every 10 ms, up to ten seconds) with the run lock released, so
// that the browse threads run meanwhile.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    platform::RunLock().unlock();
    platform::SleepMs(10);
    platform::RunLock().lock();
  }
  return condition();
}

// True when a visible window of the program carries `title`.
bool WindowShown(const std::string& title) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->isVisible() && widget->windowTitle().toStdString() == title) return true;
    return false;
  });
}

class BrowseWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_browse_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    SetWarningPresenter([this](const Warning& warning) {
      std::lock_guard lock(mutex_);
      captions_.push_back(warning.caption);
      return warning.caption == "Confirm Delete" ? kButtonOk : warning.default_button;
    });
    frame_ = std::make_unique<w::Window>(w::WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME");
    ASSERT_TRUE(w::OpenWindow(*frame_));
  }
  void TearDown() override {
    for (auto& [thread, done] : browses_) {
      w::Post(w::kEventCloseWindow, 0, thread);
      EXPECT_TRUE(WaitUntil([&] { return done->load(); }));
    }
    access::CallFile(vdb::kOpCloseFile, SongFile());
    w::CloseWindow(*frame_);
    frame_.reset();
    SetWarningPresenter({});
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  // Starts a browse on a thread of its own and waits for its window.
  int StartBrowse() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    const int thread = w::Start([done](const std::string& argument) {
      BrowseCantaro(argument);
      *done = true;
    }, 50000);
    browses_.push_back({thread, done});
    EXPECT_TRUE(WaitUntil([] { return WindowShown("Browse Cantaro Pro Database"); }));
    return thread;
  }
  // The songs in the file, read on this thread's own instance.
  int Songs() {
    EnsureFileOpen(SongFile());
    return access::CallFile(vdb::kOpCountRecords, SongFile());
  }
  std::vector<std::string> Captions() {
    std::lock_guard lock(mutex_);
    return captions_;
  }
  // Presses a button of the browse, or of the form it shows, on `thread`.
  void Press(int thread, int32_t button) { w::Post(w::kEventAccepted, button, thread); }

  std::string dir_;
  std::filesystem::path old_cwd_;
  std::unique_ptr<w::Window> frame_;
  std::vector<std::pair<int, std::shared_ptr<std::atomic<bool>>>> browses_;
  std::mutex mutex_;
  std::vector<std::string> captions_;
};

TEST_F(BrowseWindowTest, AddCopyChangeDeleteThroughTheForm) {
  const int browse = StartBrowse();
  EXPECT_EQ(Songs(), 0);  // the first browse created the missing song file, quietly
  EXPECT_TRUE(Captions().empty());

  // Add: the form opens titled for adding; OK with every field empty stores a song.
  Press(browse, kBrowseAdd);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  EXPECT_TRUE(WaitUntil([] { return !WindowShown(kTitleAdding); }));

  // Copy, then Cancel: nothing stored.
  Press(browse, kBrowseCopy);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  Press(browse, kFormCancel);
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleAdding); }));
  EXPECT_EQ(Songs(), 1);

  // Copy, then OK: a second, independent song.
  Press(browse, kBrowseCopy);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 2; }));

  // Change, closed by its close box: nothing is asked and nothing written.
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleAdding); }));
  Press(browse, kBrowseChange);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleChanging); }));
  w::Post(w::kEventCloseWindow, 0, browse);
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleChanging); }));
  EXPECT_TRUE(Captions().empty());

  // Change, OK: written back in its transaction.
  Press(browse, kBrowseChange);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleChanging); }));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleChanging); }));
  EXPECT_TRUE(Captions().empty());

  // Delete: confirmed (the presenter answers OK), no form window; then the last one.
  Press(browse, kBrowseDelete);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  Press(browse, kBrowseDelete);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 0; }));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Confirm Delete", "Confirm Delete"}));
  EXPECT_FALSE(WindowShown(kTitleChanging));
}

TEST_F(BrowseWindowTest, TwoBrowsesOnTheirOwnThreadsAndInstances) {
  const int first = StartBrowse();
  const int second = StartBrowse();
  EXPECT_NE(first, second);
  // Closing one leaves the other working on its own instance of the song file.
  Press(first, kBrowseClose);
  ASSERT_TRUE(WaitUntil([&] { return browses_[0].second->load(); }));
  Press(second, kBrowseAdd);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  Press(second, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  EXPECT_TRUE(Captions().empty());
  browses_.erase(browses_.begin());
}

}  // namespace
}  // namespace cantaro::app
