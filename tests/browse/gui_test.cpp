// The browse and the form on the offscreen platform, on a real song file in a temporary
// folder: the frame on thread 1, browses on threads of their own, driven by events posted
// to their threads as the buttons would send them; what they did is read back from the
// song file and from the warnings they showed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "access/call.h"
#include "app/browse_cantaro.h"
#include "app/browse_logic.h"
#include "app/browse_page.h"
#include "app/ensure_file_open.h"
#include "app/file_warning.h"
#include "app/form_logic.h"
#include "app/song_file.h"
#include "platform/gui/gui_thread.h"
#include "platform/thread.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/engine/engine.h"

namespace cantaro::app {
namespace {

namespace w = window;

// Waits for `condition` (every 10 ms, up to ten seconds) with the run lock released, so
// that the browse threads run meanwhile.
// Waits up to 30 seconds: a sanitizer build on a loaded two-core machine is slow.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    platform::RunLock().unlock();
    platform::SleepMs(10);
    platform::RunLock().lock();
  }
  return condition();
}

// Lets the other threads run for `ms` milliseconds: for showing that something does
// not happen.
void Settle(unsigned ms) {
  platform::RunLock().unlock();
  platform::SleepMs(ms);
  platform::RunLock().lock();
}

// True when a visible window of the program carries `title`.
bool WindowShown(const std::string& title) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->isVisible() && widget->windowTitle().toStdString() == title) return true;
    return false;
  });
}

// Types `text` into the lowest entry of the window titled `title` (the form's release
// date), as the user would; false when there is no such window.
bool TypeIntoLowestEntry(const std::string& title, const std::string& text) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::allWidgets()) {
      if (!top->isVisible() || top->windowTitle().toStdString() != title) continue;
      QLineEdit* lowest = nullptr;
      int lowest_y = -1;
      for (QLineEdit* entry : top->findChildren<QLineEdit*>()) {
        const int y = entry->mapTo(top, QPoint(0, 0)).y();
        if (entry->isVisible() && y > lowest_y) {
          lowest = entry;
          lowest_y = y;
        }
      }
      if (!lowest) return false;
      lowest->setText(QString::fromStdString(text));
      return true;
    }
    return false;
  });
}

// The text of the topmost entry of the window titled `title` (the form's artist).
std::string TopEntryText(const std::string& title) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::allWidgets()) {
      if (!top->isVisible() || top->windowTitle().toStdString() != title) continue;
      QLineEdit* topmost = nullptr;
      int topmost_y = 1 << 30;
      for (QLineEdit* entry : top->findChildren<QLineEdit*>()) {
        const int y = entry->mapTo(top, QPoint(0, 0)).y();
        if (entry->isVisible() && y < topmost_y) {
          topmost = entry;
          topmost_y = y;
        }
      }
      if (topmost) return topmost->text().toStdString();
    }
    return std::string("(no entry)");
  });
}

// Clicks tab `index` (0-based) of the sheet of the window titled `title`, as the user
// would.
bool ClickTab(const std::string& title, int index) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::allWidgets()) {
      if (!top->isVisible() || top->windowTitle().toStdString() != title) continue;
      for (QTabBar* bar : top->findChildren<QTabBar*>()) {
        if (index >= bar->count()) continue;
        bar->setCurrentIndex(index);
        return true;
      }
    }
    return false;
  });
}

// The current tab of the sheet of the window titled `title`, -1 when none.
int CurrentTab(const std::string& title) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::allWidgets())
      if (top->isVisible() && top->windowTitle().toStdString() == title)
        for (QTabBar* bar : top->findChildren<QTabBar*>()) return bar->currentIndex();
    return -1;
  });
}

// The scroll bars of the list of the window titled `title`: whether each shows, its
// range, and the width of the list's client area.
struct ListBars {
  bool vertical_shown = false;
  int vertical_min = 0, vertical_max = 0;
  bool horizontal_shown = false;
  int horizontal_max = 0;
  int client_width = 0;
};
ListBars BarsOfList(const std::string& title) {
  return platform::gui::detail::OnGui([&] {
    ListBars bars;
    for (QWidget* top : QApplication::allWidgets()) {
      if (!top->isVisible() || top->windowTitle().toStdString() != title) continue;
      // The list is the innermost of the scroll areas (the window's client is one too).
      QAbstractScrollArea* list = nullptr;
      for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>())
        if (area->findChildren<QAbstractScrollArea*>().isEmpty()) list = area;
      if (list != nullptr) {
        bars.vertical_shown = list->verticalScrollBar()->isVisible();
        bars.vertical_min = list->verticalScrollBar()->minimum();
        bars.vertical_max = list->verticalScrollBar()->maximum();
        bars.horizontal_shown = list->horizontalScrollBar()->isVisible();
        bars.horizontal_max = list->horizontalScrollBar()->maximum();
        bars.client_width = list->viewport()->width();
        return bars;
      }
    }
    return bars;
  });
}

