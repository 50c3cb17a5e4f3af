// Where the highlight lands when the page cannot move as far as asked, and when the
// highlighted song is gone by the time the page is built again.
#include <gtest/gtest.h>

#include "app/thread_data.h"
#include "fake_browse.h"
#include "window/definitions/event_codes.h"

namespace cantaro::app::testing {
namespace {

namespace w = window;

class HighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* artists[] = {"\xC4rzte", "Bj\xF6rk", "Sigur R\xF3s"};
    for (int i = 1; i <= 12; ++i) {
      char artist[32];
      std::snprintf(artist, sizeof artist, "A%02d %s", i, artists[i % 3]);
      ids_.push_back(reader_.Add(MakeSong(artist, "T")));
    }
    logic_.Refresh();
  }
  void Click(int row) {
    host_.choice = row;
    logic_.OnNewSelection();
  }
  std::string Highlighted() const {
    return ArtistOf(logic_.page().Row(logic_.current_row()).song).substr(0, 3);
  }

  FakeReader reader_;
  FakeHost host_;
  BrowseLogic logic_{reader_, host_};
  std::vector<int> ids_;
};

// Page Up with fewer songs above the page than a page holds moves the page to the top
// and the highlight to the first song, never off the list.
TEST_F(HighlightTest, PageUpNearTheTopHighlightsTheFirstSong) {
  for (int i = 0; i < 2; ++i) {
    Click(5);
    logic_.OnScroll(w::kEventScrollDown);
  }
  ASSERT_EQ(ArtistOf(logic_.page().Row(1).song).substr(0, 3), "A03");
  for (int row : {1, 2}) {
    Click(row);
    logic_.OnScroll(w::kEventPageUp);
    EXPECT_EQ(ArtistOf(logic_.page().Row(1).song).substr(0, 3), "A01");
    EXPECT_EQ(logic_.current_row(), 1) << row;
    EXPECT_EQ(host_.choice, 1);
    EXPECT_EQ(Highlighted(), "A01");
    for (int i = 0; i < 2; ++i) {
      Click(5);
      logic_.OnScroll(w::kEventScrollDown);
    }
  }
}

// A highlighted song deleted by another station while the form was open: the page is
// built again from its first song and the highlight goes to its last row.
TEST_F(HighlightTest, AVanishedHighlightedSongLeavesTheHighlightOnTheLastRow) {
  Click(3);
  host_.form = [&](int) {
    reader_.Erase(ids_[2]);  // A03, elsewhere
    return kResponseCancelled;
  };
  logic_.OnButton(kBrowseChange);
  std::vector<std::string> page;
  for (int i = 1; i <= logic_.page().size(); ++i)
    page.push_back(ArtistOf(logic_.page().Row(i).song).substr(0, 3));
  EXPECT_EQ(page, (std::vector<std::string>{"A01", "A02", "A04", "A05", "A06"}));
  EXPECT_EQ(logic_.current_row(), 5);
  EXPECT_EQ(host_.choice, 5);
  EXPECT_EQ(Highlighted(), "A06");
}

}  // namespace
}  // namespace cantaro::app::testing
