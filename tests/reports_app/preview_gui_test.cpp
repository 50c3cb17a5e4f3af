// REPORTPREVIEW on the offscreen platform: the preview runs on a thread of its own over a
// queue of small page pictures; the cases drive it with the events its menu items and
// tool buttons send and with real clicks on its pictures, and read its status bar and the
// pictures it shows back from the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/page_queue.h"
#include "app/report_preview.h"
#include "app/thread_data.h"
#include "gui_support.h"
#include "platform/gui/geometry.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/registry.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"

namespace cantaro::app {
namespace {

namespace w = window;
namespace gd = platform::gui::detail;
using testing::WaitUntil;

constexpr char kTitle[] = "Report Preview";

// GUI thread: the registered preview window, kNoWindow when it is not shown.
platform::gui::WindowHandle PreviewHandle() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == kTitle)
      return gd::Registry::Get().TopOf(gd::Registry::Get().HandleOf(top));
  return platform::gui::kNoWindow;
}

// GUI thread: the preview's pictures that are visible, in the order the thumbnails are
// counted: rows top to bottom, left to right within a row.
std::vector<QWidget*> VisibleImages(platform::gui::WindowHandle root) {
  std::vector<QWidget*> out;
  std::vector<platform::gui::WindowHandle> pending{root};
  while (!pending.empty()) {
    const platform::gui::WindowHandle h = pending.back();
    pending.pop_back();
    for (platform::gui::WindowHandle child : gd::Registry::Get().ChildrenOf(h)) {
      pending.push_back(child);
      gd::NativeWindow* n = gd::Lookup(child);
      if (n && n->class_name == "OrvImage" && n->outer && n->outer->isVisible())
        out.push_back(n->outer.data());
    }
  }
  QWidget* top = gd::Lookup(root) ? gd::Lookup(root)->outer.data() : nullptr;
  std::sort(out.begin(), out.end(), [top](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapTo(top, QPoint(0, 0)), pb = b->mapTo(top, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return out;
}

struct PreviewView {
  bool shown = false;
  QRect menu_bar;  // in the window, empty when hidden or missing
  QRect tool_bar;
  bool maximized = false;  // the window's state, and its frame taking the whole screen
  bool fills_screen = false;
  std::string pages;  // status zone 2
  std::string zoom;   // status zone 3
  int images = 0;     // pictures visible
  bool view_menu = false;
  std::vector<std::string> zoom_ticked;  // the Zoom menu items with a check mark
};

PreviewView Look() {
  return gd::OnGui([] {
    PreviewView view;
    const platform::gui::WindowHandle h = PreviewHandle();
    gd::NativeWindow* n = gd::Lookup(h);
    if (!n) return view;
    view.shown = true;
    if (n->status_zones.size() >= 3) {
      if (n->status_zones[1]) view.pages = n->status_zones[1]->text().toStdString();
      if (n->status_zones[2]) view.zoom = n->status_zones[2]->text().toStdString();
    }
    view.images = static_cast<int>(VisibleImages(h).size());
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowTitle() != kTitle) continue;
      view.maximized = top->isMaximized();
      view.fills_screen =
          top->screen() != nullptr && top->frameGeometry() == top->screen()->availableGeometry();
      auto place = [top](QWidget* bar) {
        return bar->isVisible() ? QRect(bar->mapTo(top, QPoint(0, 0)), bar->size()) : QRect();
      };
      for (QMenuBar* bar : top->findChildren<QMenuBar*>()) {
        view.menu_bar = place(bar);
        for (QAction* action : bar->actions()) {
          if (action->text() == "&View") view.view_menu = action->isEnabled();
          if (action->text() == "&Zoom" && action->menu() != nullptr)
            for (QAction* item : action->menu()->actions())
              if (item->isChecked())
                view.zoom_ticked.push_back(item->text().remove('&').toStdString());
        }
      }
      for (QToolBar* bar : top->findChildren<QToolBar*>()) view.tool_bar = place(bar);
    }
    return view;
  });
}

// The preview's client area (the part below its tool bar and above its status bar) and the
// lowest edge of its visible pictures in it, in pixels; 0 and 0 when nothing shows.
struct GridExtent {
  int client_height = 0;
  int pictures_bottom = 0;
};
GridExtent LookAtGrid() {
  return gd::OnGui([] {
    GridExtent extent;
    const platform::gui::WindowHandle h = PreviewHandle();
    gd::NativeWindow* n = gd::Lookup(h);
    QWidget* client = n ? gd::ClientWidget(*n) : nullptr;
    if (client == nullptr) return extent;
    extent.client_height = client->height();
    for (QWidget* image : VisibleImages(h))
      extent.pictures_bottom =
          std::max(extent.pictures_bottom, image->mapTo(client, QPoint(0, image->height())).y());
    return extent;
  });
}

// Clicks the left button in the middle of the preview's `index`-th visible picture.
bool ClickImage(size_t index) {
  return gd::OnGui([index] {
    std::vector<QWidget*> images = VisibleImages(PreviewHandle());
    if (index >= images.size()) return false;
    // The click lands on the widget under the picture's middle (a scrolling picture's
    // viewport), as the user's does.
    QWidget* image = images[index];
    const QPoint middle(image->width() / 2, image->height() / 2);
    QWidget* target = image->childAt(middle);
    if (target == nullptr) target = image;
    const QPointF at = target->mapFrom(image, middle);
    const QPointF global = image->mapToGlobal(QPointF(middle));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    return true;
  });
}

// In the visible window titled `title`: sets its spin box `index` (left to right, top to
// bottom) to `value`, or clicks its button `button`, as the user does.
bool SetDialogSpin(const std::string& title, size_t index, int value) {
  return gd::OnGui([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowTitle().toStdString() != title) continue;
      const QList<QSpinBox*> found = top->findChildren<QSpinBox*>();
      std::vector<QSpinBox*> boxes(found.begin(), found.end());
      std::sort(boxes.begin(), boxes.end(), [top](QSpinBox* a, QSpinBox* b) {
        return a->mapTo(top, QPoint(0, 0)).x() < b->mapTo(top, QPoint(0, 0)).x();
      });
      if (index >= boxes.size()) return false;
      boxes[index]->setValue(value);
      return true;
    }
    return false;
  });
}
bool ClickDialogButton(const std::string& title, const std::string& button) {
  return gd::OnGui([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowTitle().toStdString() != title) continue;
      for (QPushButton* b : top->findChildren<QPushButton*>())
        if (b->text().toStdString() == button) {
          b->click();
          return true;
        }
    }
    return false;
  });
}

