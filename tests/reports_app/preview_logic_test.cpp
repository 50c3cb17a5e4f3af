// The preview's paging, grid arithmetic, zoom texts, status texts and spin-box answers.
#include "app/preview_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cantaro::app {
namespace {

TEST(PreviewPagingTest, NextStepsByTheThumbnailsShownAndStopsBeforeTheEnd) {
  struct Case {
    const char* name;
    int pages, across, down;
    std::vector<int> after_each_next;
  };
  const Case cases[] = {
      {"ten pages 2x2", 10, 2, 2, {5, 9, 9}},
      {"ten pages 1x1", 10, 1, 1, {2, 3, 4}},
      {"eight pages 2x2 end exactly", 8, 2, 2, {5, 5}},
      {"three pages 3x1", 3, 3, 1, {1}},
      {"one page", 1, 1, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewPaging paging(c.pages);
    paging.SetGrid(c.across, c.down);
    for (int expected : c.after_each_next) {
      paging.Next();
      EXPECT_EQ(paging.current(), expected);
    }
  }
}

TEST(PreviewPagingTest, TenPagesTwoByTwoOnTheLastStep) {
  PreviewPaging paging(10);
  paging.SetGrid(2, 2);
  EXPECT_EQ(paging.StatusText(), "Pages 1-4 of 10");
  EXPECT_FALSE(paging.PreviousAvailable());
  paging.Next();
  paging.Next();
  ASSERT_EQ(paging.current(), 9);
  EXPECT_EQ(paging.StatusText(), "Pages 9-10 of 10");
  EXPECT_TRUE(paging.ThumbnailHasPage(1));
  EXPECT_FALSE(paging.ThumbnailHasPage(2));  // two of the four thumbnails are hidden
  EXPECT_FALSE(paging.ThumbnailHasPage(3));
  EXPECT_FALSE(paging.NextAvailable());
  EXPECT_TRUE(paging.PreviousAvailable());
  for (int expected : {5, 1, 1}) {
    paging.Previous();
    EXPECT_EQ(paging.current(), expected);
  }
  // Previous from a page that is not a multiple of the step stops at page 1.
  paging.SetCurrent(3);
  paging.Previous();
  EXPECT_EQ(paging.current(), 1);
}

TEST(PreviewPagingTest, OnePageHasNeitherNextNorPrevious) {
  PreviewPaging paging(1);
  EXPECT_EQ(paging.StatusText(), "Page 1 of 1");
  EXPECT_FALSE(paging.NextAvailable());
  EXPECT_FALSE(paging.PreviousAvailable());
  paging.SetGrid(3, 3);  // a larger grid still shows page 1 alone
  EXPECT_EQ(paging.StatusText(), "Page 1 of 1");
  EXPECT_FALSE(paging.ThumbnailHasPage(1));
}

TEST(PreviewPagingTest, AThumbnailClickEnlargesItsPageAtPageWidth) {
  PreviewPaging paging(10);
  paging.SetGrid(2, 2);
  paging.SetCurrent(5);
  paging.ThumbnailClicked(2);  // the third thumbnail
  EXPECT_EQ(paging.current(), 7);
  EXPECT_EQ(paging.zoom(), Zoom::kPageWidth);
  EXPECT_EQ(paging.shown(), 1);
  EXPECT_EQ(paging.StatusText(), "Page 7 of 10");
  // Zoomed, Next and Previous go one page at a time and stop at the ends.
  for (int expected : {8, 9, 10, 10}) {
    paging.Next();
    EXPECT_EQ(paging.current(), expected);
  }
  paging.EnlargedClicked();
  EXPECT_EQ(paging.zoom(), Zoom::kNone);
  EXPECT_EQ(paging.shown(), 4);
}

TEST(PreviewPagingTest, AClickOnAHiddenThumbnailOrWhileZoomedChangesNothing) {
  PreviewPaging paging(10);
  paging.SetGrid(2, 2);
  paging.SetCurrent(9);
  paging.ThumbnailClicked(3);  // page 12 does not exist
  EXPECT_EQ(paging.current(), 9);
  EXPECT_EQ(paging.zoom(), Zoom::kNone);
  paging.SetZoom(Zoom::k200);
  paging.ThumbnailClicked(0);
  EXPECT_EQ(paging.zoom(), Zoom::k200);
}

TEST(PreviewPagingTest, PagesAndGridAreKeptInRange) {
  PreviewPaging paging(4);
  paging.SetCurrent(9);
  EXPECT_EQ(paging.current(), 4);
  paging.SetCurrent(-3);
  EXPECT_EQ(paging.current(), 1);
  paging.SetGrid(0, 11);
  EXPECT_EQ(paging.across(), 1);
  EXPECT_EQ(paging.down(), 10);
  EXPECT_EQ(PreviewPaging(0).pages(), 1);  // an empty queue still has one (blank) page
}

TEST(PreviewStatusTest, PageTexts) {
  struct Case {
    int current, shown, pages;
    const char* text;
  };
  const Case cases[] = {
      {1, 1, 10, "Page 1 of 10"},   {1, 4, 10, "Pages 1-4 of 10"}, {9, 4, 10, "Pages 9-10 of 10"},
      {10, 4, 10, "Page 10 of 10"}, {1, 4, 3, "Pages 1-3 of 3"},   {1, 1, 1, "Page 1 of 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageStatusText(c.current, c.shown, c.pages), c.text)
        << c.current << " " << c.shown << " " << c.pages;
}

TEST(PreviewZoomTest, PopupTextMarksTheCurrentZoom) {
  EXPECT_EQ(ZoomPopupText(Zoom::kNone), "+No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%");
  EXPECT_EQ(ZoomPopupText(Zoom::kPageWidth), "-No Zoom|-|+Page Width|-50%|-75%|-100%|-200%|-300%");
  EXPECT_EQ(ZoomPopupText(Zoom::k300), "-No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|+300%");
  // Choices are numbered without the separator: choice n is the zoom of item 9 + n.
  EXPECT_EQ(ZoomOfNumber(2), Zoom::kPageWidth);
  EXPECT_EQ(ZoomOfNumber(7), Zoom::k300);
  EXPECT_FALSE(ZoomOfNumber(0));  // the pop-up dismissed
  EXPECT_FALSE(ZoomOfNumber(8));
}

TEST(PreviewZoomTest, FactorsAndStatusTexts) {
  struct Case {
    Zoom zoom;
    double factor;
    const char* status;
  };
  const Case cases[] = {
      {Zoom::kNone, 1.0, "No Zoom"},    {Zoom::kPageWidth, 2.5, "Zoom (Page Width)"},
      {Zoom::k50, 0.5, "Zoom (50%)"},   {Zoom::k75, 0.75, "Zoom (75%)"},
      {Zoom::k100, 1.0, "Zoom (100%)"}, {Zoom::k200, 2.0, "Zoom (200%)"},
      {Zoom::k300, 3.0, "Zoom (300%)"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomFactor(c.zoom, 500, 200), c.factor) << c.status;
    EXPECT_EQ(ZoomStatusText(c.zoom), c.status);
  }
  EXPECT_DOUBLE_EQ(ZoomFactor(Zoom::kPageWidth, 500, 0), 1.0);  // a page without a size
}

TEST(PreviewGridTest, CellsKeepThePageProportions) {
  struct Case {
    const char* name;
    int width, height, across, down;
    double ratio;
    GridCell cell;
  };
  const Case cases[] = {
      // (300 - 5) / 2 = 147 wide, (200 - 5) / 2 = 97 high: the whole free height, with
      // no tool bar taken off again; a tall page is narrowed to 97 / (11 / 8.5).
      {"portrait 2x2", 300, 200, 2, 2, 11.0 / 8.5, {74, 97}},
      // 98 x 198; a wide page is flattened: 98 * 0.5.
      {"landscape 1x1", 100, 200, 1, 1, 0.5, {98, 49}},
      {"exact fit 1x1", 102, 102, 1, 1, 1.0, {100, 100}},
      // A tall page in a tall area: its height reaches 1 unit above the area's bottom.
      {"portrait 1x1 takes the whole free height", 500, 302, 1, 1, 1.5, {200, 300}},
      {"area smaller than the margins", 100, 1, 1, 1, 1.0, {0, 0}},
      {"page without a size keeps the cell", 300, 200, 2, 2, 0.0, {147, 97}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridCell cell = LayOutGrid(c.width, c.height, c.across, c.down, c.ratio);
    EXPECT_EQ(cell.width, c.cell.width);
    EXPECT_EQ(cell.height, c.cell.height);
  }
}

TEST(PreviewGridTest, ThumbnailsRunRowByRowThreeUnitsApart) {
  const GridCell cell{68, 88};
  EXPECT_EQ(ThumbnailRect(cell, 2, 0), (CellRect{1, 1, 68, 88}));
  EXPECT_EQ(ThumbnailRect(cell, 2, 1), (CellRect{72, 1, 68, 88}));
  EXPECT_EQ(ThumbnailRect(cell, 2, 2), (CellRect{1, 92, 68, 88}));
  EXPECT_EQ(ThumbnailRect(cell, 2, 3), (CellRect{72, 92, 68, 88}));
  EXPECT_EQ(ThumbnailRect(cell, 3, 4), (CellRect{72, 92, 68, 88}));
}

TEST(PreviewSpinTest, ARejectedEntryTakesTheEndOfTheRangeItPassed) {
  EXPECT_EQ(RejectedSpinValue(1, 1, 10), 10);  // above the range: the last page
  EXPECT_EQ(RejectedSpinValue(2, 1, 10), 1);   // below: page 1
  EXPECT_FALSE(RejectedSpinValue(3, 1, 10));   // not a range failure: left alone
  EXPECT_FALSE(RejectedSpinValue(0, 1, 10));
}

}  // namespace
}  // namespace cantaro::app
