// Opening the program's windows on the offscreen platform: native classes, field numbers,
// pixel rectangles, menus, timers and the errors of a refused open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "resources/program_resources.h"
#include "values/error.h"
#include "window/definitions/image_lookup.h"
#include "window/engine/window_object.h"

namespace cantaro::window {
namespace {

namespace gui = platform::gui;

class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearResources();
    resources::RegisterProgramResources();
    values::ClearError();
  }
  void TearDown() override { platform::ClearResources(); }

  // Dialog units of the window font in pixels, as the engine converts them.
  static int X(int units, const WindowObject& w) {
    return units * 2 * w.layout().metrics.char_width / 8;
  }
  static int Y(int units, const WindowObject& w) {
    return units * w.layout().metrics.char_height / 8;
  }
};

struct Variables {
  int storage[16] = {};
  void* list[17] = {};
  explicit Variables(int n) {
    for (int i = 0; i < n; ++i) list[i] = &storage[i];
  }
};

TEST_F(OpenTest, FrameWithMenusStatusBarAndMdiClient) {
  WindowObject frame(WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr);
  ASSERT_TRUE(frame.Open());
  EXPECT_TRUE(gui::IsNativeWindow(frame.native()));
  EXPECT_EQ(gui::KindOf(frame.native()), gui::WindowKind::kFrame);
  EXPECT_EQ(gui::ClassName(frame.native()).rfind("OrvWinClass", 0), 0u);
  EXPECT_EQ(gui::ClassName(frame.mdi_client()), "MDICLIENT");
  EXPECT_EQ(gui::GetText(frame.native()), "Cantaro Pro");
  for (int field = -15; field <= -1; ++field)
    EXPECT_TRUE(gui::IsNativeWindow(frame.MenuOf(field))) << field;
  EXPECT_EQ(gui::GetText(frame.MenuOf(-2)), "E&xit");
  EXPECT_EQ(gui::GetText(frame.MenuOf(-7)), "&Reports");
  EXPECT_EQ(frame.FirstField(), 0);
  EXPECT_EQ(frame.LastField(), 0);
  EXPECT_EQ(frame.TakeQueuedEvents(), (std::vector<QueuedEvent>{{kEventOpenWindow, 0}}));

  // A second open of the same object is refused.
  EXPECT_FALSE(frame.Open());
  EXPECT_EQ(values::GetErrorCode(), 535);

  // The browse as an MDI child: controls in its OrvChildClient.
  Variables vars(1);
  WindowObject browse(WindowObjectKind::kMdiChild, "KRD95$krd002", "BROWSECANTARO$QUICKWINDOW",
                      vars.list);
  ASSERT_TRUE(browse.Open({frame.mdi_client()}));
  EXPECT_EQ(gui::KindOf(browse.native()), gui::WindowKind::kMdiChild);
  EXPECT_EQ(gui::ClassName(browse.client()), "OrvChildClient");
  // The inner client fills the child, although the child was not laid out when it was made.
  EXPECT_EQ(gui::GetClientSize(browse.client()), gui::GetClientSize(browse.native()));
  EXPECT_EQ(gui::GetClientSize(browse.client()), (gui::Size{X(380, browse), Y(189, browse)}));
  struct Control {
    int field;
    const char* class_name;
    int x, y, w, h;
  } controls[] = {
      {2, "OrvPanel", 40, 159, 336, 24},  {3, "OrvSheet", 4, 3, 372, 154},
      {4, "OrvButton", 50, 162, 56, 18},  {6, "OrvButton", 114, 162, 56, 18},
      {5, "OrvButton", 178, 162, 56, 18}, {7, "OrvButton", 242, 162, 56, 18},
      {8, "OrvButton", 317, 162, 52, 18},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.field);
    gui::WindowHandle h = browse.NativeOf(c.field);
    ASSERT_TRUE(gui::IsNativeWindow(h));
    EXPECT_EQ(gui::ClassName(h), c.class_name);
    EXPECT_EQ(gui::ParentOf(h), browse.client());
    EXPECT_EQ(gui::GetRect(h),
              (gui::Rect{X(c.x, browse), Y(c.y, browse), X(c.w, browse), Y(c.h, browse)}));
  }
  // The picture keeps its natural size.
  gui::Rect trumpet = gui::GetRect(browse.NativeOf(9));
  EXPECT_EQ(trumpet.x, X(6, browse));
  EXPECT_GT(trumpet.width, 0);
  EXPECT_EQ(gui::GetText(browse.NativeOf(6)), "Cop&y");
  // The tabs are pages of the sheet, numbered by the engine.
  for (int tab = 16384; tab < 16388; ++tab) {
    EXPECT_EQ(gui::ClassName(browse.NativeOf(tab)), "OrvTab");
    EXPECT_EQ(gui::ParentOf(browse.NativeOf(tab)), browse.NativeOf(3));
  }
  EXPECT_EQ(browse.TakeQueuedEvents(),
            (std::vector<QueuedEvent>{{kEventOpenWindow, 0}, {kEventSelected, 1}}));
  browse.Close();
  EXPECT_FALSE(gui::IsNativeWindow(browse.native()));
  frame.Close();
}

