// Pagination: when pages are laid out, what goes on each, page headers, footers and
// numbers, page breaks, with-next runs, bands taller than the detail area, values
// recorded at PRINT time, and print jobs (printing straight to the device).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "report/report.h"
#include "tests/report/support.h"
#include "values/error.h"

namespace cantaro::report {
namespace {

using testing::Collector;
using testing::FakeDevice;
using testing::PageText;
using testing::Song;

class PaginationTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::RegisterTestReports(); }

  std::unique_ptr<Report> SongReport(DeviceCaps caps = testing::A4At600()) {
    auto report = Report::Create("KRD16$krd003", "PRINTSNG:SONGSBYARTIST$REPORT", song_.list);
    report->UseDevice(std::make_unique<FakeDevice>(caps, log_));
    EXPECT_TRUE(report->Open());
    return report;
  }
  std::unique_ptr<Report> TestReport() {
    auto report = Report::Create("TEST$test", "TEST$REPORT", song_.list);
    report->UseDevice(std::make_unique<FakeDevice>(DeviceCaps{100, 100, 800, 1100, 0, 0}, log_));
    EXPECT_TRUE(report->Open());
    return report;
  }
  void PrintSongs(Report& report, int first, int last) {
    for (int i = first; i <= last; ++i) {
      song_.Set("Artist " + std::to_string(i), "Title " + std::to_string(i));
      report.Print();
    }
  }
  const Collector& Page(size_t i) const { return *log_->pages.at(i); }
  // The artists printed on page i, in order.
  std::vector<std::string> Artists(size_t i) const {
    std::vector<std::string> out;
    for (const Collector::Text& t : Page(i).texts)
      if (t.text.rfind("Artist ", 0) == 0) out.push_back(t.text);
    return out;
  }

  Song song_;
  std::shared_ptr<FakeDevice::Log> log_ = std::make_shared<FakeDevice::Log>();
};

TEST_F(PaginationTest, SixteenBandsWaitUntilEndPageThenFillTwoPages) {
  auto report = SongReport();
  PrintSongs(*report, 1, 16);
  // 16 bands are less than two detail areas: nothing is laid out yet.
  EXPECT_EQ(log_->pages.size(), 0u);
  EXPECT_EQ(log_->jobs_started, 0);
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 2u);
  EXPECT_EQ(log_->jobs_started, 1);
  std::vector<std::string> first = Artists(0);
  ASSERT_EQ(first.size(), 15u);
  EXPECT_EQ(first.front(), "Artist 1");
  EXPECT_EQ(first.back(), "Artist 15");
  ASSERT_EQ(Artists(1), std::vector<std::string>{"Artist 16"});
  // Band 16 heads page 2's detail area: y 1720 + 50 thousandths, at 600 dpi, less the
  // 100-pixel top offset; x 1050 thousandths less the left offset.
  const Collector::Text t = Page(1).Find("Artist 16").front();
  EXPECT_EQ(t.at.x, 1050 * 600 / 1000 - 100);
  EXPECT_EQ(t.at.y, 1720 * 600 / 1000 + 50 * 600 / 1000 - 100);
  // Each footer shows the number of its own page, in the footer's place (y 9030).
  for (int page : {1, 2}) {
    const auto numbers = Page(page - 1).Find(PageText(page));
    ASSERT_EQ(numbers.size(), 1u) << "page " << page;
    EXPECT_EQ(numbers.front().at.y, 9030 * 600 / 1000 - 100);
    EXPECT_NEAR(numbers.front().font.points, 8.0, 0.1);  // whole pixels in the picture
    EXPECT_EQ(numbers.front().font.face, "Arial");
  }
  // The header on each page, its title bold.
  for (size_t i = 0; i < 2; ++i) {
    const auto titles = Page(i).Find("Songs by Artist");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles.front().font.weight, 700);
  }
  EXPECT_EQ(report->PageNumber(), 3);
  // A second ENDPAGE finds nothing waiting and makes no page.
  report->EndPage();
  EXPECT_EQ(log_->pages.size(), 2u);
  report->Close();
  EXPECT_EQ(log_->jobs_ended, 1);
}

