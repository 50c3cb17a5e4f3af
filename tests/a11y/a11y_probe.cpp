// A small program for the end-to-end accessibility tests, for what the catalogue does not
// show yet. What it shows is chosen by the environment variable A11Y_PROBE:
//
//   message  a message box of the window engine ("Delete this song?" with Yes and No,
//            No the default); prints the button chosen ("chosen N") and ends.
//   table    a window "Songs" as the engine builds a browse: a list of its own drawing
//            that shows a page of 5 of 12 songs, moved by the keys Up, Down, Page Up,
//            Page Down, Home and End and by clicks on its rows, as the engine does; a
//            prompt "&Artist:" with its entry; a picture and a panel. Ends when the window
//            is closed.
//   browse   the program's frame and its browse window, opened from their definitions by
//            the window engine, the list showing 6 songs of a fixed page; runs until the
//            frame is closed.
//   form     the program's frame and its song form, likewise, with empty fields.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/accessible.h"
#include "platform/gui/events.h"
#include "platform/gui/gui.h"
#include "platform/resource.h"
#include "resources/program_resources.h"
#include "window/controls/list_source.h"
#include "window/engine/accept_loop.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"

namespace {

namespace gui = cantaro::platform::gui;

// Queues native input for the probe's procedure thread.
class Inbox : public gui::EventSink {
 public:
  void OnNativeEvent(const gui::NativeEvent& event) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    ready_.notify_one();
  }
  gui::NativeEvent Next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !events_.empty(); });
    gui::NativeEvent e = events_.front();
    events_.pop_front();
    return e;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<gui::NativeEvent> events_;
};

constexpr int kRowHeight = 16;
constexpr int kHeaderHeight = 18;
constexpr int kPage = 5;

struct Song {
  const char* artist;
  const char* title;
  int year;
};
const Song kSongs[] = {{"Abba", "Waterloo", 1974},
                       {"Beatles", "Help!", 1965},
                       {"Cream", "Crossroads", 1968},
                       {"Doors", "Light My Fire", 1967},
                       {"Eagles", "Desperado", 1973},
                       {"Free", "All Right Now", 1970},
                       {"Genesis", "Mama", 1983},
                       {"Hollies", "Bus Stop", 1966},
                       {"Inxs", "Need You Tonight", 1987},
                       {"Journey", "Separate Ways", 1983},
                       {"Kinks", "Lola", 1970},
                       {"Lulu", "Shout", 1964}};
constexpr int kSongCount = static_cast<int>(std::size(kSongs));

// The page of a list as the engine keeps it: the first song shown and the highlight.
struct Page {
  int top = 0;
  int current = 0;  // within the page

  void Key(int key) {
    const int last_top = kSongCount - kPage;
    switch (key) {
      case gui::kVkUp:
        if (current > 0) --current;
        else if (top > 0) --top;
        break;
      case gui::kVkDown:
        if (current < kPage - 1) ++current;
        else if (top < last_top) ++top;
        break;
      case gui::kVkPrior: top = std::max(0, top - kPage); break;
      case gui::kVkNext: top = std::min(last_top, top + kPage); break;
      case gui::kVkHome: top = current = 0; break;
      case gui::kVkEnd: top = last_top, current = kPage - 1; break;
      default: break;
    }
  }
};

gui::AccessibleTable TableOf(const Page& page) {
  gui::AccessibleTable t;
  t.columns = {{"Artist", 0, 119}, {"Title", 120, 239}, {"Release Date", 240, 319}};
  for (int r = 0; r < kPage; ++r) {
    const Song& s = kSongs[page.top + r];
    // The date as its picture shows it.
    t.rows.push_back({{s.artist, s.title, "1/01/" + std::to_string(s.year % 100)},
                      kHeaderHeight + r * kRowHeight,
                      kRowHeight});
  }
  t.selected = page.current;
  return t;
}

gui::WindowHandle Make(gui::WindowKind kind, const char* class_name, gui::WindowHandle parent,
                       gui::Rect rect, const char* text = "") {
  gui::WindowSpec spec;
  spec.kind = kind;
  spec.class_name = class_name;
  spec.parent = parent;
  spec.rect = rect;
  spec.text = text;
  spec.style = gui::kStyleVisible | gui::kStyleBorder;
  return gui::CreateNativeWindow(spec);
}

