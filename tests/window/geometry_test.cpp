// Coordinate units, default placement, controls over sheets, font inheritance and frame
// styles.
#include <gtest/gtest.h>

#include "window/controls/sheet_layout.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/font_resolve.h"
#include "window/definitions/frame_style.h"
#include "window/definitions/placement.h"
#include "window/definitions/units.h"

namespace cantaro::window {
namespace {

// Dividing last keeps the fraction until the end: 3 dialog units high give 3 * 13 / 8 = 4, whereas
// 13 / 8 cut to 1 first would give 3.
TEST(Units, ConvertByTheUnitBitsMultiplyingFirst) {
  UnitMetrics m;
  m.char_width = 7;  // dialog x unit = 14/8 pixel
  m.char_height = 13;
  // The two resolutions differ, so a mix-up of the axes changes the result.
  m.dpi_x = 96;
  m.dpi_y = 120;
  struct Case {
    const char* name;
    uint32_t attributes;
    // Decides what 0x300 means: a window takes the value as pixels, a report as points of 1/72
    // inch, so 72 points become 96 by 120 pixels.
    bool report;
    // Results are cut towards zero: 7281 thousandths give 7281 * 96 / 1000 = 698 across and 7281 *
    // 120 / 1000 = 873 down. A value that was not given must yield 0 and not be scaled like a
    // number.
    int32_t value, x, y;
  } cases[] = {
      {"dialog", 0x000, false, 4, 7, 6},           // 4*14/8 = 7, 4*13/8 = 6
      {"dialog rounding", 0x000, false, 3, 5, 4},  // 42/8 = 5, 39/8 = 4
      {"1/25 inch: 25 units are one inch", 0x100, false, 25, 96, 120},
      {"1/25 inch divides by 25", 0x100, true, 1, 3, 4},
      {"1/1000 inch", 0x200, true, 7281, 698, 873},
      {"pixels in a window", 0x300, false, 37, 37, 37},
      {"points in a report", 0x300, true, 72, 96, 120},
      {"negative", 0x200, true, -1000, -96, -120},
      {"not given converts to 0", 0x000, false, format::kNotGiven, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that the report flag of one does not reach the next.
    UnitMetrics mm = m;
    mm.report = c.report;
    UnitScale scale(UnitFromAttributes(c.attributes), mm);
    EXPECT_EQ(scale.X(c.value), c.x);
    EXPECT_EQ(scale.Y(c.value), c.y);
  }
  // Other attribute bits do not change the unit.
  EXPECT_EQ(UnitFromAttributes(0x810), Unit::kDialog);
  // Of 0x1200 only 0x200 lies within the unit bits 0x300; 0x1000 has no say in the unit.
  EXPECT_EQ(UnitFromAttributes(0x1200), Unit::kThousandth);
}

// A missing size becomes half the parent's, 400 by 300. The position is half of what remains, (800
// - 400) / 2 = 200 and (600 - 300) / 2 = 150, added to the parent's origin at 10,20.
TEST(Placement, CentredWindowWithoutSizeGetsHalfTheParentAndIsCentred) {
  Placement wanted;  // nothing given
  Placement p = PlaceWindow(wanted, true, 10, 20, 800, 600);
  EXPECT_EQ(p.width, 400);
  EXPECT_EQ(p.height, 300);
  EXPECT_EQ(p.x, 10 + 200);
  EXPECT_EQ(p.y, 20 + 150);
  // The computed parts are marked as given too, so the platform has nothing left to choose.
  EXPECT_TRUE(p.x_given && p.y_given && p.width_given && p.height_given);
}

// Across, (800 - 900) / 2 = -50 would put the left edge outside the parent, so it is held at 0.
// Down, (600 - 100) / 2 = 250 needs no clamping.
TEST(Placement, CentredWindowLargerThanItsParentIsClampedToTheOrigin) {
  Placement wanted;
  wanted.width = 900, wanted.width_given = true;
  wanted.height = 100, wanted.height_given = true;
  Placement p = PlaceWindow(wanted, true, 0, 0, 800, 600);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 250);
  wanted.x = 5, wanted.x_given = true;  // a given position is kept
  EXPECT_EQ(PlaceWindow(wanted, true, 0, 0, 800, 600).x, 5);
}

// Halving and centring depend on the centre bit. Without it the missing parts stay marked as not
// given, and the given width passes through unchanged.
TEST(Placement, WithoutTheCentreBitMissingPartsStayWithThePlatform) {
  Placement wanted;
  wanted.width = 300, wanted.width_given = true;
  Placement p = PlaceWindow(wanted, false, 0, 0, 800, 600);
  EXPECT_FALSE(p.x_given);
  EXPECT_FALSE(p.y_given);
  EXPECT_FALSE(p.height_given);
  EXPECT_EQ(p.width, 300);
}

// The rule applies to controls whose top left corner lies on the sheet, above the page. A control
// at y 12 with height 180 ends at 192, so starting at 30 leaves it 162 high.
TEST(SheetLayout, ControlsOverASheetBeginBelowItsTabRow) {
  // A sheet at 10,5 of 300 x 200 pixels whose tab row ends at y 30.
  const SheetArea sheet{10, 5, 300, 200, 30};
  // With h_given false the control takes its own height, so there is no bottom edge to keep and
  // the height stays 0.
  auto rect = [](int32_t x, int32_t y, int32_t w, int32_t h, bool h_given = true) {
    PixelRect r;
    r.x = x, r.y = y, r.width = w, r.height = h;
    r.width_given = true, r.height_given = h_given;
    return r;
  };
  struct Case {
    const char* name;
    PixelRect control;
    // The control at y 8 with height 10 ends at 18, still above the page, so shrinking would leave
    // nothing; it keeps its height and moves to 30. The sheet spans x 10 up to 310, which makes a
    // control at x 310 the first one outside on the right.
    int32_t y, height;
  } cases[] = {
      {"over the tab row: begins at the page, keeps its bottom", rect(60, 12, 100, 180), 30, 162},
      {"at the page's top already", rect(60, 30, 100, 50), 30, 50},
      {"below the tab row", rect(20, 90, 40, 40), 90, 40},
      {"wholly within the tab row: moved down whole", rect(60, 8, 50, 10), 30, 10},
      {"its own height: only its top moves", rect(60, 12, 50, 0, false), 30, 0},
      {"begins above the sheet", rect(60, 2, 50, 50), 2, 50},
      {"left of the sheet", rect(5, 12, 50, 50), 12, 50},
      {"right of the sheet", rect(310, 12, 50, 50), 12, 50},
      {"below the sheet", rect(60, 205, 50, 50), 205, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelRect r = KeepOffTabRow(c.control, sheet);
    // The column and the width stay as they were, and so does the mark that says whether a height
    // was given.
    EXPECT_EQ(r.x, c.control.x);
    EXPECT_EQ(r.width, c.control.width);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.height_given, c.control.height_given);
  }
}

// Open parts are a missing face, a size of 0 and -1 in the last two places. Each is filled on its
// own from the enclosing font, so a record that gives only weight 700 still gets Arial 10.
TEST(Fonts, OpenPartsInheritFromTheEnclosingFont) {
  ResolvedFont report = ResolveFont(FontRecord{"Arial", 10, -1, 400}, std::nullopt);
  EXPECT_EQ(report, (ResolvedFont{"Arial", 10, -1, 400}));
  // The report titles: only the weight given.
  EXPECT_EQ(ResolveFont(FontRecord{std::nullopt, 0, -1, 700}, report),
            (ResolvedFont{"Arial", 10, -1, 700}));
  // The page number: its own face and size.
  EXPECT_EQ(ResolveFont(FontRecord{"Arial", 8, -1, 400}, report),
            (ResolvedFont{"Arial", 8, -1, 400}));
  // No record: the enclosing font; no enclosing font either: the system font.
  EXPECT_EQ(ResolveFont(std::nullopt, report), report);
  // With neither a record nor an enclosing font there must still be a usable face.
  EXPECT_EQ(ResolveFont(std::nullopt, std::nullopt).face, "System");
  // The given size and third value are kept, while the open face falls back to System and the open
  // weight to 400.
  EXPECT_EQ(ResolveFont(FontRecord{std::nullopt, 12, 0xff, -1}, std::nullopt),
            (ResolvedFont{"System", 12, 0xff, 400}));
}

TEST(FrameStyles, TheProgramsFrameAttributes) {
  using K = WindowObjectKind;
  struct Case {
    const char* name;
    // 0x4000 asks for maximized and wins over 0x8000, minimized, when both are set, as in 0xC008.
    // 0x20 alone gives a resizable border, but 0x2064 has 0x20 and 0x40 together and ends with no
    // border.
    uint32_t frame;
    bool title, icon, menu;
    // The same frame bits can give another style for another kind of window or with a menu: 0x40
    // ends as a modal dialog border in the progress window, which has no menu, and as a double
    // border in the row with a menu bar.
    K kind;
    // The last value is true exactly in the rows whose frame has 0x2000.
    FrameStyle want;
  } cases[] = {
      {"application frame 0x1820",
       0x1820,
       true,
       true,
       true,
       K::kFrame,
       {true, true, true, true, Border::kResizable, false, false, false, false}},
      {"browse 0x3004",
       0x3004,
       true,
       true,
       false,
       K::kMdiChild,
       {true, true, true, false, Border::kSingle, false, false, false, true}},
      {"progress 0x2040",
       0x2040,
       true,
       false,
       false,
       K::kWindow,
       {true, false, false, false, Border::kModalDialog, false, false, false, true}},
      {"about 0x2000",
       0x2000,
       false,
       false,
       false,
       K::kWindow,
       {false, false, false, false, Border::kSingle, false, false, false, true}},
      {"preview 0x6820",
       0x6820,
       true,
       true,
       true,
       K::kWindow,
       {true, true, true, true, Border::kResizable, true, false, false, true}},
      {"splash 0x2064",
       0x2064,
       false,
       false,
       false,
       K::kMdiChild,
       {false, false, false, false, Border::kNone, false, false, false, true}},
      {"double frame with a menu bar",
       0x0040,
       true,
       false,
       true,
       K::kWindow,
       {true, false, false, false, Border::kDouble, false, false, false, false}},
      {"minimized ignored when maximized",
       0xC008,
       false,
       false,
       false,
       K::kWindow,
       {false, false, false, false, Border::kSingle, true, false, true, false}},
      {"minimized",
       0x8000,
       false,
       false,
       false,
       K::kWindow,
       {false, false, false, false, Border::kSingle, false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole style is compared at once, so a bit that also disturbs an unrelated flag fails the
    // case.
    EXPECT_EQ(StyleFromFrame(c.frame, c.title, c.icon, c.menu, c.kind), c.want);
  }
}

}  // namespace
}  // namespace cantaro::window