// Sends the key to the preview's focused widget (or the window), as the keyboard does.
bool PressKeyOnPreview(int key) {
  return gd::OnGui([key] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowTitle() != kTitle) continue;
      // The keyboard reaches the window through its focused control.
      top->activateWindow();
      QWidget* target = QApplication::focusWidget();
      if (target == nullptr || target->window() != top) {
        for (QSpinBox* box : top->findChildren<QSpinBox*>())
          if (box->isEnabled()) {
            box->setFocus(Qt::OtherFocusReason);
            break;
          }
        target = QApplication::focusWidget();
      }
      if (target == nullptr) return false;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      QApplication::sendEvent(target, &release);
      return true;
    }
    return false;
  });
}

// Waits (from a helper thread) for a pop-up menu, records its items ("+" before a checked
// one, "&" left out) and chooses the item `choice`.
class PopupChooser {
 public:
  explicit PopupChooser(std::string choice) {
    helper_ = std::thread([this, choice = std::move(choice)] {
      for (int i = 0; i < 3000 && !done_; ++i) {
        gd::RunOnGui([&] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          if (!menu || !menu->isVisible()) return;
          std::lock_guard lock(mutex_);
          QAction* target = nullptr;
          for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            std::string text = action->text().toStdString();
            std::erase(text, '&');
            items_.push_back((action->isChecked() ? "+" : "") + text);
            if (text == choice) target = action;
          }
          if (target) {
            // Chosen as the mouse chooses it.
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
  ~PopupChooser() {
    done_ = true;
    helper_.join();
  }
  std::vector<std::string> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> items_;
  std::atomic<bool> done_{false};
  std::thread helper_;
};

// Sets the tool bar's spin box `index` (0 page, 1 across, 2 down, left to right) to
// `value`, as the user's arrows do.
bool SetSpin(size_t index, int value) {
  return gd::OnGui([index, value] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowTitle() != kTitle) continue;
      std::vector<QSpinBox*> boxes;
      for (QSpinBox* box : top->findChildren<QSpinBox*>())
        if (box->isVisible()) boxes.push_back(box);
      std::sort(boxes.begin(), boxes.end(), [top](QSpinBox* a, QSpinBox* b) {
        return a->mapTo(top, QPoint(0, 0)).x() < b->mapTo(top, QPoint(0, 0)).x();
      });
      if (index >= boxes.size()) return false;
      boxes[index]->setValue(value);
      return true;
    }
    return false;
  });
}

class PreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_preview_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (thread_ != 0 && !done_->load()) {
      w::Post(w::kEventCloseWindow, 0, thread_);
      EXPECT_TRUE(WaitUntil([&] { return done_->load(); }));
    }
    std::filesystem::remove_all(dir_);
  }

