// Where a scrolled picture stands in its control after the scroll bars' actions.
#include "window/controls/picture_scroll.h"

#include <gtest/gtest.h>

namespace cantaro::window {
namespace {

namespace gui = platform::gui;
using gui::ScrollAction;
using gui::ScrollBarId;

// The two ranges differ on purpose: 1000 - 300 leaves 700 across and 600 - 200 leaves 400 down, so
// a mix-up of the directions gives a wrong number in the tests below.
PictureScroll Page() {
  PictureScroll s;
  s.picture = {1000, 600};
  s.viewport = {300, 200};
  return s;
}

TEST(PictureScroll, RangesAreWhatDoesNotFit) {
  PictureScroll s = Page();
  EXPECT_EQ(s.MaxX(), 700);
  EXPECT_EQ(s.MaxY(), 400);
  s.picture = {100, 50};  // smaller than the control: nothing to scroll
  EXPECT_EQ(s.MaxX(), 0);
  EXPECT_EQ(s.MaxY(), 0);
}

// Each case starts from a fresh Page with the offset set on the bar's own axis. A page step is the
// viewport's size on that axis: 100 goes to 300 vertically, and 0 to 300 horizontally. The thumb
// value counts just for the two thumb actions and is held to the range, so 9999 ends at 400 and
// -50 at 0.
TEST(PictureScroll, BarActionsMoveWithinTheRange) {
  struct Case {
    ScrollBarId bar;
    ScrollAction action;
    int start, thumb, expected;
  };
  const Case cases[] = {
      {ScrollBarId::kVertical, ScrollAction::kLineDown, 0, 0, PictureScroll::kLinePixels},
      {ScrollBarId::kVertical, ScrollAction::kLineUp, 5, 0, 0},  // not before the start
      {ScrollBarId::kVertical, ScrollAction::kPageDown, 100, 0, 300},
      {ScrollBarId::kVertical, ScrollAction::kPageDown, 300, 0, 400},  // not past the end
      {ScrollBarId::kVertical, ScrollAction::kPageUp, 300, 0, 100},
      {ScrollBarId::kVertical, ScrollAction::kBottom, 0, 0, 400},
      {ScrollBarId::kVertical, ScrollAction::kTop, 250, 0, 0},
      {ScrollBarId::kVertical, ScrollAction::kThumbTrack, 0, 123, 123},
      {ScrollBarId::kVertical, ScrollAction::kThumbPosition, 0, 9999, 400},
      {ScrollBarId::kHorizontal, ScrollAction::kPageDown, 0, 0, 300},
      {ScrollBarId::kHorizontal, ScrollAction::kBottom, 0, 0, 700},
      {ScrollBarId::kHorizontal, ScrollAction::kThumbPosition, 10, -50, 0},
  };
  for (const Case& c : cases) {
    PictureScroll s = Page();
    const bool horizontal = c.bar == ScrollBarId::kHorizontal;
    (horizontal ? s.offset.x : s.offset.y) = c.start;
    const bool moved = s.Scroll(c.bar, c.action, c.thumb);
    const int at = horizontal ? s.offset.x : s.offset.y;
    EXPECT_EQ(at, c.expected) << static_cast<int>(c.action) << " from " << c.start;
    // Scroll returns whether the offset changed, not whether it knew the action.
    EXPECT_EQ(moved, c.expected != c.start);
    EXPECT_EQ(horizontal ? s.offset.y : s.offset.x, 0) << "the other direction moved";
  }
  PictureScroll s = Page();
  // A bar that is neither horizontal nor vertical is ignored: the result is false and both offsets
  // stay.
  EXPECT_FALSE(s.Scroll(ScrollBarId::kControl, ScrollAction::kBottom, 0));
  EXPECT_EQ(s.offset, (gui::Point{0, 0}));
}

TEST(PictureScroll, WheelAndShrinkingPicture) {
  PictureScroll s = Page();
  EXPECT_TRUE(s.Wheel(-120));  // towards the user: down three lines
  EXPECT_EQ(s.offset.y, 3 * PictureScroll::kLinePixels);
  // Two notches up would be six lines, but the offset is three lines down, so it stops at 0 and
  // still counts as a move.
  EXPECT_TRUE(s.Wheel(240));
  EXPECT_EQ(s.offset.y, 0);
  EXPECT_FALSE(s.Wheel(120));  // already at the top

  // A smaller zoom keeps the offset within the new range.
  s.offset = {650, 380};
  // The new ranges are 500 - 300 = 200 and 300 - 200 = 100, which Clamp brings 650 and 380 down
  // to.
  s.picture = {500, 300};
  s.Clamp();
  EXPECT_EQ(s.offset, (gui::Point{200, 100}));
  // Now the picture is smaller than the viewport both ways, so both ranges are 0 rather than
  // negative.
  s.picture = {200, 100};
  s.Clamp();
  EXPECT_EQ(s.offset, (gui::Point{0, 0}));
}

}  // namespace
}  // namespace cantaro::window