TEST_F(PaginationTest, LongReportLaysPagesOutTwoDetailAreasBehind) {
  auto report = SongReport();
  // A detail image is 277 pixels high at 600 dpi (its rule at 460 thousandths reaches
  // below the band's 458); the detail area is 4369 pixels high. The waiting height first
  // exceeds twice the area (8738) with the 32nd band.
  PrintSongs(*report, 1, 31);
  EXPECT_EQ(log_->pages.size(), 0u);
  PrintSongs(*report, 32, 32);
  ASSERT_EQ(log_->pages.size(), 1u);
  EXPECT_EQ(Artists(0).size(), 15u);
  // 17 wait; fifteen more bands make 32 waiting again, and page 2 follows.
  PrintSongs(*report, 33, 46);
  EXPECT_EQ(log_->pages.size(), 1u);
  PrintSongs(*report, 47, 47);
  ASSERT_EQ(log_->pages.size(), 2u);
  EXPECT_EQ(Artists(1).front(), "Artist 16");
  report->Close();
  // CLOSE places the rest: 47 = 15 + 15 + 15 + 2.
  ASSERT_EQ(log_->pages.size(), 4u);
  EXPECT_EQ(Artists(3), (std::vector<std::string>{"Artist 46", "Artist 47"}));
  EXPECT_TRUE(Page(3).Has(PageText(4)));
}

TEST_F(PaginationTest, ValuesAreThoseOfTheMomentOfPrint) {
  auto report = SongReport();
  song_.Set("ABBA", "Waterloo");
  report->Print();
  song_.Set("Queen", "Innuendo");  // after PRINT: the recorded band keeps ABBA
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 1u);
  EXPECT_TRUE(Page(0).Has("ABBA"));
  EXPECT_TRUE(Page(0).Has("Waterloo"));
  EXPECT_FALSE(Page(0).Has("Queen"));
  report->Close();
}

TEST_F(PaginationTest, NothingPrintedMakesNoPageAndNoJob) {
  auto report = SongReport();
  report->Print(5);  // no detail band has number 5
  report->EndPage();
  report->Close();
  EXPECT_EQ(log_->pages.size(), 0u);
  EXPECT_EQ(log_->jobs_started, 0);
  EXPECT_EQ(log_->jobs_ended, 0);
}

TEST_F(PaginationTest, SpoolerRefusalCancelsTheReportSilently) {
  log_->refuse = true;
  auto report = SongReport();
  PrintSongs(*report, 1, 3);
  report->EndPage();
  EXPECT_TRUE(report->Cancelled());
  EXPECT_EQ(values::GetErrorCode(), 0);
  const int page = report->PageNumber();
  PrintSongs(*report, 4, 40);  // a cancelled report prints nothing more
  report->EndPage();
  EXPECT_EQ(report->PageNumber(), page);
  report->Close();
  EXPECT_EQ(log_->pages.size(), 0u);
}

TEST_F(PaginationTest, OpenTwiceIsRefusedWith525) {
  auto report = SongReport();
  EXPECT_FALSE(report->Open());
  EXPECT_EQ(values::GetErrorCode(), 525);
  EXPECT_TRUE(report->IsOpen());
  report->Close();
  EXPECT_FALSE(report->IsOpen());
  EXPECT_TRUE(report->Open());  // a closed report opens again
  report->Close();
}

TEST_F(PaginationTest, MissingDefinitionAndShortVariableListAreRefused) {
  auto missing = Report::Create("TEST$test", "TEST$NOSUCHREPORT", song_.list);
  EXPECT_FALSE(missing->Open());
  EXPECT_EQ(values::GetErrorCode(), 502);
  void* none[] = {nullptr};
  auto short_list = Report::Create("TEST$test", "TEST$REPORT", none);
  short_list->UseDevice(std::make_unique<FakeDevice>(testing::A4At600(), log_));
  EXPECT_FALSE(short_list->Open());
  EXPECT_EQ(values::GetErrorCode(), 501);
}

