// The preview window's answers on a 2,000-song report (125 pages of 16 songs): the zoom
// item 200 % and a click on a thumbnail, from the menu command or the click to the
// painted window. The preview runs on a procedure thread of its own, as a report runs it;
// each answer is timed from the command (or the click) to the moment the preview has
// finished with it (the Zoom menu ticks the new zoom: the last thing it sets) and the
// window has been painted from what the preview drew. Runs on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/preview/bench_preview_window
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/page_queue.h"
#include "app/report_preview.h"
#include "app/thread_data.h"
#include "platform/gui/draw.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/metafile.h"
#include "platform/gui/registry.h"
#include "platform/thread.h"
#include "resources/program_resources.h"
#include "values/messages.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"

namespace {

namespace app = cantaro::app;
namespace gui = cantaro::platform::gui;
namespace gd = cantaro::platform::gui::detail;
namespace w = cantaro::window;

constexpr int kSongs = 2000;
constexpr int kSongsPerPage = 16;
constexpr int kDpi = 600;
constexpr gui::Size kSheet{4960, 7016};  // A4 at 600 pixels per inch
constexpr char kTitle[] = "Report Preview";

// A page file of a song report, as the report writes it: the page's recording with its
// placeable header.
std::vector<std::uint8_t> PageFile(int number) {
  gui::MetafileRecorder page({kDpi, kDpi}, kSheet);
  page.SetWindow({0, 0}, kSheet);
  page.SetFont({"Arial", 10, 700});
  page.DrawText({2400, 620}, "Songs by Artist");
  page.SetFont({"Arial", 10, 400});
  page.SetPen({192, 192, 192}, 1, gui::PenStyle::kSolid);
  page.DrawRectangle({600, 756, 3600, 165});
  for (int song = 0; song < kSongsPerPage; ++song) {
    const int y = 1032 + song * 275;
    const std::string n = std::to_string((number - 1) * kSongsPerPage + song + 1);
    for (int column = 0; column < 4; ++column) {
      page.DrawText({630 + column * 900, y + 30}, "Sigur R\xf3s Hopp\xedpolla " + n);
      page.DrawLine({1500 + column * 900, y}, {1500 + column * 900, y + 276});
    }
    page.DrawText({2425, y + 137}, "F" + n);
    page.DrawText({3325, y + 137}, " 3/05/1998");
    page.DrawLine({630, y + 276}, {4170, y + 276});
  }
  page.DrawText({3750, 5418}, "Page " + std::to_string(number));
  gui::PlaceableHeader header;
  header.right = kSheet.width;
  header.bottom = kSheet.height;
  header.units_per_inch = kDpi;
  return gui::MakePlaceableFile(header, page.Finish());
}

// Waits with the run lock released, so that the preview's thread runs meanwhile.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    cantaro::platform::RunLock().unlock();
    usleep(200);
    cantaro::platform::RunLock().lock();
  }
  return true;
}

// GUI thread: the visible preview window, nullptr when it is not shown.
QWidget* PreviewWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == kTitle) return top;
  return nullptr;
}

// The Zoom menu's ticked item ("" when none or when the window is not shown).
std::string ZoomTicked() {
  return gd::OnGui([] {
    QWidget* top = PreviewWindow();
    if (top == nullptr) return std::string();
    for (QMenuBar* bar : top->findChildren<QMenuBar*>())
      for (QAction* action : bar->actions())
        if (action->text() == "&Zoom" && action->menu() != nullptr)
          for (QAction* item : action->menu()->actions())
            if (item->isChecked()) return item->text().remove('&').toStdString();
    return std::string();
  });
}

