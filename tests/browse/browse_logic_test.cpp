// The browse's logic against a fake view: the first page, line and page scrolls with the
// reads each makes, top and bottom, the thumb, tab changes, the form's outcomes, the
// pop-up texts, the alert keys and a failing read.
#include <gtest/gtest.h>

#include "app/thread_data.h"
#include "app/warning_text.h"
#include "fake_browse.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"

namespace cantaro::app::testing {
namespace {

namespace w = window;

class BrowseLogicTest : public ::testing::Test {
 protected:
  // Songs "A01" ... by artist, titles in the reverse order.
  void AddSongs(int n) {
    for (int i = 1; i <= n; ++i) {
      char artist[16], title[16];
      std::snprintf(artist, sizeof artist, "A%02d", i);
      std::snprintf(title, sizeof title, "T%02d", n + 1 - i);
      ids_.push_back(reader_.Add(MakeSong(artist, title, "Album", i % 2 ? "CD" : "LP")));
    }
  }
  // The first display: the artist order from its top.
  void Show() {
    logic_.Refresh();
    host_.posted.clear();
  }
  std::vector<std::string> Artists() const {
    std::vector<std::string> out;
    for (int i = 1; i <= logic_.page().size(); ++i)
      out.push_back(ArtistOf(logic_.page().Row(i).song));
    return out;
  }
  std::string Highlighted() const { return ArtistOf(logic_.page().Row(logic_.current_row()).song); }
  // Moves the highlight as a click on row `row` does.
  void Click(int row) {
    host_.choice = row;
    logic_.OnNewSelection();
    host_.posted.clear();
  }
  long Reads(const std::function<void()>& action) {
    const long before = reader_.reads;
    action();
    return reader_.reads - before;
  }