TEST_F(PaginationTest, ABandTallerThanTheDetailAreaStandsAloneAtTheTopOfAPage) {
  auto report = TestReport();
  song_.Set("one");
  report->Print(-1);
  report->Print(-2);  // 5000 high in a 3001-high area
  song_.Set("two");
  report->Print(-1);
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 3u);
  EXPECT_TRUE(Page(0).Has("one"));
  EXPECT_FALSE(Page(0).Has("Tall"));
  ASSERT_TRUE(Page(1).Has("Tall"));
  EXPECT_EQ(Page(1).Find("Tall").front().at.y, 100);  // the detail area's top at 100 dpi
  EXPECT_FALSE(Page(1).Has("two"));
  EXPECT_TRUE(Page(2).Has("two"));
  // Header and footer on every page with that page's number (header and footer both).
  for (int page = 1; page <= 3; ++page) {
    EXPECT_TRUE(Page(page - 1).Has("Head"));
    EXPECT_EQ(Page(page - 1).Find("Form").size(), 1u);
    EXPECT_EQ(Page(page - 1).Find(PageText(page)).size(), 2u) << "page " << page;
  }
  report->Close();
}

TEST_F(PaginationTest, AWithNextRunIsNotSplitAtTheEndOfAPage) {
  auto report = TestReport();
  song_.Set("a");
  report->Print(-1);
  song_.Set("b");
  report->Print(-1);
  report->Print(-3);  // keeps the next band with it; only one more fits on the page
  song_.Set("c");
  report->Print(-1);
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 2u);
  EXPECT_TRUE(Page(0).Has("a"));
  EXPECT_TRUE(Page(0).Has("b"));
  EXPECT_FALSE(Page(0).Has("Keep"));
  EXPECT_TRUE(Page(1).Has("Keep"));
  EXPECT_TRUE(Page(1).Has("c"));
  report->Close();
}

TEST_F(PaginationTest, PageBeforeStartsANewPageWithTheGivenNumber) {
  auto report = TestReport();
  song_.Set("first");
  report->Print(-1);
  report->Print(-4);  // page_before 7: page 1 is finished, the band starts page 7
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 2u);
  EXPECT_TRUE(Page(0).Has(PageText(1)));
  EXPECT_FALSE(Page(0).Has("Seven"));
  EXPECT_TRUE(Page(1).Has("Seven"));
  EXPECT_TRUE(Page(1).Has(PageText(7)));
  EXPECT_EQ(report->PageNumber(), 8);
  report->Close();
}

TEST_F(PaginationTest, ABandStandingAloneHasAPageOfItsOwn) {
  auto report = TestReport();
  song_.Set("before");
  report->Print(-1);
  report->Print(-5);
  song_.Set("after");
  report->Print(-1);
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 3u);
  EXPECT_TRUE(Page(0).Has("before"));
  // Its page has no form band, page header or page footer, but is numbered.
  EXPECT_EQ(Page(1).texts.size(), 1u);
  EXPECT_TRUE(Page(1).Has("Alone"));
  EXPECT_TRUE(Page(2).Has("after"));
  EXPECT_TRUE(Page(2).Has(PageText(3)));
  report->Close();
}

TEST_F(PaginationTest, TotalsCountTheBandsOfTheirPageOrOfTheReport) {
  int32_t value = 0;
  void* vars[] = {&value, &value, &value, nullptr};
  auto report = Report::Create("TEST$test", "TEST$TOTALS", vars);
  report->UseDevice(std::make_unique<FakeDevice>(DeviceCaps{100, 100, 800, 1100, 0, 0}, log_));
  ASSERT_TRUE(report->Open());
  for (value = 1; value <= 5; ++value) report->Print();
  value = 1000;  // changed after the last PRINT: no total sees it
  report->EndPage();
  ASSERT_EQ(log_->pages.size(), 2u);
  // Page 1 holds 1, 2, 3; page 2 holds 4, 5. The page-bound sum (x 0) restarts on each
  // page; the running sum (x 100) is the value when the page's last band was printed.
  auto at = [&](size_t page, int x) {
    for (const Collector::Text& t : Page(page).texts)
      if (t.at.x >= x && t.at.x < x + 100 && t.at.y >= 420)
        return t.text.substr(t.text.find_first_not_of(' '));  // n8 pads on the left
    return std::string("(none)");
  };
  EXPECT_EQ(at(0, 100), "6");
  EXPECT_EQ(at(0, 200), "6");
  EXPECT_EQ(at(1, 100), "9");
  EXPECT_EQ(at(1, 200), "15");
  report->Close();
}

}  // namespace
}  // namespace cantaro::report
