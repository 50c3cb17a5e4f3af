// Laying a window out from its definition: field and engine numbers, first/last field,
// variables, skipped records, pixel rectangles of the program's windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/program_resources.h"
#include "tools/rsc/encoder.h"
#include "window/definitions/definition_decoder.h"
#include "window/definitions/definition_loader.h"
#include "window/definitions/window_layout.h"

namespace cantaro::window {
namespace {

// Dialog units of 6 x 13 pixel characters: x unit 1.5 pixels, y unit 13/8 pixels.
UnitMetrics Metrics() {
  UnitMetrics m;
  m.char_width = 6;
  m.char_height = 13;
  return m;
}

// The text goes through the encoder and back through the decoder, so the layout gets records in
// the form that real resources have. The helper returns a value, which rules out ASSERT; a failed
// step is reported and an empty record comes back.
Record Compile(const std::string& text) {
  std::string name, error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(rsc::CompileModule(text, name, bytes, error)) << error;
  std::string reference;
  Definition d;
  EXPECT_TRUE(DecodeResource(bytes, reference, d).ok());
  return d.records.empty() ? Record{} : d.records[0];
}

// The resources are cleared first, so repeated calls do not pile up tables, and again at the end.
// The record is used after both the tables and the loaded buffer are gone, so it has to own what
// it holds.
Record ProgramWindow(const char* reference, const char* label) {
  platform::ClearResources();
  resources::RegisterProgramResources();
  auto loaded = LoadDefinition(reference, label);
  EXPECT_TRUE(loaded.has_value()) << label;
  Record r;
  if (loaded) {
    EXPECT_TRUE(DecodeRecord(loaded->buffer, loaded->record, r).ok());
  }
  platform::ClearResources();
  return r;
}

// Field numbers in creation order, which lets a test check numbering and order in one comparison.
std::vector<int32_t> Fields(const WindowLayout& l) {
  std::vector<int32_t> out;
  for (const auto& c : l.controls) out.push_back(c.field);
  return out;
}

// Engine numbers start at 16384 and stay above every number used so far. The first two prompts get
// 16384 and 16385; after the button that was given 16390 the next prompt gets 16391, not 16386.
TEST(Layout, UnnumberedControlsGetEngineNumbersInCreationOrder) {
  Record w = Compile(R"(resource T_RSC "M$t"
window {
  label "W"
  prompt { text "a" }
  entry { field 3 }
  raw 0x7e { field 5 }
  prompt { text "b" }
  button { field 16390 text "far" }
  prompt { text "c" }
  button { field 2 }
})");
  WindowLayout l;
  ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, {}, Metrics(), l).ok());
  // The unknown record creates nothing; its given number does not count either.
  EXPECT_EQ(Fields(l), (std::vector<int32_t>{16384, 3, 16385, 16390, 16391, 2}));
  EXPECT_TRUE(l.controls[0].engine_number);
  EXPECT_FALSE(l.controls[1].engine_number);
  // The bounds are the smallest and largest given numbers, whatever the order of creation: 2
  // belongs to the last control. Engine numbers are left out, or the last field would be 16391.
  EXPECT_EQ(l.first_field, 2);
  EXPECT_EQ(l.last_field, 16390);
  // A command number is the field number plus 16384.
  EXPECT_EQ(l.controls[3].command, 16384 + 16390);
}

// The panel and the image carry engine numbers only, and those do not count towards the bounds.
TEST(Layout, WithoutNumberedControlsBothBoundsAreZero) {
  Record w = Compile(R"(resource T_RSC "M$t"
window { label "W" panel { } image { } })");
  WindowLayout l;
  ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, {}, Metrics(), l).ok());
  EXPECT_EQ(l.first_field, 0);
  EXPECT_EQ(l.last_field, 0);
  EXPECT_EQ(Fields(l), (std::vector<int32_t>{16384, 16385}));
}