// GUI thread: the preview's visible pictures, top left first.
std::vector<QWidget*> VisibleImages() {
  std::vector<QWidget*> out;
  QWidget* top = PreviewWindow();
  if (top == nullptr) return out;
  const gui::WindowHandle root = gd::Registry::Get().TopOf(gd::Registry::Get().HandleOf(top));
  std::vector<gui::WindowHandle> pending{root};
  while (!pending.empty()) {
    const gui::WindowHandle h = pending.back();
    pending.pop_back();
    for (gui::WindowHandle child : gd::Registry::Get().ChildrenOf(h)) {
      pending.push_back(child);
      gd::NativeWindow* n = gd::Lookup(child);
      if (n && n->class_name == "OrvImage" && n->outer && n->outer->isVisible())
        out.push_back(n->outer.data());
    }
  }
  std::sort(out.begin(), out.end(), [top](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapTo(top, QPoint(0, 0)), pb = b->mapTo(top, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return out;
}

// A left click in the middle of the first visible picture, as the mouse gives it.
void ClickFirstPicture() {
  gd::OnGui([] {
    std::vector<QWidget*> images = VisibleImages();
    if (images.empty()) return;
    QWidget* image = images.front();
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
  });
}

// The window painted as the screen shows it: what the preview drew, the controls and bars.
void PaintWindow() {
  gd::OnGui([] {
    if (QWidget* top = PreviewWindow()) top->repaint();
  });
}

// The preview of the report's pages, running on its own thread for the whole run.
class RunningPreview {
 public:
  RunningPreview() {
    char pattern[] = "/tmp/cantaro_bench_preview_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    std::vector<std::string> names;
    for (int page = 1; page <= (kSongs + kSongsPerPage - 1) / kSongsPerPage; ++page) {
      const std::string name = dir_ + "/ORV" + std::to_string(page) + ".TMP";
      const std::vector<std::uint8_t> bytes = PageFile(page);
      std::ofstream(name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      names.push_back(name);
    }
    auto done = done_;
    thread_ = w::Start(
        [names, done](const std::string&) {
          app::PageQueue queue;
          for (const std::string& name : names) queue.Add(name);
          app::ReportPreview(queue);
          *done = true;
        },
        50000);
    if (thread_ == 0 || !WaitUntil([] { return ZoomTicked() == "No Zoom"; })) std::abort();
  }
  ~RunningPreview() {
    w::Post(w::kEventCloseWindow, 0, thread_);
    (void)WaitUntil([this] { return done_->load(); });
    std::filesystem::remove_all(dir_);
  }

  // Chooses the menu item and waits for its answer to be painted.
  void Choose(int32_t item, const char* ticked) {
    w::Post(w::kEventAccepted, item, thread_);
    Await(ticked);
  }
  void Await(const char* ticked) {
    if (!WaitUntil([ticked] { return ZoomTicked() == ticked; })) std::abort();
    PaintWindow();
  }

 private:
  std::string dir_;
  int thread_ = 0;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};

// Made by the program's first procedure, which runs the benchmarks.
RunningPreview* g_preview = nullptr;

RunningPreview& Preview() { return *g_preview; }

void BM_ZoomTo200Percent(benchmark::State& state) {
  RunningPreview& preview = Preview();
  for (auto _ : state) {
    preview.Choose(app::kPreviewNoZoom + 5, "200 Percent");
    state.PauseTiming();
    preview.Choose(app::kPreviewNoZoom, "No Zoom");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ZoomTo200Percent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailClick(benchmark::State& state) {
  RunningPreview& preview = Preview();
  for (auto _ : state) {
    ClickFirstPicture();
    preview.Await("Page Width");
    state.PauseTiming();
    preview.Choose(app::kPreviewNoZoom, "No Zoom");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ThumbnailClick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string runtime = "/tmp/cantaro-bench-preview-" + std::to_string(getpid());
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  cantaro::resources::RegisterProgramResources();
  cantaro::values::RegisterMessageTexts();
  return w::RunProgram(argc, argv, [] {
    RunningPreview preview;
    g_preview = &preview;
    benchmark::RunSpecifiedBenchmarks();
    g_preview = nullptr;
    benchmark::Shutdown();
    return 0;
  });
}