TEST_F(OpenTest, EveryOrdinaryWindowOpensWithAllItsControls) {
  struct Case {
    const char* reference;
    const char* label;
    int variables;
    std::vector<std::pair<int, const char*>> controls;
  } cases[] = {
      {"KRD16$krd003",
       "PRINTSNG:SONGSBYARTIST$PROGRESSWINDOW",
       1,
       {{1, "OrvProgress"}, {2, "OrvString"}, {3, "OrvString"}, {4, "OrvButton"}}},
      {"KRD95$krd008",
       "ABOUT$WINDOW",
       0,
       {{1, "OrvPanel"}, {2, "OrvImage"}, {3, "OrvString"}, {12, "OrvString"}, {13, "OrvButton"}}},
      {"KRD95$krd_sf",
       "REPORTPREVIEW$PREVIEW:WINDOW",
       10,
       {{17, "OrvButton"}, {19, "OrvButton"}, {20, "OrvSpin"}, {21, "OrvSpin"}, {22, "OrvSpin"}}},
      {"KRD95$krd_sf",
       "PREVIEW:JUMPTOPAGE$JUMPWINDOW",
       1,
       {{1, "OrvPrompt"}, {2, "OrvSpin"}, {3, "OrvButton"}, {4, "OrvButton"}}},
      {"KRD95$krd_sf",
       "PREVIEW:SELECTDISPLAY$SELECTWINDOW",
       2,
       {{1, "OrvGroup"}, {2, "OrvSpin"}, {3, "OrvSpin"}, {4, "OrvButton"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Variables vars(c.variables);
    WindowObject w(WindowObjectKind::kWindow, c.reference, c.label, vars.list);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(gui::KindOf(w.native()), gui::WindowKind::kTopLevel);
    for (const auto& [field, class_name] : c.controls) {
      gui::WindowHandle h = w.NativeOf(field);
      EXPECT_TRUE(gui::IsNativeWindow(h)) << field;
      EXPECT_EQ(gui::ClassName(h), class_name) << field;
    }
    w.Close();
  }
}

TEST_F(OpenTest, CentredProgressWindowAndItsTimer) {
  Variables vars(1);
  WindowObject w(WindowObjectKind::kWindow, "KRD16$krd006", "PRINTSNG:SONGSBYMEDIA$PROGRESSWINDOW",
                 vars.list);
  ASSERT_TRUE(w.Open());
  EXPECT_GT(w.timer_id(), 0);
  // The engine asks for the converted size, centred on the screen's work area.
  gui::Rect screen = gui::ScreenRect();
  const Placement& r = w.placement();
  EXPECT_EQ(r.width, X(142, w));
  EXPECT_EQ(r.height, Y(59, w));
  EXPECT_EQ(r.x, screen.x + (screen.width - r.width) / 2);
  EXPECT_EQ(r.y, screen.y + (screen.height - r.height) / 2);
  EXPECT_EQ(gui::GetText(w.native()), "Progress...");
  // Toolbar-less window: the progress bar sits at its converted rectangle.
  EXPECT_EQ(gui::GetRect(w.NativeOf(1)), (gui::Rect{X(15, w), Y(15, w), X(111, w), Y(12, w)}));
  w.Close();
}

TEST_F(OpenTest, SongFormPutsTabControlsOnTheirPages) {
  WindowObject frame(WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr);
  ASSERT_TRUE(frame.Open());
  Variables vars(7);
  WindowObject form(WindowObjectKind::kMdiChild, "KRD95$krd007", "UPDATECANTARO$QUICKWINDOW",
                    vars.list);
  ASSERT_TRUE(form.Open({frame.mdi_client()}));
  EXPECT_EQ(form.FirstField(), 1);
  EXPECT_EQ(form.LastField(), 24);
  gui::WindowHandle general = gui::ParentOf(form.NativeOf(3));
  EXPECT_EQ(gui::ClassName(general), "OrvTab");
  EXPECT_EQ(gui::GetText(general), "&General");
  EXPECT_EQ(gui::ClassName(form.NativeOf(3)), "OrvEdit");
  EXPECT_EQ(gui::ClassName(form.NativeOf(8)), "OrvOption");
  EXPECT_EQ(gui::ClassName(form.NativeOf(11)), "OrvRadio");
  EXPECT_EQ(gui::GetText(form.NativeOf(11)), "7\" Single");
  EXPECT_EQ(gui::ClassName(form.NativeOf(22)), "OrvText");
  EXPECT_NE(gui::ParentOf(form.NativeOf(22)), general);
  form.Close();
  frame.Close();
}

// The browse's list is declared beside its sheet at y 8, five units below the sheet's top:
// drawn there, its column headings covered the tab row and took the tabs' clicks.
TEST_F(OpenTest, ControlsOverASheetStayOffItsTabRow) {
  WindowObject frame(WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr);
  ASSERT_TRUE(frame.Open());
  Variables browse_vars(1);
  WindowObject browse(WindowObjectKind::kMdiChild, "KRD95$krd002", "BROWSECANTARO$QUICKWINDOW",
                      browse_vars.list);
  ASSERT_TRUE(browse.Open({frame.mdi_client()}));
  // The page area begins below the tab row; the tabs' rectangles are relative to the sheet.
  gui::Rect sheet = gui::GetRect(browse.NativeOf(3));
  int page_top = sheet.y + gui::GetRect(browse.NativeOf(16384)).y;
  ASSERT_GT(page_top, Y(8, browse));
  // The list begins there and still ends where the definition has it.
  EXPECT_EQ(gui::ParentOf(browse.NativeOf(1)), browse.client());
  EXPECT_EQ(gui::GetRect(browse.NativeOf(1)),
            (gui::Rect{X(44, browse), page_top, X(328, browse),
                       Y(8, browse) + Y(145, browse) - page_top}));
  // The picture over the sheet lies below the tab row already and keeps its place.
  EXPECT_EQ(gui::GetRect(browse.NativeOf(9)).y, Y(84, browse));
  browse.Close();

  // The song form's tab controls lie on their pages (a child's rectangle is relative to
  // its page, below the tab row); those the definition puts below the row keep their place.
  Variables form_vars(7);
  WindowObject form(WindowObjectKind::kMdiChild, "KRD95$krd007", "UPDATECANTARO$QUICKWINDOW",
                    form_vars.list);
  ASSERT_TRUE(form.Open({frame.mdi_client()}));
  for (int field = 2; field <= 22; ++field) {
    SCOPED_TRACE(field);
    EXPECT_GE(gui::GetRect(form.NativeOf(field)).y, 0);
  }
  sheet = gui::GetRect(form.NativeOf(1));
  page_top = sheet.y + gui::GetRect(gui::ParentOf(form.NativeOf(3))).y;
  ASSERT_GT(Y(34, form), page_top);
  EXPECT_EQ(gui::GetRect(form.NativeOf(4)).y, Y(34, form) - page_top);
  form.Close();
  frame.Close();
}

TEST_F(OpenTest, ProgramPicturesAndIconsDecode) {
  struct Case {
    ImageName name;
    int width, height;
  } cases[] = {
      {{"KRD95.GIF"}, 300, 186},        {{"KRD95S.GIF"}, 276, 63},
      {{"~TRUMPET.GIF"}, 40, 72},       {{"WINPYR.ICO"}, 32, 32},
      {{"C:\\ICON\\EXIT.ICO"}, 32, 32}, {{"", true, 2, 0x7F06}, 32, 32},  // Add
      {{"", true, 2, 0x7F14}, 32, 32},                                    // Cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.file + std::to_string(c.name.number));
    auto picture = LoadNamedPicture(c.name);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
  }
  EXPECT_FALSE(LoadNamedPicture(ImageName{"~NOSUCH.GIF"}).has_value());
}

TEST_F(OpenTest, RefusedOpensPostTheirErrorsAndLeaveNoWindow) {
  Variables none(0);
  WindowObject missing(WindowObjectKind::kWindow, "KRD95$krd008", "About$Window", none.list);
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(values::GetErrorCode(), 502);
  EXPECT_FALSE(missing.is_open());

  Variables one(1);
  WindowObject short_list(WindowObjectKind::kWindow, "KRD95$krd_sf",
                          "PREVIEW:SELECTDISPLAY$SELECTWINDOW", one.list);
  EXPECT_FALSE(short_list.Open());
  EXPECT_EQ(values::GetErrorCode(), 501);
  EXPECT_EQ(short_list.native(), gui::kNoWindow);

  // An MDI child needs the frame's client area.
  WindowObject orphan(WindowObjectKind::kMdiChild, "KRD95$krd009", "SPLASH$WINDOW", none.list);
  EXPECT_FALSE(orphan.Open());
  EXPECT_EQ(values::GetErrorCode(), 533);
}

}  // namespace
}  // namespace cantaro::window