  // Writes `count` page pictures (portrait, 85 x 110 pixels) and starts the preview on
  // them on a thread of its own; waits for its window.
  void StartPreview(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
      QImage page(85, 110, QImage::Format_RGB32);
      page.fill(QColor(255, 255, 255 - 20 * i));
      const std::string name = dir_ + "/page" + std::to_string(i) + ".bmp";
      ASSERT_TRUE(page.save(QString::fromStdString(name), "BMP"));
      names.push_back(name);
    }
    auto done = done_;
    auto response = response_;
    thread_ = w::Start(
        [names, done, response](const std::string&) {
          PageQueue queue;
          for (const std::string& name : names) queue.Add(name);
          ThreadResponse() = 0;
          ReportPreview(queue);
          *response = ThreadResponse();
          *done = true;
        },
        50000);
    ASSERT_NE(thread_, 0);
    ASSERT_TRUE(WaitUntil([] { return Look().shown && !Look().pages.empty(); }));
  }
  void Choose(int32_t item) { w::Post(w::kEventAccepted, item, thread_); }
  bool WaitForPages(const std::string& text) {
    return WaitUntil([&] { return Look().pages == text; });
  }
  bool Finished() {
    return WaitUntil([&] { return done_->load(); });
  }

  std::string dir_;
  int thread_ = 0;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> response_ = std::make_shared<std::atomic<int>>(-1);
};

TEST_F(PreviewWindowTest, NextThumbnailClickAndExitWithoutPrinting) {
  StartPreview(3);
  PreviewView view = Look();
  // The menu bar shows above the tool bar, neither covering the other.
  EXPECT_FALSE(view.menu_bar.isEmpty());
  EXPECT_FALSE(view.tool_bar.isEmpty());
  EXPECT_LE(view.menu_bar.bottom(), view.tool_bar.top())
      << "menu bar y " << view.menu_bar.y() << "+" << view.menu_bar.height() << ", tool bar y "
      << view.tool_bar.y() << "+" << view.tool_bar.height();
  // It opens maximized (given the screen by the platform, or by us when no window
  // manager maximizes it).
  EXPECT_TRUE(view.maximized);
  EXPECT_TRUE(WaitUntil([] { return Look().fills_screen; }));
  EXPECT_EQ(view.pages, "Page 1 of 3");
  EXPECT_EQ(view.zoom, "No Zoom");
  EXPECT_EQ(view.images, 1);
  EXPECT_TRUE(view.view_menu);
  EXPECT_EQ(view.zoom_ticked, std::vector<std::string>{"No Zoom"});  // the Zoom menu agrees

  Choose(kPreviewNext);
  ASSERT_TRUE(WaitForPages("Page 2 of 3"));

  // A click on the thumbnail enlarges its page at page width; a click on the enlarged
  // page returns to the thumbnails.
  ASSERT_TRUE(ClickImage(0));
  ASSERT_TRUE(WaitUntil([] { return Look().zoom == "Zoom (Page Width)"; }));
  EXPECT_EQ(Look().pages, "Page 2 of 3");
  EXPECT_EQ(Look().images, 1);
  ASSERT_TRUE(ClickImage(0));
  ASSERT_TRUE(WaitUntil([] { return Look().zoom == "No Zoom"; }));

  // Zoom items: 200 percent, then Previous pages one at a time while zoomed.
  Choose(kPreviewNoZoom + 5);
  ASSERT_TRUE(WaitUntil([] { return Look().zoom == "Zoom (200%)"; }));
  EXPECT_EQ(Look().zoom_ticked, std::vector<std::string>{"200 Percent"});
  Choose(kPreviewPrevious);
  ASSERT_TRUE(WaitForPages("Page 1 of 3"));
  Choose(kPreviewPrevious);  // stays on page 1

  // The zoom button's pop-up marks the current zoom and sets the one chosen.
  {
    PopupChooser chooser("75%");
    Choose(kPreviewZoomButton);
    ASSERT_TRUE(WaitUntil([] { return Look().zoom == "Zoom (75%)"; }));
    EXPECT_EQ(chooser.items(), (std::vector<std::string>{"No Zoom", "Page Width", "50%", "75%",
                                                         "100%", "+200%", "300%"}));
  }

  Choose(kPreviewExit);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(response_->load(), kResponseCancelled);
  EXPECT_FALSE(Look().shown);
}