// Whether the button reading `text` of the window titled `title` is enabled.
bool ButtonEnabled(const std::string& title, const std::string& text) {
  return platform::gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::allWidgets())
      if (top->isVisible() && top->windowTitle().toStdString() == title)
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
          if (button->text().toStdString() == text) return button->isEnabled();
    return false;
  });
}

// Waits (from a helper thread) for a pop-up menu, records its items ("~" before a greyed
// one, "&" marks left out) and chooses the item `choice` (without "&").
class PopupChooser {
 public:
  explicit PopupChooser(std::string choice) {
    helper_ = std::thread([this, choice = std::move(choice)] {
      for (int i = 0; i < 1000 && !done_; ++i) {
        platform::gui::detail::RunOnGui([&] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          if (!menu || !menu->isVisible()) return;
          std::lock_guard lock(mutex_);
          QAction* target = nullptr;
          for (QAction* action : menu->actions()) {
            std::string text = action->text().toStdString();
            std::erase(text, '&');
            items_.push_back((action->isEnabled() ? "" : "~") + text);
            if (text == choice) target = action;
          }
          if (target) {
            const QPointF at = menu->actionGeometry(target).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &press);
            QApplication::sendEvent(menu, &release);
          } else {
            menu->close();
          }
          done_ = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~PopupChooser() { helper_.join(); }
  std::vector<std::string> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }
  bool done() const { return done_; }

 private:
  std::mutex mutex_;
  std::vector<std::string> items_;
  std::atomic<bool> done_{false};
  std::thread helper_;
};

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
      texts_.push_back(warning.text);
      if (warning.caption == "Confirm Delete") return kButtonOk;
      if (warning.caption == "Record Update Error") return kButtonNo;
      return warning.default_button;
    });
    frame_ =
        std::make_unique<w::Window>(w::WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME");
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
    const int thread = w::Start(
        [done](const std::string& argument) {
          BrowseCantaro(argument);
          *done = true;
        },
        50000);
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
  std::vector<std::string> texts_;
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

TEST_F(BrowseWindowTest, ASongChangedElsewhereWhileTheFormIsOpenIsNotOverwritten) {
  const int browse = StartBrowse();
  Press(browse, kBrowseAdd);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  ASSERT_TRUE(TypeIntoLowestEntry(kTitleAdding, "1/2/99"));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleAdding); }));

  Press(browse, kBrowseChange);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleChanging); }));
  // Meanwhile this thread, with its own instance of the song file, changes the song.
  access::CallKey(vdb::kOpSetKeyStart, SongsByArtist());
  access::CallFile(vdb::kOpReadNext, SongFile());
  const int32_t stored_date = SongRecordOf(SongFile())->release_date;
  EXPECT_NE(stored_date, 0);
  StoreField(SongRecordOf(SongFile())->title, 30, "Changed Elsewhere");
  access::CallFile(vdb::kOpPutRecord, SongFile());
  ASSERT_EQ(values::GetErrorCode(), 0);

  // OK: the write is refused; "No" to the retry question leaves without saving.
  ASSERT_TRUE(TypeIntoLowestEntry(kTitleChanging, "3/4/99"));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleChanging); }));
  EXPECT_EQ(Captions(),
            (std::vector<std::string>{"Update Operation Error", "Record Update Error"}));
  {
    std::lock_guard lock(mutex_);
    ASSERT_EQ(texts_.size(), 2u);
    EXPECT_EQ(texts_[0], "This record was changed by another station.");
  }
  access::CallKey(vdb::kOpSetKeyStart, SongsByArtist());
  access::CallFile(vdb::kOpReadNext, SongFile());
  EXPECT_EQ(std::string(SongRecordOf(SongFile())->title, 17), "Changed Elsewhere");
  EXPECT_EQ(SongRecordOf(SongFile())->release_date, stored_date);  // not the form's 3/4/99
  EXPECT_EQ(Songs(), 1);
}

