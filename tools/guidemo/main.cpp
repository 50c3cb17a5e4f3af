// guidemo [PNG] [--stay]: opens an application frame with a menu and a status bar, and on
// a procedure thread of its own an MDI child with tabs, prompts, entries, buttons with
// built-in icons, a progress bar and a custom drawn list; then saves a picture of the
// frame to PNG (default guidemo.png). With --stay it keeps running until the frame's
// close box or File/Exit is used.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "platform/thread.h"

namespace gui = cantaro::platform::gui;

namespace {

// Ties the File/Exit item to QuitSink, which compares against this number; the other commands used
// here must differ from it.
constexpr int kCommandExit = 16385;

// Waits for the frame to be closed (close box or File/Exit).
class QuitSink : public gui::EventSink {
 public:
  explicit QuitSink(gui::WindowHandle frame) : frame_(frame) {}
  void OnNativeEvent(const gui::NativeEvent& e) override {
    // A close request counts only for the frame, so closing the MDI child does not end the demo,
    // while the exit command counts from whatever window it comes.
    const bool quit = (e.type == gui::NativeEventType::kCloseRequest && e.window == frame_) ||
                      (e.type == gui::NativeEventType::kCommand && e.command == kCommandExit);
    if (!quit) return;
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a waiter cannot check the flag, miss the change and then sleep
    // through the notification.
    done_ = true;
    cv_.notify_all();
  }
  // Blocks its thread, so the event has to arrive on another one. The flag is not reset: a quit
  // that came before this call makes it return at once, and the predicate also covers spurious
  // wake-ups.
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
  }

 private:
  gui::WindowHandle frame_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

// A style passed here replaces the default instead of adding to it, so callers that give one must
// repeat kStyleVisible. The handle is returned unchecked.
gui::WindowHandle Make(gui::WindowKind kind, const char* class_name, gui::WindowHandle parent,
                       gui::Rect rect, const std::string& text = {},
                       std::uint32_t style = gui::kStyleVisible, int command = 0) {
  gui::WindowSpec spec;
  spec.kind = kind;
  spec.class_name = class_name;
  spec.parent = parent;
  spec.rect = rect;
  spec.text = text;
  spec.style = style;
  spec.command = command;
  return gui::CreateNativeWindow(spec);
}

void PaintSongList(gui::WindowHandle list) {
  auto dc = gui::BeginPaint(list);
  if (!dc) return;
  const gui::Size size = dc->TargetSize();
  dc->FillRect({0, 0, size.width, size.height}, gui::SystemColor(gui::SystemColorId::kWindow));
  const gui::FontSpec font{"MS Sans Serif", 8};
  dc->SetFont(font);
  // The font has to be set first, as the row height is taken from its metrics: a height of 13
  // gives rows 15 apart.
  const int line = dc->Metrics().height + 2;
  // Row 0 holds the headings. One-digit days are padded with a blank so that the dates have equal
  // length, and the accented letter is a single byte, not UTF-8.
  const char* rows[][3] = {{"Artist", "Title", "Release Date"},
                           {"Abba", "Waterloo", " 6/04/1974"},
                           {"Beatles", "Let It Be", " 6/03/1970"},
                           {"Caf\xe9 Tacvba", "Eres", "23/03/2003"},
                           {"Cream", "Sunshine of Your Love", " 1/11/1967"}};
  const int columns[] = {4, 120, 300};
  for (int r = 0; r < 5; ++r) {
    const int y = r * line;
    // Draws one row as if selected. The bar is filled before the text, which it would otherwise
    // cover; the other branch sets the normal colour back for the rows that follow.
    if (r == 2) {
      dc->FillRect({0, y, size.width, line}, gui::SystemColor(gui::SystemColorId::kHighlight));
      dc->SetTextColor(gui::SystemColor(gui::SystemColorId::kHighlightText));
    } else {
      dc->SetTextColor(gui::SystemColor(gui::SystemColorId::kWindowText));
    }
    for (int c = 0; c < 3; ++c) dc->DrawText({columns[c], y + 1}, rows[r][c]);
    dc->SetPen(gui::SystemColor(gui::SystemColorId::kButtonShadow), 1, gui::PenStyle::kSolid);
    // Runs along the row's last pixel line: with rows 15 high, row 0 gets its line at y 14 and row
    // 1 starts at 15.
    dc->DrawLine({0, y + line - 1}, {size.width, y + line - 1});
  }
  // Separators stand 4 pixels left of the second and third columns, at x 116 and 296, and use the
  // pen left set by the loop above.
  for (int c = 1; c < 3; ++c) dc->DrawLine({columns[c] - 4, 0}, {columns[c] - 4, 5 * line});
}

// Builds from the outside in, since creating a window needs its parent's handle. It takes just the
// client handle, so it can run on a thread other than the one that made the frame.
void OpenBrowse(gui::WindowHandle client) {
  const gui::WindowHandle child =
      Make(gui::WindowKind::kMdiChild, "OrvWinClass2", client, {10, 10, 430, 250}, "Browse Songs",
           gui::kStyleVisible | gui::kStyleCaption | gui::kStyleSystemMenu | gui::kStyleResizable |
               gui::kStyleMaximizeBox);
  const gui::WindowHandle inner =
      Make(gui::WindowKind::kContainer, "OrvChildClient", child, {0, 0, 430, 250});
  const gui::WindowHandle sheet =
      Make(gui::WindowKind::kSheet, "OrvSheet", inner, {4, 4, 422, 170});
  for (const char* tab : {"By Artist", "By Title", "By Album", "By Media"}) {
    Make(gui::WindowKind::kTab, "OrvTab", sheet, {}, tab);
  }
  // The list is a sibling of the sheet, not its child, and is placed within the sheet's area: it
  // spans y 32 to 168 where the sheet spans 4 to 174, leaving room above for the tabs.
  const gui::WindowHandle list =
      Make(gui::WindowKind::kCustom, "OrvList", inner, {10, 32, 410, 136}, "",
           gui::kStyleVisible | gui::kStyleSunken);
  gui::SetScrollInfo(list, gui::ScrollBarId::kVertical, {0, 100, 10, 0}, true);
  // Painted directly at this point, because QuitSink acts on no paint event.
  PaintSongList(list);
  Make(gui::WindowKind::kStatic, "OrvPrompt", inner, {8, 182, 44, 18}, "&Locate:");
  Make(gui::WindowKind::kEdit, "OrvEdit", inner, {54, 180, 150, 22}, "Bea");
  const char* buttons[] = {"&Add", "Cop&y", "&Change", "&Delete"};
  // Paired with `buttons` by index, so both arrays must keep the same length and order.
  const int icons[] = {32517, 32520, 32516, 32519};
  // Buttons 80 wide at a step of 84 leave gaps of 4: left edges 8, 92, 176 and 260, with commands
  // 16388 to 16391.
  for (int i = 0; i < 4; ++i) {
    const gui::WindowHandle b =
        Make(gui::WindowKind::kButton, "OrvButton", inner, {8 + 84 * i, 210, 80, 30}, buttons[i],
             gui::kStyleVisible, 16384 + 4 + i);
    gui::SetIcon(b, gui::BuiltinIcon(gui::kBuiltinProgramSet, icons[i]));
  }
  const gui::WindowHandle progress =
      Make(gui::WindowKind::kProgressBar, "OrvProgress", inner, {214, 182, 120, 18});
  gui::SetValue(progress, 60);
  Make(gui::WindowKind::kCheckBox, "OrvCheck", inner, {344, 182, 80, 20}, "&Notes");
  gui::SetToolTip(list, "Songs in the catalogue");
}

}  // namespace