TEST_F(PreviewWindowTest, PageKeysAndTheTwoDialogs) {
  StartPreview(5);
  ASSERT_TRUE(PressKeyOnPreview(Qt::Key_PageDown));
  ASSERT_TRUE(WaitForPages("Page 2 of 5"));
  ASSERT_TRUE(PressKeyOnPreview(Qt::Key_PageUp));
  ASSERT_TRUE(WaitForPages("Page 1 of 5"));

  // Jump to a page: OK takes the page chosen, Cancel keeps the current one.
  const std::string jump = "Jump to a Report Page";
  Choose(kPreviewJump);
  ASSERT_TRUE(WaitUntil([&] { return testing::WindowShown(jump); }));
  ASSERT_TRUE(SetDialogSpin(jump, 0, 4));
  ASSERT_TRUE(ClickDialogButton(jump, "OK"));
  ASSERT_TRUE(WaitForPages("Page 4 of 5"));
  EXPECT_FALSE(testing::WindowShown(jump));
  Choose(kPreviewJump);
  ASSERT_TRUE(WaitUntil([&] { return testing::WindowShown(jump); }));
  ASSERT_TRUE(SetDialogSpin(jump, 0, 2));
  ASSERT_TRUE(ClickDialogButton(jump, "Cancel"));
  ASSERT_TRUE(WaitUntil([&] { return !testing::WindowShown(jump); }));
  Choose(kPreviewNext);  // the preview still stands on page 4
  ASSERT_TRUE(WaitForPages("Page 5 of 5"));

  // Change Display: three across, one down, from page 1.
  const std::string select = "Change the Report Display";
  Choose(kPreviewJump);
  ASSERT_TRUE(WaitUntil([&] { return testing::WindowShown(jump); }));
  ASSERT_TRUE(SetDialogSpin(jump, 0, 1));
  ASSERT_TRUE(ClickDialogButton(jump, "OK"));
  ASSERT_TRUE(WaitForPages("Page 1 of 5"));
  Choose(kPreviewChangeDisplay);
  ASSERT_TRUE(WaitUntil([&] { return testing::WindowShown(select); }));
  ASSERT_TRUE(SetDialogSpin(select, 0, 3));
  ASSERT_TRUE(ClickDialogButton(select, "OK"));
  ASSERT_TRUE(WaitForPages("Pages 1-3 of 5"));
  EXPECT_EQ(Look().images, 3);
  Choose(kPreviewExit);
  ASSERT_TRUE(Finished());
}

TEST_F(PreviewWindowTest, PrintReportsCompleted) {
  StartPreview(2);
  Choose(kPreviewPrintButton);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(response_->load(), kResponseCompleted);
}