// Variables are handed out by position alone, so the order of the walk is a contract with the
// caller: menu items first, then the toolbar, then the controls with the tabs' children in place.
// One slip would bind each later variable to the wrong control.
TEST(Layout, VariablesGoToUseDescriptorsInCreationOrder) {
  Record w = Compile(R"(resource T_RSC "M$t"
window {
  label "W"
  menubar { menu { item { field 1 attr 0x01 use byte 1 text "x" } } }
  toolbar { size 100 10 spin { field 2 use long 4 } }
  sheet {
    field 3
    tab { text "a" entry { field 4 use string 30 } }
    tab { text "b" option { field 5 use string 20 radio { field 6 text "CD" } } }
  }
  list { field 7 use string 10 source queue 0 }
})");
  // Left without values, since only the addresses are compared.
  int v[6];
  void* vars[] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
  WindowLayout l;
  ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, vars, Metrics(), l).ok());
  EXPECT_EQ(l.variables_used, 6u);
  ASSERT_EQ(l.menus.size(), 1u);
  EXPECT_EQ(l.menus[0].items[0].variable, &v[0]);
  EXPECT_EQ(FindControl(l, 2)->variable, &v[1]);
  EXPECT_TRUE(FindControl(l, 2)->on_toolbar);
  EXPECT_EQ(FindControl(l, 4)->variable, &v[2]);
  EXPECT_EQ(FindControl(l, 5)->variable, &v[3]);
  EXPECT_EQ(FindControl(l, 7)->variable, &v[4]);
  // One control can take two variables: the list's use comes first, its source queue second.
  EXPECT_EQ(FindControl(l, 7)->source, &v[5]);
  // Containers come before their children; a tab's page is its sheet's area.
  const ControlLayout* radio = FindControl(l, 6);
  ASSERT_NE(radio, nullptr);
  // The parent is an index into the controls, which works because a container is created before
  // its children.
  EXPECT_EQ(l.controls[radio->parent].field, 5);
}

// One variable for two use descriptors runs out at the second entry. The refused descriptor fails
// with the same error although its variable is there.
TEST(Layout, TooFewVariablesOrARefusedDescriptorIsError501) {
  Record w = Compile(R"(resource T_RSC "M$t"
window { label "W" entry { field 1 use string 30 } entry { field 2 use long 4 } })");
  int a;
  void* one[] = {&a};
  WindowLayout l;
  EXPECT_EQ(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, one, Metrics(), l).error, 501);

  Record refused = Compile(R"(resource T_RSC "M$t"
window { label "W" entry { field 1 use refused 4 } })");
  EXPECT_EQ(BuildLayoutWithMetrics(refused, WindowObjectKind::kWindow, one, Metrics(), l).error,
            501);
}

// With characters 6 wide a dialog unit across is 12/8 pixel, so the width is 380 * 12 / 8 = 570;
// the height is 189 * 13 / 8 = 307, with the fraction cut off.
TEST(Layout, BrowseWindowInPixels) {
  Record w = ProgramWindow("KRD95$krd002", "BROWSECANTARO$QUICKWINDOW");
  int queue;
  void* vars[] = {&queue};
  WindowLayout l;
  ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kMdiChild, vars, Metrics(), l).ok());
  EXPECT_EQ(l.placement.width, 380 * 12 / 8);
  EXPECT_EQ(l.placement.height, 189 * 13 / 8);
  // The definition gives a size but no position, so the position is still open after the layout.
  EXPECT_FALSE(l.placement.x_given);
  // list, panel, sheet, its four tabs, the buttons in their declared order, the image
  std::vector<int32_t> fields = Fields(l);
  // The four tabs have no numbers of their own and take 16384 to 16387 right after their sheet.
  // Button 6 comes before 5 because the order is that of creation, not of the numbers.
  EXPECT_EQ(fields, (std::vector<int32_t>{1, 2, 3, 16384, 16385, 16386, 16387, 4, 6, 5, 7, 8, 9}));
  EXPECT_EQ(l.first_field, 1);
  EXPECT_EQ(l.last_field, 9);
  const ControlLayout* list = FindControl(l, 1);
  EXPECT_EQ(list->class_name, "OrvList");
  EXPECT_EQ(list->source, &queue);
  // The single variable is the list's source queue; the list has no use descriptor, so nothing is
  // bound as its variable.
  EXPECT_EQ(list->variable, nullptr);
  EXPECT_EQ(list->rect.x, 44 * 12 / 8);
  EXPECT_EQ(list->rect.y, 8 * 13 / 8);
  EXPECT_EQ(list->rect.width, 328 * 12 / 8);
  EXPECT_EQ(list->rect.height, 145 * 13 / 8);
  const ControlLayout* image = FindControl(l, 9);
  EXPECT_EQ(image->class_name, "OrvImage");
  EXPECT_FALSE(image->rect.width_given);  // natural size
  EXPECT_EQ(FindControl(l, 6)->command, 16390);
  EXPECT_EQ(FindControl(l, 16384)->class_name, "OrvTab");
}

