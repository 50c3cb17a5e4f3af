// The window engine end to end: the frame with an MDI child on a thread of its own that
// holds every kind of control the program uses, a message box and a pop-up menu. Saves
// pictures of the windows as PNG files in the folder given as the first argument (the
// current folder by default) and exits with 0 when every step worked.
//
//   xvfb-run -a build-engine/tests/window_engine/window_engine_demo /tmp/shots
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "platform/resource.h"
#include "platform/thread.h"
#include "resources/program_resources.h"
#include "support.h"
#include "tools/rsc/encoder.h"
#include "window/controls/list_source.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/popup_menu.h"
#include "window/engine/property.h"

namespace {

using namespace cantaro;
using namespace cantaro::window;
namespace gui = platform::gui;

// Source text that Main compiles at run time. The controls with a "use" or "source" entry take
// their variables by position from the list in ChildProcedure, so adding, removing or moving one
// here means changing that list too.
constexpr char kDemo[] = R"(
resource DEMO_RSC "DEMO$demo"

window {
  label "FRAME"
  size 420 260
  font "MS Sans Serif" 8 - 400
  title "Cantaro Pro engine demo"
  frame 0x1820
  status [ -1 80 ]
  menubar {
    menu {
      text "&File"
      item { field -2 text "E&xit" message "Exit this application" action 0x0f }
    }
    menu {
      text "&Window"
      action 1
      item { field -12 text "T&ile" message "Make all open windows visible" action 2 }
      item { field -13 text "&Cascade" message "Stack all open windows" action 3 }
    }
  }
}

window {
  label "CHILD"
  at 2 2
  size 400 220
  font "MS Sans Serif" 8 - 400
  title "Every control"
  frame 0x3004
  sheet {
    field 1
    rect 4 3 250 150
    tab {
      text "&Songs"
      list {
        field 2
        attr 0x803
        format "70L(2)|M~Artist~L(2)@s30@70L(2)|M~Title~L(2)@s30@60R(2)|M~Release Date~C(0)@d2@"
        rect 8 20 236 90
        message "Browsing Records"
        source queue 0
      }
      panel { field 3 rect 8 114 236 30 bevel -1 -1 0 }
      button { field 4 rect 12 118 50 18 text "&Add" icon builtin 2 0x7F06 }
      button { field 5 rect 66 118 50 18 text "&Change" icon builtin 2 0x7F05 }
    }
    tab {
      text "&Form"
      prompt { field 6 rect 10 24 - - text "&Artist:" }
      entry { field 7 use string 30 rect 60 22 120 10 picture "s30" }
      prompt { field 8 rect 10 38 - - text "&Date:" }
      entry { field 9 use long 4 rect 60 36 60 10 picture "d2" }
      option {
        field 10
        use string 20
        rect 10 52 120 44
        caption "Media"
        radio { field 11 rect 16 62 - - text "CD" }
        radio { field 12 rect 16 74 - - text "LP" }
        radio { field 13 rect 70 62 - - text "Other" }
      }
      spin { field 14 use long 4 rect 140 52 50 12 picture "n2" range 1 10 step 1 }
      text { field 15 use memo 2000 rect 10 100 230 44 }
    }
  }
  group { field 16 rect 260 3 134 60 caption "Progress" }
  progress { field 17 use byte 1 rect 266 16 120 12 range 0 100 }
  string { field 18 attr 0x10 rect 266 32 120 10 text "" }
  image { field 19 rect 270 70 - - name "TRUMPET.GIF" }
  button { field 20 rect 300 190 60 18 text "Cl&ose" }
}
)";

// Supplies the rows of list field 2. Rows count from 0 and fields from 1, in the order of the
// columns in the list's format; RowCount must match the length of the arrays in Cell, which are
// indexed without a check.
class Songs : public ListSource {
 public:
  int RowCount() const override { return 5; }
  int FieldCount() const override { return 3; }
  CellValue Cell(int row, int field) const override {
    static const char* artists[] = {"Abba", "The Beatles", "Cream", "Dire Straits", "Eurythmics"};
    static const char* titles[] = {"Waterloo", "Help!", "Sunshine", "Walk of Life", "Sweet Dreams"};
    if (field == 1) return std::string(artists[row]);
    if (field == 2) return std::string(titles[row]);
    // Field 3 is a day number that the column's d2 picture formats: row 0 gives 63000 and row 4
    // gives 69000.
    return int32_t{63000 + row * 1500};
  }
};

std::string g_folder = ".";
// Cleared by a step that fails and not set again, so one failure anywhere decides the exit code.
bool g_ok = true;

void Save(gui::WindowHandle window, const std::string& name) {
  gui::Picture picture = gui::CaptureWindow(window);
  std::vector<uint8_t> png = gui::EncodePng(picture);
  std::string path = g_folder + "/" + name;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before its size is printed.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::printf("%s: %dx%d, %zu bytes\n", path.c_str(), picture.width, picture.height, png.size());
  if (png.empty()) g_ok = false;
}

// Saves the active window (the message box) after a moment, from a helper thread, and
// then presses its default button.
void SaveActiveThenPressLater(const std::string& name) {
  // The name is captured by value because the thread is detached and outlives this call, and with
  // it the caller's string.
  std::thread([name] {
    platform::SleepMs(400);
    Save(gui::ActiveWindow(), name);
    testing::PressMessageButtonLater("");
  }).detach();
}