  FakeReader reader_;
  FakeHost host_;
  BrowseLogic logic_{reader_, host_};
  std::vector<int> ids_;
};

TEST_F(BrowseLogicTest, FirstDisplayReadsOnePageAndTheTwoEndsForTheMarks) {
  AddSongs(12);
  const long reads = Reads([&] { logic_.Refresh(); });
  EXPECT_EQ(reads, 5 + 2);
  EXPECT_EQ(logic_.order(), 4);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A01", "A02", "A03", "A04", "A05"}));
  EXPECT_EQ(logic_.current_row(), 1);
  EXPECT_EQ(host_.choice, 1);
  EXPECT_TRUE(host_.change_delete_enabled);
  EXPECT_EQ(host_.posted, (std::vector<Posted>{{w::kEventNewSelection, kBrowseList}}));
  EXPECT_EQ(logic_.low_value(4).substr(0, 3), "A01");
  EXPECT_EQ(logic_.high_value(4).substr(0, 3), "A12");
  EXPECT_EQ(ArtistOf(reader_.Record()), "A01");  // the marks' reads leave the highlighted song
}

TEST_F(BrowseLogicTest, ScrollEventsMoveTheHighlightOrTheWindowOnTheOrder) {
  struct Case {
    const char* name;
    int first_top;  // scroll down this many lines first, to place the page (0: at the top)
    int row;        // then click this row
    int event;
    long reads;
    std::vector<std::string> page;
    int current_row;
  };
  const std::vector<std::string> top = {"A01", "A02", "A03", "A04", "A05"};
  const std::vector<std::string> bottom = {"A08", "A09", "A10", "A11", "A12"};
  const Case cases[] = {
      {"line down inside the page reads nothing", 0, 2, w::kEventScrollDown, 0, top, 3},
      {"line up inside the page reads nothing", 0, 2, w::kEventScrollUp, 0, top, 1},
      {"line down on the last row: the edge row and one more",
       0,
       5,
       w::kEventScrollDown,
       2,
       {"A02", "A03", "A04", "A05", "A06"},
       5},
      {"line up on the first row at the top: nothing moves", 0, 1, w::kEventScrollUp, 2, top, 1},
      {"line down at the end of the order: nothing moves", 7, 5, w::kEventScrollDown, 2, bottom, 5},
      {"page down reads at most a page",
       0,
       2,
       w::kEventPageDown,
       1 + 5,
       {"A06", "A07", "A08", "A09", "A10"},
       2},
      {"page down near the end moves the highlight by the rows unread", 5, 2, w::kEventPageDown,
       1 + 3, bottom, 5},
      {"page up near the top: up by the rows unread, never above row 1", 2, 4, w::kEventPageUp,
       1 + 3, top, 1},
      {"top", 4, 3, w::kEventScrollTop, 5, top, 1},
      {"bottom", 0, 3, w::kEventScrollBottom, 5, bottom, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReader reader;
    FakeHost host;
    BrowseLogic logic(reader, host);
    for (int i = 1; i <= 12; ++i) {
      char artist[16];
      std::snprintf(artist, sizeof artist, "A%02d", i);
      reader.Add(MakeSong(artist, "T"));
    }
    logic.Refresh();
    for (int i = 0; i < c.first_top; ++i) {
      host.choice = 5;
      logic.OnNewSelection();
      logic.OnScroll(w::kEventScrollDown);
    }
    host.choice = c.row;
    logic.OnNewSelection();
    host.posted.clear();
    const long before = reader.reads;
    logic.OnScroll(c.event);
    EXPECT_EQ(reader.reads - before, c.reads);
    std::vector<std::string> page;
    for (int i = 1; i <= logic.page().size(); ++i)
      page.push_back(ArtistOf(logic.page().Row(i).song));
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(logic.current_row(), c.current_row);
    EXPECT_EQ(host.choice, c.current_row);
    EXPECT_EQ(host.posted, (std::vector<Posted>{{w::kEventNewSelection, kBrowseList}}));
  }
}

TEST_F(BrowseLogicTest, FewerSongsThanTheListShows) {
  AddSongs(3);
  Show();
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A01", "A02", "A03"}));
  host_.scroll_bar = true;
  Click(1);
  EXPECT_FALSE(host_.scroll_bar);  // the page is not full: no scroll bar
  logic_.OnScroll(w::kEventPageDown);
  EXPECT_EQ(logic_.current_row(), 3);
  EXPECT_EQ(Artists().size(), 3u);
}

TEST_F(BrowseLogicTest, TheThumbNeedsNoReadingAndItsDragLocatesAtAMark) {
  for (const char* artist : {"Abba", "Beatles", "Cream", "Doors", "Eagles", "Free", "Genesis",
                             "Heart", "Inxs", "Journey", "Kansas", "Love"})
    reader_.Add(MakeSong(artist, "T"));
  Show();
  host_.scroll_bar = false;
  const long reads = Reads([&] { Click(3); });
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(host_.scroll_bar);  // a full page shows the scroll bar
  EXPECT_EQ(logic_.thumb(), ThumbFor(logic_.marks(4), "Cream"));
  EXPECT_GT(logic_.thumb(), 1);
  EXPECT_EQ(host_.shown_thumb, logic_.thumb());

  for (auto [p, event] :
       {std::pair{0, w::kEventScrollTop}, std::pair{1, w::kEventScrollTop},
        std::pair{100, w::kEventScrollBottom}, std::pair{101, w::kEventScrollBottom}}) {
    host_.posted.clear();
    host_.thumb = p;
    EXPECT_EQ(Reads([&] { logic_.OnScroll(w::kEventScrollDrag); }), 0) << p;
    EXPECT_EQ(host_.posted, (std::vector<Posted>{{event, kBrowseList}})) << p;
  }
  // Between: the page starts at the first artist not below mark p.
  host_.thumb = 50;
  logic_.OnScroll(w::kEventScrollDrag);
  const std::string mark = logic_.marks(4)[49];
  const std::string top = values::UpperText(ArtistOf(logic_.page().Row(1).song));
  EXPECT_GE(top + std::string(30 - top.size(), ' '), mark);
  EXPECT_LT(mark.substr(0, 4), "LOVE");
  EXPECT_EQ(logic_.current_row(), 1);
  EXPECT_EQ(logic_.page().size(), 5);
}

TEST_F(BrowseLogicTest, ChangingTheTabKeepsTheHighlightedSongInView) {
  AddSongs(12);  // titles run the other way: A03 has T10
  Show();
  Click(3);
  host_.tab = 2;
  logic_.Refresh();
  EXPECT_EQ(logic_.order(), 1);
  EXPECT_EQ(Highlighted(), "A03");
  EXPECT_EQ(TitleOf(logic_.page().Row(logic_.current_row()).song), "T10");
  // Near the end of the new order the page is completed backwards, the song still
  // highlighted.
  EXPECT_EQ(logic_.page().size(), 5);
  EXPECT_EQ(TitleOf(logic_.page().Row(1).song), "T08");
  EXPECT_EQ(logic_.current_row(), 3);
  EXPECT_GE(reader_.rereads, 1);  // the current song was read again before the change
}

TEST_F(BrowseLogicTest, AChangeThatMovesTheSongShowsItAtItsNewPlace) {
  AddSongs(12);
  Show();
  Click(2);
  host_.form = [&](int request) {
    EXPECT_EQ(request, kRequestChange);
    EXPECT_EQ(ArtistOf(reader_.Record()), "A02");  // the current song, as stored
    reader_.Replace(ids_[1], MakeSong("A10b", "T11"));
    return kResponseCompleted;
  };
  logic_.OnButton(kBrowseChange);
  EXPECT_EQ(Highlighted(), "A10b");
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A09", "A10", "A10b", "A11", "A12"}));
  EXPECT_EQ(logic_.current_row(), 3);
}

TEST_F(BrowseLogicTest, AddedSongIsHighlightedAndCancelledFormRebuildsThePage) {
  AddSongs(12);
  Show();
  host_.form = [&](int request) {
    EXPECT_EQ(request, kRequestInsert);
    EXPECT_EQ(ArtistOf(reader_.Record()), "");  // an add starts from an empty buffer
    reader_.Add(MakeSong("", ""));              // an empty song sorts first
    return kResponseCompleted;
  };
  logic_.OnButton(kBrowseAdd);
  EXPECT_EQ(logic_.current_row(), 1);
  EXPECT_EQ(Highlighted(), "");
  EXPECT_EQ(Artists()[1], "A01");

  Click(4);
  host_.form = [](int) { return kResponseCancelled; };
  logic_.OnButton(kBrowseDelete);
  EXPECT_EQ(Highlighted(), "A03");
  EXPECT_EQ(host_.requests.back(), kRequestDelete);
}

TEST_F(BrowseLogicTest, DeletingRemovesTheRowAndTheLastSongEmptiesThePage) {
  AddSongs(6);
  Show();
  Click(2);
  host_.form = [&](int) {
    reader_.Erase(ids_[1]);
    return kResponseCompleted;
  };
  logic_.OnButton(kBrowseDelete);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A01", "A03", "A04", "A05", "A06"}));
  EXPECT_EQ(Highlighted(), "A03");

  FakeReader reader;
  FakeHost host;
  BrowseLogic logic(reader, host);
  const int only = reader.Add(MakeSong("Solo", "One"));
  logic.Refresh();
  host.form = [&](int) {
    reader.Erase(only);
    return kResponseCompleted;
  };
  host.choice = 1;
  logic.OnButton(kBrowseDelete);
  EXPECT_TRUE(logic.page().empty());
  EXPECT_FALSE(host.change_delete_enabled);
  EXPECT_EQ(logic.current_row(), 0);
  EXPECT_EQ(ArtistOf(reader.Record()), "");
}

TEST_F(BrowseLogicTest, RightClickPopupTextsAndChoices) {
  struct Case {
    int songs, answer;
    std::string text;
    std::vector<Posted> posted;
  };
  const Case cases[] = {
      {3, 2, "&Add|&Change|&Delete", {{w::kEventAccepted, kBrowseChange}}},
      {3, 3, "&Add|&Change|&Delete", {{w::kEventAccepted, kBrowseDelete}}},
      {3, 0, "&Add|&Change|&Delete", {}},
      {0, 1, "&Add|~&Change|~&Delete", {{w::kEventAccepted, kBrowseAdd}}},
  };
  for (const Case& c : cases) {
    FakeReader reader;
    FakeHost host;
    BrowseLogic logic(reader, host);
    for (int i = 0; i < c.songs; ++i) reader.Add(MakeSong("X", "Y"));
    logic.Refresh();
    EXPECT_EQ(host.change_delete_enabled, c.songs > 0);
    host.posted.clear();
    host.key_code = w::kKeyMouseRight;
    host.popup_answer = c.answer;
    logic.OnNewSelection();
    EXPECT_EQ(host.popups, (std::vector<std::string>{c.text}));
    EXPECT_EQ(host.posted, c.posted);
  }
}

TEST_F(BrowseLogicTest, AlertKeys) {
  AddSongs(12);
  Show();
  Click(2);
  struct Case {
    int key_code;
    int32_t button;
  };
  for (Case c :
       {Case{w::kKeyInsert, kBrowseAdd}, Case{w::kKeyDelete, kBrowseDelete},
        Case{w::kKeyCtrl | w::kKeyEnter, kBrowseChange}, Case{w::kKeyMouseLeft2, kBrowseChange}}) {
    host_.posted.clear();
    logic_.OnAlertKey(c.key_code, 0);
    EXPECT_EQ(host_.posted, (std::vector<Posted>{{w::kEventAccepted, c.button},
                                                 {w::kEventNewSelection, kBrowseList}}))
        << c.key_code;
    logic_.OnNewSelection();
  }
  // A letter: the page starts at the first artist at or after it (without case).
  reader_.Add(MakeSong("Miles", "So What"));
  reader_.Add(MakeSong("mingus", "Moanin"));
  logic_.OnAlertKey('M', 'M');
  EXPECT_EQ(Highlighted(), "Miles");  // near the end: the page is completed backwards
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A10", "A11", "A12", "Miles", "mingus"}));
  logic_.OnNewSelection();
  // A blank does nothing.
  host_.posted.clear();
  logic_.OnAlertKey(' ', ' ');
  EXPECT_EQ(Highlighted(), "Miles");

  // With no rows only Insert acts.
  FakeReader reader;
  FakeHost host;
  BrowseLogic logic(reader, host);
  logic.Refresh();
  logic.OnNewSelection();  // the one the first display posted
  host.posted.clear();
  logic.OnAlertKey(w::kKeyDelete, 0);
  logic.OnNewSelection();
  logic.OnAlertKey(w::kKeyInsert, 0);
  EXPECT_EQ(host.posted, (std::vector<Posted>{{w::kEventNewSelection, kBrowseList},
                                              {w::kEventAccepted, kBrowseAdd},
                                              {w::kEventNewSelection, kBrowseList}}));
}

TEST_F(BrowseLogicTest, AReadErrorWarnsAndClosesTheWindowButTheEndOfTheOrderIsQuiet) {
  AddSongs(6);
  Show();
  EXPECT_TRUE(host_.warnings.empty());  // the end of the order (33) was met and not shown
  Click(5);
  reader_.fail_at = reader_.reads + 2;  // the edge row is read, the next read fails
  logic_.OnScroll(w::kEventScrollDown);
  EXPECT_EQ(host_.warnings, (std::vector<int>{kWarnRecordRetrieval}));
  EXPECT_EQ(host_.posted, (std::vector<Posted>{{w::kEventCloseWindow, 0}}));
  EXPECT_TRUE(logic_.window_closing());
}

TEST_F(BrowseLogicTest, RefreshWhileAcceptingAllDoesNothingAndAPendingRefreshRelocates) {
  AddSongs(12);
  Show();
  host_.accepting_all = true;
  const int redisplays = host_.redisplays;
  EXPECT_EQ(Reads([&] { logic_.Refresh(); }), 0);
  EXPECT_EQ(host_.redisplays, redisplays);
  host_.accepting_all = false;
  // Without a pending refresh nothing is read; with one the page is read again with the
  // highlighted song at the top.
  Click(4);
  EXPECT_EQ(Reads([&] { logic_.Refresh(); }), 0);
  logic_.SetRefreshPending();
  logic_.Refresh();
  EXPECT_FALSE(logic_.refresh_pending());
  EXPECT_EQ(ArtistOf(logic_.page().Row(1).song), "A04");
  EXPECT_EQ(logic_.current_row(), 1);
}

}  // namespace
}  // namespace cantaro::app::testing
