// The program's own windows, opened from their definitions as the engine opens them, read
// as a screen reader's bridge reads them: the song form's entries by their prompts, its
// media choices, tabs and buttons; the about box's picture, panels and texts; the frame.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/accessible.h"
#include "platform/gui/gui.h"
#include "platform/resource.h"
#include "resources/program_resources.h"
#include "tests/gui/support.h"
#include "values/error.h"
#include "window/engine/window_object.h"

namespace cantaro::window {
namespace {

namespace gui = platform::gui;
using gui::testing::OnGuiThreadDo;
using gui::testing::WidgetOf;

struct Read {
  QAccessible::Role role = QAccessible::NoRole;
  std::string name;
  bool disabled = false;
  bool invisible = false;
};

Read ReadControl(gui::WindowHandle h) {
  return OnGuiThreadDo([&] {
    Read r;
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(WidgetOf(h));
    if (i == nullptr) return r;
    r.role = i->role();
    r.name = i->text(QAccessible::Name).toStdString();
    r.disabled = i->state().disabled;
    r.invisible = i->state().invisible;
    return r;
  });
}

// Storage for every variable a window binds (the largest is the 2000-byte memo).
struct Variables {
  char storage[8][2048] = {};
  void* list[9] = {};
  explicit Variables(int n) {
    for (int i = 0; i < n; ++i) list[i] = storage[i];
  }
};

class ProgramWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearResources();
    resources::RegisterProgramResources();
    values::ClearError();
    gui::InstallAccessibility();
    ASSERT_TRUE(frame_.Open());
  }
  void TearDown() override {
    frame_.Close();
    platform::ClearResources();
  }
  WindowObject frame_{WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr};
};

TEST_F(ProgramWindowsTest, SongFormControlsAreNamedAsTheyShow) {
  Variables vars(7);
  WindowObject form(WindowObjectKind::kMdiChild, "KRD95$krd007", "UPDATECANTARO$QUICKWINDOW",
                    vars.list);
  ASSERT_TRUE(form.Open({frame_.mdi_client()}));
  struct Case {
    int field;
    QAccessible::Role role;
    const char* name;
  };
  const Case cases[] = {
      {3, QAccessible::EditableText, "Artist:"},
      {5, QAccessible::EditableText, "Title:"},
      {7, QAccessible::EditableText, "Album:"},
      {18, QAccessible::EditableText, "File Number:"},
      {20, QAccessible::EditableText, "Release Date:"},
      {8, QAccessible::Grouping, "Media"},
      {9, QAccessible::RadioButton, "CD"},
      {11, QAccessible::RadioButton, "7\" Single"},
      {15, QAccessible::RadioButton, "Cassette (DBX)"},
      {2, QAccessible::StaticText, "Artist:"},
      {23, QAccessible::Button, "OK"},
      {24, QAccessible::Button, "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadControl(form.NativeOf(c.field));
    EXPECT_EQ(r.role, c.role);
    EXPECT_EQ(r.name, c.name);
  }
  // The notes, on the second page, are named by their prompt too; the pages by their tabs.
  EXPECT_EQ(ReadControl(form.NativeOf(22)).name, "Notes:");
  EXPECT_EQ(ReadControl(gui::ParentOf(form.NativeOf(3))).name, "General");
  EXPECT_EQ(ReadControl(gui::ParentOf(form.NativeOf(22))).name, "Notes");
  EXPECT_EQ(ReadControl(gui::ParentOf(form.NativeOf(22))).role, QAccessible::Pane);
  EXPECT_EQ(ReadControl(form.native()).name, "Update the Cantaro Database");
  // Disabled and hidden controls say so.
  gui::Enable(form.NativeOf(5), false);
  EXPECT_TRUE(ReadControl(form.NativeOf(5)).disabled);
  gui::Show(form.NativeOf(24), false);
  EXPECT_TRUE(ReadControl(form.NativeOf(24)).invisible);
  form.Close();
}

TEST_F(ProgramWindowsTest, AboutBoxPictureAndPanelsAreOfOurDrawing) {
  WindowObject about(WindowObjectKind::kWindow, "KRD95$krd008", "ABOUT$WINDOW", nullptr);
  ASSERT_TRUE(about.Open());
  EXPECT_EQ(ReadControl(about.NativeOf(1)).role, QAccessible::Pane);
  EXPECT_EQ(ReadControl(about.NativeOf(2)).role, QAccessible::Graphic);
  EXPECT_EQ(ReadControl(about.NativeOf(13)).name, "OK");
  EXPECT_EQ(ReadControl(about.NativeOf(3)).role, QAccessible::StaticText);
  EXPECT_FALSE(ReadControl(about.NativeOf(3)).name.empty());
  about.Close();
}

}  // namespace
}  // namespace cantaro::window