int ShowTable() {
  Inbox inbox;
  gui::SetEventSink(&inbox);
  gui::InstallAccessibility();
  gui::WindowSpec window;
  window.kind = gui::WindowKind::kTopLevel;
  window.class_name = "OrvWinClass1";
  window.text = "Songs";
  window.rect = {40, 40, 420, 260};
  window.style = gui::kStyleVisible | gui::kStyleCaption | gui::kStyleSystemMenu;
  const gui::WindowHandle top = gui::CreateNativeWindow(window);
  const gui::WindowHandle panel =
      Make(gui::WindowKind::kCustom, "OrvPanel", top, {0, 200, 420, 60});
  const gui::WindowHandle list = Make(gui::WindowKind::kCustom, "OrvList", top, {10, 10, 330, 120});
  Make(gui::WindowKind::kStatic, "OrvPrompt", top, {10, 150, 60, 16}, "&Artist:");
  Make(gui::WindowKind::kEdit, "OrvEdit", top, {80, 150, 150, 18});
  const gui::WindowHandle picture =
      Make(gui::WindowKind::kCustom, "OrvImage", top, {350, 10, 60, 60});
  gui::SetAccessibleDescription(picture, "Cantaro Pro");
  gui::SetAccessibleDescription(panel, "Buttons");
  gui::SetFocus(list);

  Page page;
  gui::SetAccessibleTable(list, TableOf(page));
  for (;;) {
    const gui::NativeEvent e = inbox.Next();
    if (e.type == gui::NativeEventType::kCloseRequest && e.window == top) break;
    if (e.window != list) continue;
    if (e.type == gui::NativeEventType::kKeyDown) {
      page.Key(e.key);
    } else if (e.type == gui::NativeEventType::kMouseDown && e.button == gui::kButtonLeft) {
      const int row = (e.point.y - kHeaderHeight) / kRowHeight;
      if (e.point.y < kHeaderHeight || row >= kPage) continue;
      page.current = row;
    } else {
      continue;
    }
    gui::SetAccessibleTable(list, TableOf(page));
    std::printf("top %d current %d\n", page.top, page.current);
    std::fflush(stdout);
  }
  gui::DestroyNativeWindow(top);
  gui::SetEventSink(nullptr);
  return 0;
}

// A page of songs as the browse's record queue holds it: artist, title, album, media,
// file number, release date (a day number).
class Songs : public cantaro::window::ListSource {
 public:
  int RowCount() const override { return 6; }
  int FieldCount() const override { return 6; }
  cantaro::window::CellValue Cell(int row, int field) const override {
    if (row < 0 || row >= RowCount()) return std::string();
    const Song& s = kSongs[row];
    switch (field) {
      case 1: return std::string(s.artist);
      case 2: return std::string(s.title);
      case 3: return std::string("Greatest Hits");
      case 4: return std::string("CD");
      case 5: return std::string("F") + std::to_string(100 + row);
      case 6: return int32_t{63196 + 365 * row};  // 1974 onwards
      default: return std::string();
    }
  }
};

// The browse with a page of songs; the form with empty fields (the largest variable is
// the 2000-byte memo).
void BrowseProcedure(const std::string&) {
  namespace w = cantaro::window;
  Songs songs;
  cantaro::window::ListSource* source = &songs;
  void* variables[] = {source, nullptr};
  w::Window browse(w::WindowObjectKind::kMdiChild, "KRD95$krd002", "BROWSECANTARO$QUICKWINDOW",
                   variables);
  if (!w::OpenWindow(browse)) return;
  for (w::AcceptLoop loop; loop.Next();) {
  }
}

void FormProcedure(const std::string&) {
  namespace w = cantaro::window;
  static char fields[7][2048] = {};
  void* variables[8] = {};
  for (int i = 0; i < 7; ++i) variables[i] = fields[i];
  w::Window form(w::WindowObjectKind::kMdiChild, "KRD95$krd007", "UPDATECANTARO$QUICKWINDOW",
                 variables);
  if (!w::OpenWindow(form)) return;
  for (w::AcceptLoop loop; loop.Next();) {
  }
}

int ShowInFrame(cantaro::window::Procedure procedure) {
  namespace w = cantaro::window;
  gui::InstallAccessibility();
  w::Window frame(w::WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr);
  if (!w::OpenWindow(frame)) return 1;
  w::Start(std::move(procedure), 50000);
  for (w::AcceptLoop loop; loop.Next();) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = std::getenv("A11Y_PROBE");
  const std::string what = mode != nullptr ? mode : "";
  if (what == "table") return gui::RunGui(argc, argv, ShowTable);
  namespace w = cantaro::window;
  if (what == "browse" || what == "form") {
    cantaro::resources::RegisterProgramResources();
    return w::RunProgram(
        argc, argv, [&] { return ShowInFrame(what == "form" ? FormProcedure : BrowseProcedure); });
  }
  if (what != "message") {
    std::fprintf(stderr, "A11Y_PROBE must be \"message\", \"table\", \"browse\" or \"form\"\n");
    return 2;
  }
  return w::RunProgram(argc, argv, [] {
    gui::InstallAccessibility();
    const int chosen =
        w::Message("Delete this song?|It cannot be brought back.", "Confirm Delete",
                   w::QuestionIconName(), w::kButtonYes | w::kButtonNo, w::kButtonNo);
    std::printf("chosen %d\n", chosen);
    std::fflush(stdout);
    return 0;
  });
}