// Raised as the last act of ChildProcedure. If the child window does not open it stays 0, and Main
// reports failure.
int g_child_done = 0;

void ChildProcedure(const std::string&) {
  Songs songs;
  // Fixed-length strings padded with blanks, without a terminating zero: "Queen" fills 5 of the 30
  // characters and 25 blanks follow. The sizes match the "use" entries of fields 7, 10 and 15.
  char artist[30], media[20], notes[2000];
  std::memset(artist, ' ', sizeof artist);
  std::memcpy(artist, "Queen", 5);
  std::memset(media, ' ', sizeof media);
  std::memcpy(media, "LP", 2);
  std::memset(notes, ' ', sizeof notes);
  std::memcpy(notes, "Recorded live.", 14);
  int32_t date = 72000, spin = 3;
  uint8_t progress = 40;
  // In the order of the definition: the list's source, then fields 7, 9, 10, 14, 15 and 17, closed
  // by a null. The variables are declared before the window, so they are destroyed after it.
  void* vars[] = {&songs, artist, &date, media, &spin, notes, &progress, nullptr};
  Window child(WindowObjectKind::kMdiChild, "DEMO$demo", "CHILD", vars);
  if (!OpenWindow(child)) {
    g_ok = false;
    return;
  }
  std::vector<std::string> log;
  // The events drive a fixed sequence: opening posts a notify, the notify selects field 7, its
  // Selected event saves the form tab and selects the list again, and the list's Selected event
  // saves the first tab and asks the frame to close.
  for (AcceptLoop loop; loop.Next();) {
    if (Event() != 0)
      log.push_back(std::string(EventName(Event())) + "(" + std::to_string(Field()) + ")");
    switch (Event()) {
      case kEventOpenWindow:
        SetProperty(18, prop::kText, "40% Completed");
        SetProperty(2, prop::kSelected, "2");
        // Leaves the change of tab to a later turn of the loop, after the open event has been
        // dealt with.
        Post(kEventNotify);
        break;
      case kEventNotify:
        Select(7);  // the form tab comes to the front
        break;
      case kEventSelected:
        if (Field() == 7) {
          Display();
          int ticks = 0;
          // The condition counts its own calls and becomes true on the 31st.
          testing::WaitUntil([&] { return ++ticks > 30; });  // a moment to draw
          Save(child.object().native(), "engine_form_tab.png");
          Select(2);
        } else if (Field() == 2 && log.size() > 4) {
          Save(child.object().native(), "engine_child.png");
          // The last argument is the thread number: 1 is the thread of Main, which owns the frame.
          Post(kEventCloseWindow, 0, 1);  // the frame closes, which closes this window
        }
        break;
      // Without a call to loop.Cycle() here the child does not refuse, so the frame can close.
      case kEventCloseDown: break;
      default: break;
    }
  }
  for (const std::string& line : log) std::printf("child: %s\n", line.c_str());
  ++g_child_done;
}

// The program's procedure, run by RunProgram. It registers the resources, opens the frame, and
// starts the child from the frame's open event once the message box and the menu have been
// answered.
int Main() {
  std::vector<uint8_t> bytes;
  std::string name, error;
  if (!rsc::CompileModule(kDemo, name, bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The entry points into name and bytes, and the registry keeps a span on the table, so all three
  // must live as long as the windows do; as locals of Main they last until it returns.
  platform::ResourceEntry table[] = {{"DABDUMP", name.c_str(), bytes.data(), bytes.size(), "DEMO"}};
  platform::RegisterResources(table);
  resources::RegisterProgramResources();  // the program's pictures and icons
  Window frame(WindowObjectKind::kFrame, "DEMO$demo", "FRAME");
  if (!OpenWindow(frame)) return 1;
  for (AcceptLoop loop; loop.Next();) {
    switch (Event()) {
      case kEventOpenWindow: {
        // Must come before Message, which does not return until a button is pressed.
        SaveActiveThenPressLater("engine_message.png");
        int answer = Message("The engine lays this box out itself.|Start the child window?", "Demo",
                             QuestionIconName(), kButtonYes | kButtonNo, kButtonYes);
        std::printf("message answered %d\n", answer);
        if (answer != kButtonYes) g_ok = false;
        testing::ChoosePopupItemLater("Page Width");
        int chosen = Popup("-No Zoom|-|+Page Width|More{~Greyed|Last}", 200, 200);
        std::printf("popup chose %d\n", chosen);
        // "No Zoom" is item 1, the lone "-" is a separator without a number, and "Page Width" is
        // therefore item 2.
        if (chosen != 2) g_ok = false;
        // Start returns 0 when it refuses a thread. An MDI child needs an open frame, which this
        // event guarantees.
        if (Start(ChildProcedure, 50000) == 0) g_ok = false;
        break;
      }
      default: break;
    }
    // Taken while the event is being handled, before the loop's next turn carries the close
    // further.
    if (Event() == kEventCloseWindow) Save(frame.object().native(), "engine_frame.png");
  }
  CloseWindow(frame);
  // The child's thread may still be printing its log after the frame's loop has ended.
  testing::WaitUntil([] { return g_child_done == 1; });
  std::printf("demo %s\n", g_ok && g_child_done == 1 ? "ok" : "FAILED");
  return g_ok && g_child_done == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the program runs, because Save reads the folder from several threads.
  if (argc > 1) g_folder = argv[1];
  return RunProgram(argc, argv, Main);
}