// Menu items keep the negative numbers of their definition, in declared order, hence -16 directly
// after -1.
TEST(Layout, FrameMenusCarryNegativeNumbersAndStandardActions) {
  Record w = ProgramWindow("KRD16$krd001", "MAIN$APPFRAME");
  WindowLayout l;
  ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kFrame, {}, Metrics(), l).ok());
  ASSERT_EQ(l.menus.size(), 6u);
  std::vector<int32_t> items;
  std::vector<int32_t> actions;
  for (const auto& m : l.menus)
    for (const auto& i : m.items)
      if (!i.separator) {
        // Separators are skipped, and both lists grow together, so entry n of each belongs to the
        // same item.
        items.push_back(i.field);
        actions.push_back(i.record->action);
      }
  EXPECT_EQ(items, (std::vector<int32_t>{-1, -16, -2, -3, -4, -5, -6, -8, -9, -10, -11, -12, -13,
                                         -14, -15}));
  EXPECT_EQ(actions,
            (std::vector<int32_t>{0x10, 0, 0x0f, 0x0a, 0x0b, 0x0c, 0, 0, 0, 0, 0, 2, 3, 4, 0}));
  // The number missing between -6 and -8 in the item list belongs to this menu itself.
  EXPECT_EQ(l.menus[3].field, -7);
  EXPECT_EQ(l.menus[4].record->action, 1);  // the window list
  // The rule for controls holds for negative numbers too: 16384 - 1 = 16383.
  EXPECT_EQ(l.menus[0].items[0].command, 16383);
  EXPECT_TRUE(l.menus[0].items[1].separator);
  EXPECT_EQ(l.first_field, 0);  // menus are not fields; the frame has no controls
  // A zone of -1 is passed on without conversion, while the others become pixels: 120, 180 and 67,
  // the last cut from 67.5.
  EXPECT_EQ(l.status_zones, (std::vector<int32_t>{-1, 80 * 12 / 8, 120 * 12 / 8, 45 * 12 / 8}));
  EXPECT_TRUE(l.style.maximize_box);
  EXPECT_TRUE(l.style.minimize_box);
}

// Each window must lay out with exactly the listed number of variables. The first and last fields
// need not start at 1: the report preview runs from 17 to 22, and the frame has none.
TEST(Layout, ProgramWindowsBindTheirVariablesExactly) {
  struct Case {
    const char* reference;
    const char* label;
    size_t variables;
    int32_t first, last;
  } cases[] = {
      {"KRD16$krd001", "MAIN$APPFRAME", 0, 0, 0},
      {"KRD95$krd002", "BROWSECANTARO$QUICKWINDOW", 1, 1, 9},
      {"KRD16$krd003", "PRINTSNG:SONGSBYARTIST$PROGRESSWINDOW", 1, 1, 4},
      {"KRD95$krd007", "UPDATECANTARO$QUICKWINDOW", 7, 1, 24},
      {"KRD95$krd008", "ABOUT$WINDOW", 0, 1, 13},
      {"KRD95$krd009", "SPLASH$WINDOW", 0, 1, 1},
      {"KRD95$krd_sf", "REPORTPREVIEW$PREVIEW:WINDOW", 10, 17, 22},
      {"KRD95$krd_sf", "PREVIEW:JUMPTOPAGE$JUMPWINDOW", 1, 1, 4},
      {"KRD95$krd_sf", "PREVIEW:SELECTDISPLAY$SELECTWINDOW", 2, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Record w = ProgramWindow(c.reference, c.label);
    std::vector<int> storage(c.variables + 1);
    std::vector<void*> vars;
    for (size_t i = 0; i < c.variables; ++i) vars.push_back(&storage[i]);
    WindowLayout l;
    ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, vars, Metrics(), l).ok());
    EXPECT_EQ(l.variables_used, c.variables);
    EXPECT_EQ(l.first_field, c.first);
    EXPECT_EQ(l.last_field, c.last);
    if (c.variables > 0) {
      // With one variable fewer the layout must fail, which shows that the count is really needed
      // and not merely accepted.
      vars.pop_back();
      EXPECT_EQ(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, vars, Metrics(), l).error,
                501);
    }
  }
}

// The window's centring is kept as a request in the layout beside the timer interval. The bar's
// width is 111 * 12 / 8 = 166, cut from 166.5.
TEST(Layout, ProgressWindowTimerAndCentring) {
  Record w = ProgramWindow("KRD16$krd004", "PRINTSNG:SONGSBYTITLE$PROGRESSWINDOW");
  int progress;
  void* vars[] = {&progress};
  WindowLayout l;
  ASSERT_TRUE(BuildLayoutWithMetrics(w, WindowObjectKind::kWindow, vars, Metrics(), l).ok());
  EXPECT_EQ(l.timer_ms, 10);
  EXPECT_TRUE(l.centre);
  const ControlLayout* bar = FindControl(l, 1);
  EXPECT_EQ(bar->class_name, "OrvProgress");
  EXPECT_EQ(bar->record->high, 100.0);
  EXPECT_EQ(bar->rect.width, 111 * 12 / 8);
  // The bar's variable is a single byte, which is enough for its upper limit of 100.
  EXPECT_EQ(bar->record->use->type, format::kUseByte);
}

}  // namespace
}  // namespace cantaro::window