TEST_F(PreviewWindowTest, TenPagesTwoByTwo) {
  StartPreview(10);
  ASSERT_TRUE(SetSpin(1, 2));
  ASSERT_TRUE(WaitForPages("Pages 1-2 of 10"));
  ASSERT_TRUE(SetSpin(2, 2));
  ASSERT_TRUE(WaitForPages("Pages 1-4 of 10"));
  EXPECT_EQ(Look().images, 4);
  Choose(kPreviewNext);
  ASSERT_TRUE(WaitForPages("Pages 5-8 of 10"));
  Choose(kPreviewNext);
  ASSERT_TRUE(WaitForPages("Pages 9-10 of 10"));
  EXPECT_EQ(Look().images, 2);  // the last two thumbnails are hidden
  Choose(kPreviewNext);         // stays: 9 + 4 is past the last page
  Choose(kPreviewPrevious);
  ASSERT_TRUE(WaitForPages("Pages 5-8 of 10"));
  EXPECT_EQ(Look().images, 4);

  // The third thumbnail (first of the second row) is page 7: shown at page width; a
  // click on it returns to the grid, which starts at page 7 then.
  ASSERT_TRUE(ClickImage(2));
  ASSERT_TRUE(WaitUntil([] { return Look().zoom == "Zoom (Page Width)"; }));
  EXPECT_EQ(Look().pages, "Page 7 of 10");
  EXPECT_EQ(Look().images, 1);
  ASSERT_TRUE(ClickImage(0));
  ASSERT_TRUE(WaitForPages("Pages 7-10 of 10"));
  EXPECT_EQ(Look().zoom, "No Zoom");
  Choose(kPreviewPrevious);
  ASSERT_TRUE(WaitForPages("Pages 3-6 of 10"));
  Choose(kPreviewNext);
  ASSERT_TRUE(WaitForPages("Pages 7-10 of 10"));
  Choose(kPreviewPrevious);
  Choose(kPreviewPrevious);
  ASSERT_TRUE(WaitForPages("Pages 1-4 of 10"));
  Choose(kPreviewNext);
  ASSERT_TRUE(WaitForPages("Pages 5-8 of 10"));

  // Zoomed, then Across changed: back to a grid of three columns.
  Choose(kPreviewNoZoom + 4);
  ASSERT_TRUE(WaitUntil([] { return Look().zoom == "Zoom (100%)"; }));
  EXPECT_EQ(Look().images, 1);
  ASSERT_TRUE(SetSpin(1, 3));
  ASSERT_TRUE(WaitUntil([] { return Look().zoom == "No Zoom" && Look().images == 6; }));
  EXPECT_EQ(Look().pages, "Pages 5-10 of 10");
  Choose(kPreviewExitButton);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(response_->load(), kResponseCancelled);
}

// The grid took the tool bar's height off a client area that lies below the tool bar
// already, and left a band of that height unused under the pictures.
TEST_F(PreviewWindowTest, TheGridUsesTheWholeFreeHeight) {
  StartPreview(3);
  // A portrait page in a wide window: the thumbnail is as tall as the free area allows,
  // one unit in from its top and bottom edges.
  int tool_bar_height = 0;
  ASSERT_TRUE(WaitUntil([&] {
    tool_bar_height = Look().tool_bar.height();
    return Look().fills_screen && tool_bar_height > 0;
  }));
  GridExtent grid;
  EXPECT_TRUE(WaitUntil([&] {
    grid = LookAtGrid();
    return grid.pictures_bottom > 0 &&
           grid.client_height - grid.pictures_bottom < tool_bar_height / 3;
  })) << "pictures end at "
      << grid.pictures_bottom << " of a client area " << grid.client_height
      << " high; the tool bar is " << tool_bar_height << " high";
  EXPECT_LE(grid.pictures_bottom, grid.client_height);
}

TEST_F(PreviewWindowTest, ClosingTheWindowReportsCancelled) {
  StartPreview(2);
  w::Post(w::kEventCloseWindow, 0, thread_);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(response_->load(), kResponseCancelled);
}

TEST_F(PreviewWindowTest, OnePageDisablesTheViewMenu) {
  StartPreview(1);
  PreviewView view = Look();
  EXPECT_EQ(view.pages, "Page 1 of 1");
  EXPECT_FALSE(view.view_menu);
  EXPECT_EQ(view.images, 1);
  // Next arriving anyway (Page Down) changes nothing.
  Choose(kPreviewNext);
  Choose(kPreviewPrint);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(response_->load(), kResponseCompleted);
}

}  // namespace
}  // namespace cantaro::app