TEST_F(BrowseWindowTest, ATabChangeKeepsTheHighlightedSongAndOrdersByTheNewKey) {
  EnsureFileOpen(SongFile());
  for (auto [artist, title] : {std::pair{"Abe", "Zulu"}, std::pair{"Zed", "Alpha"}}) {
    SongRecord& song = *SongRecordOf(SongFile());
    std::memset(&song, ' ', sizeof song);
    song.release_date = 0;
    StoreField(song.artist, sizeof song.artist, artist);
    StoreField(song.title, sizeof song.title, title);
    access::CallFile(vdb::kOpAddRecord, SongFile());
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  const int browse = StartBrowse();
  // The artist that Change shows: the browse's highlighted song.
  auto highlighted = [&] {
    Press(browse, kBrowseChange);
    EXPECT_TRUE(WaitUntil([] { return WindowShown(kTitleChanging); }));
    const std::string artist = TopEntryText(kTitleChanging);
    Press(browse, kFormCancel);
    EXPECT_TRUE(WaitUntil([] { return !WindowShown(kTitleChanging); }));
    return artist.substr(0, artist.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(highlighted(), "Abe");
  // The engine applies the tab after the browse has heard of it, and queues the new
  // selection of the sheet then: events posted afterwards come after it.
  const std::string browse_title = "Browse Cantaro Pro Database";
  ASSERT_TRUE(ClickTab(browse_title, 1));  // "By Title"
  ASSERT_TRUE(WaitUntil([&] { return CurrentTab(browse_title) == 1; }));
  EXPECT_EQ(highlighted(), "Abe");  // still the same song, now the last by title
  w::Post(w::kEventScrollTop, kBrowseList, browse);
  EXPECT_EQ(highlighted(), "Zed");         // the first by title
  ASSERT_TRUE(ClickTab(browse_title, 0));  // back to "By Artist"
  ASSERT_TRUE(WaitUntil([&] { return CurrentTab(browse_title) == 0; }));
  w::Post(w::kEventScrollTop, kBrowseList, browse);
  EXPECT_EQ(highlighted(), "Abe");
  EXPECT_TRUE(Captions().empty());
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

TEST_F(BrowseWindowTest, AnUnreadableReleaseDateIsRejectedAndNothingIsWritten) {
  const int browse = StartBrowse();
  Press(browse, kBrowseAdd);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  ASSERT_TRUE(TypeIntoLowestEntry(kTitleAdding, "13/45/99"));
  Press(browse, kFormOk);
  // Accepting all fields halts at the date: no completed event, nothing written, the form
  // stays.
  Settle(300);
  EXPECT_TRUE(WindowShown(kTitleAdding));
  EXPECT_EQ(Songs(), 0);

  // A readable date passes.
  ASSERT_TRUE(TypeIntoLowestEntry(kTitleAdding, "3/14/99"));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  EXPECT_TRUE(Captions().empty());
}

TEST_F(BrowseWindowTest, RightClickOnAnEmptyListOffersOnlyAdd) {
  const int browse = StartBrowse();
  // Nothing to change, delete or copy: the buttons say so as the pop-up menu does.
  ASSERT_TRUE(WaitUntil([] { return !ButtonEnabled("Browse Cantaro Pro Database", "&Change"); }));
  EXPECT_FALSE(ButtonEnabled("Browse Cantaro Pro Database", "Cop&y"));
  EXPECT_FALSE(ButtonEnabled("Browse Cantaro Pro Database", "&Delete"));
  EXPECT_TRUE(ButtonEnabled("Browse Cantaro Pro Database", "&Add"));
  {
    PopupChooser chooser("Add");
    w::SetKeyCode(w::kKeyMouseRight);  // the posted new selection carries the right button
    w::Post(w::kEventNewSelection, kBrowseList, browse);
    w::SetKeyCode(0);
    ASSERT_TRUE(WaitUntil([&] { return chooser.done(); }));
    EXPECT_EQ(chooser.items(), (std::vector<std::string>{"Add", "~Change", "~Delete"}));
  }
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));  // an empty form
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  {
    PopupChooser chooser("");
    w::SetKeyCode(w::kKeyMouseRight);
    w::Post(w::kEventNewSelection, kBrowseList, browse);
    w::SetKeyCode(0);
    ASSERT_TRUE(WaitUntil([&] { return chooser.done(); }));
    EXPECT_EQ(chooser.items(), (std::vector<std::string>{"Add", "Change", "Delete"}));
  }
  EXPECT_TRUE(ButtonEnabled("Browse Cantaro Pro Database", "Cop&y"));
}

// The list's horizontal bar reaches every column (the six are wider than the list), and
// no column is left under the vertical bar; a short page and an empty file show no thumb.
TEST_F(BrowseWindowTest, TheColumnsScrollAcrossAndAShortPageShowsNoThumb) {
  const int browse = StartBrowse();
  ASSERT_TRUE(WaitUntil([] {
    const ListBars bars = BarsOfList("Browse Cantaro Pro Database");
    return bars.client_width > 0 && bars.horizontal_max > 0;
  }));
  ListBars bars = BarsOfList("Browse Cantaro Pro Database");
  // 80 + 80 + 80 + 80 + 48 + 80 dialog units of the list's font.
  const int columns = 448 * w::DialogCharWidth({"MS Sans Serif", 8}) / 4;
  EXPECT_EQ(bars.horizontal_max + bars.client_width, columns);
  EXPECT_TRUE(bars.horizontal_shown);
  EXPECT_FALSE(bars.vertical_shown && bars.vertical_max > bars.vertical_min)
      << "an empty file shows a thumb";

  // Three songs: a short page, whose thumb goes once the page shows.
  Press(browse, kBrowseAdd);
  ASSERT_TRUE(WaitUntil([] { return WindowShown(kTitleAdding); }));
  Press(browse, kFormOk);
  ASSERT_TRUE(WaitUntil([this] { return Songs() == 1; }));
  ASSERT_TRUE(WaitUntil([] { return !WindowShown(kTitleAdding); }));
  Settle(200);
  bars = BarsOfList("Browse Cantaro Pro Database");
  EXPECT_FALSE(bars.vertical_shown && bars.vertical_max > bars.vertical_min)
      << "a short page shows a thumb";
  EXPECT_EQ(bars.horizontal_max + bars.client_width, columns);
}

}  // namespace
}  // namespace cantaro::app
