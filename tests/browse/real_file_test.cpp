// The browse's logic over the real song file through the view (SongViewReader): the
// reads a first page, a line scroll and a page move make, a tab change, a change written
// back through UpdateSongRecord after the browse's watched re-read, and a song changed by
// another station meanwhile (kind 15, the form's retry question is then the form's).
#include <gtest/gtest.h>

#include <cstring>

#include "app/browse_view_reader.h"
#include "app/ensure_file_open.h"
#include "app/song_transactions.h"
#include "app/thread_data.h"
#include "fake_browse.h"
#include "tests/app/open_fixture.h"
#include "window/definitions/event_codes.h"

namespace cantaro::app::testing {
namespace {

namespace w = window;

// Runs BrowseLogic on the test's own thread, with a FakeHost where the window and the form would
// be. A test sets the host's choice, tab or form callback first and then calls the logic. The file
// is opened and filled before the reader and the logic are built on it.
class RealFileBrowseTest : public SongFolderTest {
 protected:
  // The base fixture goes first because dir_ comes from it. The working directory belongs to the
  // whole process, so the old one is kept for TearDown.
  void SetUp() override {
    SongFolderTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    EnsureFileOpen(SongFile());
    // Titles run against artists: song 1 is A01/T20 and song 20 is A20/T01. A change of order
    // therefore moves a song to the opposite end of the list.
    for (int i = 1; i <= 20; ++i) {
      char artist[16], title[16];
      std::snprintf(artist, sizeof artist, "A%02d", i);
      std::snprintf(title, sizeof title, "T%02d", 21 - i);
      Buffer() = MakeSong(artist, title, "Album", "CD");
      access::CallFile(vdb::kOpAddRecord, SongFile());
      ASSERT_EQ(values::GetErrorCode(), 0);
    }
    reader_ = std::make_unique<SongViewReader>();
    logic_ = std::make_unique<BrowseLogic>(*reader_, host_);
  }
  // Undoes SetUp in reverse: the logic holds a reference to the reader, so it goes first, and both
  // are gone before the file closes. A transaction left active, as by a test that stopped halfway,
  // is rolled back while the file is still open.
  void TearDown() override {
    logic_.reset();
    reader_.reset();
    if (access::TransactionActive()) access::Rollback();
    access::CallFile(vdb::kOpCloseFile, SongFile());
    std::filesystem::current_path(old_cwd_);
    SongFolderTest::TearDown();
  }
  // The record of the song file's declaration, returned by reference: what is assigned here is
  // what the next add or update stores.
  SongRecord& Buffer() { return *SongRecordOf(SongFile()); }
  std::vector<std::string> Artists() const {
    std::vector<std::string> out;
    for (int i = 1; i <= logic_->page().size(); ++i)
      out.push_back(ArtistOf(logic_->page().Row(i).song));
    return out;
  }
  // The row counts from 1 and must be set before the call, since OnNewSelection takes no row
  // itself.
  void Click(int row) {
    host_.choice = row;
    logic_->OnNewSelection();
  }
  // The reader's count only grows across the action, so the difference is what that action alone
  // cost.
  long Reads(const std::function<void()>& action) {
    const long before = reader_->reads();
    action();
    return reader_->reads() - before;
  }