int main(int argc, char** argv) {
  std::string png = "guidemo.png";
  bool stay = false;
  // Whatever is not --stay is taken as the picture's path, a mistyped option included; with
  // several, the last one wins.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stay") stay = true;
    else png = arg;
  }
  const int result = gui::RunGui(argc, argv, [&] {
    const gui::WindowHandle frame =
        Make(gui::WindowKind::kFrame, "OrvWinClass1", gui::kNoWindow,
             {gui::kDefaultCoordinate, gui::kDefaultCoordinate, 640, 400}, "Cantaro Pro",
             gui::kStyleVisible | gui::kStyleCaption | gui::kStyleSystemMenu |
                 gui::kStyleResizable | gui::kStyleMinimizeBox | gui::kStyleMaximizeBox);
    // Leaves before the sink is registered, so nothing has to be undone here.
    if (frame == gui::kNoWindow) return 1;
    QuitSink sink(frame);
    gui::SetEventSink(&sink);
    const gui::WindowHandle bar = gui::CreateMenuBar(frame);
    const gui::WindowHandle file = gui::AppendMenu(bar, "&File");
    const gui::WindowHandle print = gui::AppendMenu(file, "&Print");
    // The four reports share one command number, so a handler could not tell them apart by it.
    for (const char* report : {"By &Artist", "By &Title", "By A&lbum", "By &Media"}) {
      (void)gui::AppendMenuItem(print, gui::MenuItemSpec::Command(report, 16390));
    }
    (void)gui::AppendMenuItem(file, gui::MenuItemSpec::Separator());
    (void)gui::AppendMenuItem(file, gui::MenuItemSpec::Command("E&xit", kCommandExit));
    const gui::WindowHandle browse = gui::AppendMenu(bar, "&Browse");
    (void)gui::AppendMenuItem(browse, gui::MenuItemSpec::Command("&Songs", 16386));
    const gui::WindowHandle help = gui::AppendMenu(bar, "&Help");
    (void)gui::AppendMenuItem(help, gui::MenuItemSpec::Command("&About...", 16395));
    // Makes four parts; the texts below address them by index from 0, leaving parts 1 and 3 blank.
    gui::SetStatusBar(frame, {-1, 80, 120, 45});
    gui::SetStatusText(frame, 0, "Browse the songs");
    gui::SetStatusText(frame, 2, "18/12/2026");
    // Must exist before the thread starts, as the browse window is created as its child.
    const gui::WindowHandle client = Make(gui::WindowKind::kMdiClient, "MDICLIENT", frame, {});

    // The browse runs on a procedure thread of its own, as in the program.
    cantaro::platform::Thread procedure;
    if (!procedure.Start([client] { OpenBrowse(client); }, 0)) return 1;
    // Waiting here makes sure the browse is built and its list painted before the frame is
    // captured.
    procedure.Join();

    const std::vector<std::uint8_t> bytes = gui::EncodePng(gui::CaptureWindow(frame));
    std::ofstream out(png, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The size is checked too, because writing zero bytes leaves the stream good and would pass
    // for a saved picture.
    const bool saved = out.good() && !bytes.empty();
    std::printf("%s %s (%zu bytes)\n", saved ? "saved" : "could not save", png.c_str(),
                bytes.size());
    // Comes after the picture is written, so the file is there while the window is still open.
    if (stay) sink.Wait();
    // The sink is a local of this callback, so it must not stay registered once the callback has
    // returned.
    gui::SetEventSink(nullptr);
    return saved ? 0 : 1;
  });
  return result;
}
