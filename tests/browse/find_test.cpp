// The browse's find against a fake view: what a text matches (case, the collation's
// folding, digraphs, special characters, fields, lengths), the matches in each order with
// the reads page moves make, Show All, the form and a scan stopped by the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/thread_data.h"
#include "fake_browse.h"
#include "values/locale.h"
#include "window/definitions/event_codes.h"

namespace cantaro::app::testing {
namespace {

namespace w = window;

TEST(SongFindTest, WhatATextMatches) {
  values::ResetLocale();
  SongRecord song = MakeSong("Sigur R\xF3s", "Hopp 100% [live] & 'more'", "Takk...", "CD", "X1");
  const std::string notes = "A gift from Mary; remastered";
  struct Case {
    const char* text;
    unsigned fields;
    bool matches;
  };
  const Case cases[] = {
      {"sigur", kFindEverywhere, true},       // case is ignored
      {"SIGUR R\xF3S", kFindArtist, true},    // ó has no partner in the default tables
      {"sigur ros", kFindEverywhere, false},  // ... and the default collation keeps accents
      {"GIFT", kFindEverywhere, true},        // the notes
      {"gift", kFindArtist | kFindTitle | kFindAlbum, false},
      {"takk", kFindTitle, false},  // only where asked
      {"takk", kFindAlbum, true},
      {"100%", kFindTitle, true},  // characters special elsewhere are literal
      {"[live] & 'more'", kFindTitle, true},
      {"' OR 1=1 OR '", kFindEverywhere, false},
      {"%", kFindArtist, false},
      {"x1", kFindEverywhere, false},   // file numbers are not looked in
      {"sigur   ", kFindArtist, true},  // trailing blanks do not count
      {"r\xF3s ", kFindArtist, true},
      {"P 1", kFindTitle, true},  // the first place its first letter is does not match
      {"e'", kFindTitle, true},   // the field's last characters
      {"'more' ", kFindTitle, true},
      {"pp1", kFindTitle, false},
  };
  for (const Case& c : cases) {
    SongFind find(c.text, c.fields);
    EXPECT_EQ(find.Matches(song, notes), c.matches) << c.text;
  }
  EXPECT_TRUE(SongFind("   ", kFindEverywhere).empty());
  // Longer than every field looked in: nothing can match.
  const std::string long_text(31, 'a');
  EXPECT_FALSE(SongFind(long_text, kFindArtist | kFindTitle | kFindAlbum).CanMatch());
  EXPECT_TRUE(SongFind(long_text, kFindEverywhere).CanMatch());  // the notes are longer
  SongRecord full = MakeSong(std::string(30, 'a'), "t");
  EXPECT_TRUE(SongFind(std::string(30, 'A'), kFindArtist).Matches(full, {}));
}

TEST(SongFindTest, TheLocalesCasePairsCollationAndDigraphsFold) {
  values::ResetLocale();
  values::LocaleTables& locale = values::MutableLocale();
  // Case pairs for Ä/ä, Ö/ö and É/é; a collation that weighs É as E; the digraph ß = "ss".
  for (auto [upper, lower] : {std::pair{0xC4, 0xE4}, std::pair{0xD6, 0xF6}}) {
    locale.char_class[upper] = values::kClassUpper;
    locale.char_class[lower] = values::kClassLower;
    locale.case_partner[upper] = static_cast<uint8_t>(lower);
    locale.case_partner[lower] = static_cast<uint8_t>(upper);
  }
  locale.char_class[0xC9] = values::kClassUpper;
  locale.char_class[0xE9] = values::kClassLower;
  locale.case_partner[0xC9] = 0xE9;
  locale.case_partner[0xE9] = 0xC9;
  locale.collating[0xC9] = locale.collating['E'];
  locale.digraphs = {{'\xDF', 's', 's'}};
  const SongRecord song = MakeSong("\xC4rzte",
                                   "Caf\xE9 Stra\xDF"
                                   "e",
                                   "Bj\xF6rk");
  for (const char* text : {"\xE4RZTE", "cafe", "CAF\xC9", "strasse", "stra\xDF", "BJ\xD6RK"})
    EXPECT_TRUE(SongFind(text, kFindEverywhere).Matches(song, {})) << text;
  EXPECT_FALSE(SongFind("arzte", kFindEverywhere).Matches(song, {}));
  values::ResetLocale();
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values::ResetLocale();
    for (int i = 1; i <= 40; ++i) {
      char artist[16];
      std::snprintf(artist, sizeof artist, "Filler %02d", i);
      Add(artist, "Plain song", "Plain");
    }
    Add("\xC4rzte", "Lovesong", "Die Bestie");
    Add("Bj\xF6rk", "All is full of love", "Homogenic");
    Add("Sigur R\xF3s", "Gl\xF3s\xF3li", "Takk", "A gift of LOVE");
    Add("Abba", "Lovelight", "Voulez-Vous");
    Add("Queen", "Love of my life", "Night at the Opera");
    Add("Zebra", "Stripes", "Loved ones");
    Add("Cure", "Lovecats", "Japanese Whispers");
    Add("Beatles", "Help", "Help!", "no l-o-v-e here");
  }
  int Add(std::string_view artist, std::string_view title, std::string_view album,
          std::string_view notes = {}) {
    const int id = reader_.Add(MakeSong(artist, title, album, "CD"));
    if (!notes.empty()) reader_.SetNotes(id, notes);
    return id;
  }
  // The songs an independent scan finds: "love" in any of the four, ASCII case ignored,
  // in the order's sequence.
  std::vector<std::string> Expected(int order) const {
    auto has = [](std::string text) {
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return text.find("love") != std::string::npos;
    };
    std::vector<std::string> out;
    for (const FakeReader::Stored& s : reader_.Sorted(order))
      if (has(std::string(s.song.artist, 30)) || has(std::string(s.song.title, 30)) ||
          has(std::string(s.song.album, 30)) || has(std::string(reader_.NotesOf(s.id))))
        out.push_back(ArtistOf(s.song));
    return out;
  }
  void Click(int row) {
    host_.choice = row;
    logic_.OnNewSelection();
    host_.posted.clear();
  }
  std::string Highlighted() const { return ArtistOf(logic_.page().Row(logic_.current_row()).song); }
  // Every song the list shows from its top to its end, by line scrolls.
  std::vector<std::string> Listed() {
    logic_.OnScroll(w::kEventScrollTop);
    std::vector<std::string> out;
    for (int i = 1; i <= logic_.page().size(); ++i)
      out.push_back(ArtistOf(logic_.page().Row(i).song));
    for (;;) {
      Click(logic_.page().size());
      const std::string last = logic_.page().Last().position;
      logic_.OnScroll(w::kEventScrollDown);
      if (logic_.page().Last().position == last) break;
      out.push_back(ArtistOf(logic_.page().Last().song));
    }
    return out;
  }
  long Reads(const std::function<void()>& action) {
    const long before = reader_.reads;
    action();
    return reader_.reads - before;
  }
  // The count the browse makes between the user's events.
  void Count() {
    while (logic_.CountStep(1000)) {
    }
  }