  std::filesystem::path old_cwd_;
  FakeHost host_;
  std::unique_ptr<SongViewReader> reader_;
  std::unique_ptr<BrowseLogic> logic_;
};

TEST_F(RealFileBrowseTest, PagesAndScrollsReadOnlyWhatTheyShow) {
  EXPECT_EQ(Reads([&] { logic_->Refresh(); }), 5 + 2);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A01", "A02", "A03", "A04", "A05"}));
  EXPECT_EQ(logic_->low_value(4).substr(0, 3), "A01");
  EXPECT_EQ(logic_->high_value(4).substr(0, 3), "A20");
  Click(5);
  // With the highlight on the last row, a line down has to move the page: A01 leaves and A06
  // enters.
  EXPECT_EQ(Reads([&] { logic_->OnScroll(w::kEventScrollDown); }), 2);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A02", "A03", "A04", "A05", "A06"}));
  EXPECT_EQ(Reads([&] { logic_->OnScroll(w::kEventPageDown); }), 1 + 5);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A07", "A08", "A09", "A10", "A11"}));
  EXPECT_EQ(Reads([&] { logic_->OnScroll(w::kEventPageUp); }), 1 + 5);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A02", "A03", "A04", "A05", "A06"}));
  // Moving the highlight within the page needs nothing from the file.
  EXPECT_EQ(Reads([&] { Click(2); }), 0);
  EXPECT_EQ(Reads([&] { logic_->OnScroll(w::kEventScrollBottom); }), 5);
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A16", "A17", "A18", "A19", "A20"}));
  EXPECT_EQ(logic_->current_row(), 5);
  logic_->OnScroll(w::kEventScrollDown);  // at the end of the order nothing moves
  EXPECT_EQ(Artists().back(), "A20");
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(RealFileBrowseTest, TabChangeKeepsTheSongAndChangeMovesIt) {
  logic_->Refresh();
  Click(3);  // A03, title T18
  // In title order A03 is T18, far from the first page, so the refresh has to build the page
  // around the highlighted song.
  host_.tab = 2;
  logic_->Refresh();
  EXPECT_EQ(TitleOf(logic_->page().Row(logic_->current_row()).song), "T18");
  EXPECT_EQ(ArtistOf(logic_->page().Row(logic_->current_row()).song), "A03");

  host_.tab = 1;
  logic_->Refresh();
  Click(logic_->current_row());
  // Stands in for the form and runs inside OnButton. The record must already hold A03 on entry,
  // because UpdateSongRecord writes back whatever the callback leaves there.
  host_.form = [&](int request) {
    EXPECT_EQ(request, kRequestChange);
    EXPECT_EQ(ArtistOf(Buffer()), "A03");
    // A15b sorts between A15 and A16, so the song leaves its old page altogether.
    StoreField(Buffer().artist, 30, "A15b");
    return UpdateSongRecord() == 0 ? kResponseCompleted : kResponseCancelled;
  };
  logic_->OnButton(kBrowseChange);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(ArtistOf(logic_->page().Row(logic_->current_row()).song), "A15b");
  // The changed song is found by its position and heads the page.
  EXPECT_EQ(Artists(), (std::vector<std::string>{"A15b", "A16", "A17", "A18", "A19"}));
  EXPECT_EQ(logic_->current_row(), 1);
}

TEST_F(RealFileBrowseTest, ASongChangedByAnotherStationIsReportedNotOverwritten) {
  logic_->Refresh();
  Click(2);  // A02
  // A second declaration has a record and a position of its own, so its reads and writes leave
  // this station's Buffer() untouched.
  auto other = access::CopyDeclaration(*SongFile(), dir_ + "/krd", 0x10);
  host_.form = [&](int) {
    // Meanwhile another station changes the same song.
    access::FileDecl* file = &other->file;
    access::CallFile(vdb::kOpOpenFile, file, {0x42});
    *reinterpret_cast<SongRecord*>(file->record) = Buffer();
    // The key is positioned from the values just copied into the record, so the next read fetches
    // A02 itself, and the put then applies to that song.
    access::CallKey(vdb::kOpSetKeyAtValue, other->Key(0));
    access::CallFile(vdb::kOpReadNext, file);
    StoreField(reinterpret_cast<SongRecord*>(file->record)->title, 30, "Elsewhere");
    access::CallFile(vdb::kOpPutRecord, file);
    EXPECT_EQ(values::GetErrorCode(), 0);
    access::CallFile(vdb::kOpCloseFile, file);

    StoreField(Buffer().title, 30, "Here");
    // The record still derives from the read made before the other station's put, so the update is
    // refused and returns 1.
    EXPECT_EQ(UpdateSongRecord(), 1);
    return kResponseCancelled;
  };
  logic_->OnButton(kBrowseChange);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Update Operation Error");
  EXPECT_EQ(shown_[0].text, "This record was changed by another station.");
  // The page is read again: the other station's title stands.
  EXPECT_EQ(ArtistOf(logic_->page().Row(2).song), "A02");
  EXPECT_EQ(TitleOf(logic_->page().Row(2).song), "Elsewhere");
}

}  // namespace
}  // namespace cantaro::app::testing

namespace cantaro::app::testing {
namespace {

TEST_F(RealFileBrowseTest, ARowDeletedByAnotherStationIsPassedOver) {
  logic_->Refresh();
  Click(5);
  logic_->OnScroll(w::kEventPageDown);  // A06 ... A10
  auto other = access::CopyDeclaration(*SongFile(), dir_ + "/krd", 0x10);
  access::FileDecl* file = &other->file;
  access::CallFile(vdb::kOpOpenFile, file, {0x42});
  *reinterpret_cast<SongRecord*>(file->record) = logic_->page().Row(1).song;
  // Row 1 of the page supplies the key values for A06. The read makes it the current record, which
  // is the one the delete removes.
  access::CallKey(vdb::kOpSetKeyAtValue, other->Key(0));
  access::CallFile(vdb::kOpReadNext, file);
  access::CallFile(vdb::kOpDeleteRecord, file);
  ASSERT_EQ(values::GetErrorCode(), 0);
  access::CallFile(vdb::kOpCloseFile, file);

  // The highlight goes to the top row, so that a line up must move the page while its first row
  // shows a song no longer in the file.
  Click(1);
  logic_->OnScroll(w::kEventScrollUp);
  EXPECT_TRUE(host_.warnings.empty());
  EXPECT_FALSE(logic_->window_closing());
  // The scroll had only to pass without a warning or a closing window; after this refresh the
  // deleted song must also be absent from the page.
  logic_->SetRefreshPending();
  logic_->Refresh();
  EXPECT_TRUE(host_.warnings.empty());
  for (const std::string& artist : Artists()) EXPECT_NE(artist, "A06");
}

}  // namespace
}  // namespace cantaro::app::testing