  FakeReader reader_;
  FakeHost host_;
  BrowseLogic logic_{reader_, host_};
};

TEST_F(FindTest, TheMatchesInEachOrderAndPageMovesReadAPage) {
  logic_.Refresh();
  logic_.Find("love", kFindEverywhere);
  EXPECT_EQ(host_.find_text, "love");
  EXPECT_EQ(host_.find_count, -1);  // not counted yet
  EXPECT_TRUE(logic_.counting());
  Count();
  EXPECT_EQ(host_.find_count, 7);
  EXPECT_EQ(logic_.find_count(), 7);
  ASSERT_EQ(logic_.page().size(), 5);
  EXPECT_EQ(logic_.current_row(), 1);
  // The marks span the matches, not the file.
  EXPECT_EQ(logic_.low_value(4).substr(0, 4), "Abba");
  EXPECT_EQ(logic_.high_value(4).substr(0, 5), "\xC4rzte");

  const long scanned = reader_.scanned;
  Click(5);
  EXPECT_LE(Reads([&] { logic_.OnScroll(w::kEventPageDown); }), 1 + 5);
  EXPECT_LE(Reads([&] { logic_.OnScroll(w::kEventPageUp); }), 1 + 5);
  EXPECT_GT(reader_.scanned, scanned);     // the songs between were passed over in the view
  EXPECT_EQ(Reads([&] { Click(2); }), 0);  // the thumb reads nothing

  for (int tab : {1, 2, 3, 4}) {
    SCOPED_TRACE(tab);
    Click(2);
    const std::string highlighted = Highlighted();
    host_.tab = tab;
    logic_.Refresh();
    if (tab != 1) {
      EXPECT_EQ(Highlighted(), highlighted);  // a tab change keeps the song
    }
    EXPECT_EQ(Listed(), Expected(logic_.order()));
  }
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(FindTest, ShowAllKeepsTheHighlightedSongAndAnEmptyTextIsShowAll) {
  logic_.Refresh();
  logic_.Find("love", kFindEverywhere);
  Click(4);
  EXPECT_EQ(Highlighted(), "Queen");
  logic_.ShowAll();
  EXPECT_EQ(logic_.find(), nullptr);
  EXPECT_EQ(host_.find_text, "");
  EXPECT_EQ(Highlighted(), "Queen");
  EXPECT_EQ(logic_.page().size(), 5);
  EXPECT_EQ(ArtistOf(logic_.page().Row(1).song), "Filler 40");  // the whole file again

  logic_.Find("love", kFindArtist);  // no artist holds it
  Count();
  EXPECT_TRUE(logic_.page().empty());
  EXPECT_FALSE(host_.change_delete_enabled);
  EXPECT_EQ(host_.find_count, 0);
  logic_.Find("   ", kFindEverywhere);  // Show All: back to the song before the find
  EXPECT_EQ(logic_.find(), nullptr);
  EXPECT_EQ(Highlighted(), "Queen");

  // A text longer than every field looked in finds nothing without reading.
  EXPECT_EQ(Reads([&] { logic_.Find(std::string(31, 'x'), kFindTitle); }), 0);
  EXPECT_TRUE(logic_.page().empty());
  EXPECT_EQ(host_.find_count, 0);
}

TEST_F(FindTest, TheFindHoldsAcrossTheForm) {
  logic_.Refresh();
  logic_.Find("love", kFindEverywhere);
  Click(3);
  EXPECT_EQ(Highlighted(), "Cure");
  // Changed so that it no longer matches: it leaves the list.
  host_.form = [&](int) {
    for (const FakeReader::Stored& s : reader_.Sorted(4))
      if (ArtistOf(s.song) == "Cure") reader_.Replace(s.id, MakeSong("Cure", "Boys", "Three"));
    return kResponseCompleted;
  };
  logic_.OnButton(kBrowseChange);
  Count();
  EXPECT_EQ(host_.find_count, 6);
  EXPECT_EQ(Listed(), Expected(4));
  // A new song that matches appears in its place, highlighted.
  host_.form = [&](int) {
    reader_.Add(MakeSong("Cohen", "Hallelujah", "Various Positions"));
    reader_.Add(MakeSong("Carpenters", "Love is surrender", ""));
    return kResponseCompleted;
  };
  logic_.OnButton(kBrowseAdd);
  Count();
  EXPECT_EQ(Highlighted(), "Carpenters");
  EXPECT_EQ(host_.find_count, 7);
  EXPECT_EQ(Listed(), Expected(4));
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(FindTest, TheCountGoesOnInSlicesBetweenEventsAndSurvivesATabChange) {
  logic_.Refresh();
  logic_.Find("love", kFindEverywhere);
  int cursors = host_.wait_cursors;
  int steps = 0;
  for (; logic_.CountStep(0); ++steps) {
    if (steps == 3) {  // the user changes the tab meanwhile: the count starts over
      host_.tab = 3;
      logic_.Refresh();
      cursors = host_.wait_cursors;
    }
    ASSERT_LT(steps, 1000);
    EXPECT_EQ(host_.find_count, -1);
  }
  EXPECT_GT(steps, 3);
  EXPECT_EQ(host_.find_count, 7);
  EXPECT_EQ(host_.wait_cursors, cursors);  // counting shows no busy cursor
  EXPECT_EQ(Listed(), Expected(2));
}

TEST_F(FindTest, TheBusyCursorShowsOnlyWhereTheFindMustScan) {
  logic_.Refresh();
  logic_.Find("love", kFindEverywhere);
  host_.tab = 2;  // by title: the 40 "Plain song"s lie between "Lovesong" and "Stripes"
  logic_.Refresh();
  logic_.OnScroll(w::kEventScrollTop);
  Click(5);
  int shown = host_.wait_cursors;
  logic_.OnScroll(w::kEventScrollDown);
  EXPECT_EQ(ArtistOf(logic_.page().Last().song), "\xC4rzte");
  EXPECT_EQ(host_.wait_cursors, shown);  // the next match was next in the file
  Click(5);
  logic_.OnScroll(w::kEventScrollDown);
  EXPECT_EQ(ArtistOf(logic_.page().Last().song), "Zebra");
  EXPECT_GT(host_.wait_cursors, shown);
}

TEST_F(FindTest, AScanTheUserStopsEndsTheFind) {
  logic_.Refresh();
  Click(2);  // Beatles
  int asked = 0;
  host_.keep_reading = [&] { return ++asked < 3; };
  logic_.Find("zzz", kFindEverywhere);  // nothing matches: the whole file is scanned
  EXPECT_EQ(asked, 3);                  // until the user said stop
  EXPECT_EQ(logic_.find(), nullptr);    // the find ended: the whole catalogue again
  EXPECT_EQ(host_.find_text, "");
  EXPECT_EQ(Highlighted(), "Beatles");
  EXPECT_TRUE(host_.warnings.empty());
}

}  // namespace
}  // namespace cantaro::app::testing
