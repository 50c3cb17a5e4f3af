// The song form's transactions on the program's own song file (per-thread instance, in a
// temporary working folder): delete and update commit on success; a transaction that
// cannot start, a song changed or deleted by another station are rolled back and reported
// with the error that caused them.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "app/ensure_file_open.h"
#include "app/song_transactions.h"
#include "tests/app/open_fixture.h"

namespace cantaro::app {
namespace {

void Put(char* field, size_t size, const std::string& text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}
std::string Clipped(const char* field, size_t size) {
  std::string t(field, size);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// Another station: a process forked before this one opens the file, which on command
// opens the file on its own, changes ('c') or deletes ('d') the first song by artist and
// closes it again.
class Station {
 public:
  explicit Station(const std::string& path) {
    if (pipe(command_) != 0 || pipe(done_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) Serve(path);
    close(command_[0]);
    close(done_[1]);
  }
  ~Station() {
    close(command_[1]);
    close(done_[0]);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // Sends the command and answers whether the other station did it.
  bool Do(char command) {
    char ok = 0;
    return write(command_[1], &command, 1) == 1 && read(done_[0], &ok, 1) == 1 && ok == 'y';
  }

 private:
  [[noreturn]] void Serve(const std::string& path) {
    close(command_[1]);
    close(done_[0]);
    char command;
    while (read(command_[0], &command, 1) == 1) {
      auto decl = access::CopyDeclaration(*SongFile(), path, 0x10);
      access::FileDecl* file = &decl->file;
      access::CallFile(vdb::kOpOpenFile, file, {0x42});
      access::CallKey(vdb::kOpSetKeyStart, decl->Key(0));
      access::CallFile(vdb::kOpReadNext, file);
      if (command == 'c') {
        Put(reinterpret_cast<SongRecord*>(file->record)->title, 30, "Changed Elsewhere");
        access::CallFile(vdb::kOpPutRecord, file);
      } else {
        access::CallFile(vdb::kOpDeleteRecord, file);
      }
      char ok = values::GetErrorCode() == 0 ? 'y' : 'n';
      access::CallFile(vdb::kOpCloseFile, file);
      if (write(done_[1], &ok, 1) != 1) break;
    }
    _exit(0);
  }
  int command_[2];
  int done_[2];
  pid_t pid_ = -1;
};

class SongTransactionTest : public SongFolderTest {
 protected:
  void SetUp() override {
    SongFolderTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    if (access::TransactionActive()) access::Rollback();
    access::CallFile(vdb::kOpCloseFile, SongFile());
    std::filesystem::current_path(old_cwd_);
    SongFolderTest::TearDown();
  }
  SongRecord& Buffer() { return *SongRecordOf(SongFile()); }
  void Add(const std::string& artist, const std::string& title) {
    std::memset(&Buffer(), ' ', sizeof(SongRecord));
    Buffer().release_date = 0;
    Put(Buffer().artist, 30, artist);
    Put(Buffer().title, 30, title);
    access::CallFile(vdb::kOpAddRecord, SongFile());
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  // Reads the song of `artist` through the artist key, watching it for other stations.
  void Read(const std::string& artist) {
    Put(Buffer().artist, 30, artist);
    Put(Buffer().title, 30, "");
    access::CallKey(vdb::kOpSetKeyAtValue, SongsByArtist());
    access::CallFile(vdb::kOpWatchNext, SongFile());
    access::CallFile(vdb::kOpReadNext, SongFile());
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  std::string Titles() {
    std::string out;
    access::CallKey(vdb::kOpSetKeyStart, SongsByArtist());
    for (;;) {
      access::CallFile(vdb::kOpReadNext, SongFile());
      if (values::GetErrorCode() != 0) break;
      out += (out.empty() ? "" : ",") + Clipped(Buffer().title, 30);
    }
    return out;
  }
  std::filesystem::path old_cwd_;
};

TEST_F(SongTransactionTest, UpdateAndDeleteCommit) {
  EnsureFileOpen(SongFile());
  Add("Abba", "Waterloo");
  Add("Blur", "Parklife");
  Read("Abba");
  Put(Buffer().title, 30, "Mamma Mia");
  EXPECT_EQ(UpdateSongRecord(), 0);
  EXPECT_FALSE(access::TransactionActive());
  Read("Blur");
  EXPECT_EQ(DeleteSongRecord(), 0);
  EXPECT_FALSE(access::TransactionActive());
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Titles(), "Mamma Mia");
  // What was committed is in the file, not only in this process.
  access::CallFile(vdb::kOpCloseFile, SongFile());
  EnsureFileOpen(SongFile());
  EXPECT_EQ(Titles(), "Mamma Mia");
  EXPECT_EQ(values::StringStackDepth(), 0u);
}

TEST_F(SongTransactionTest, TransactionThatCannotStartIsReportedAndNothingChanges) {
  EnsureFileOpen(SongFile());
  Add("Abba", "Waterloo");
  access::Logout(1, {SongFile()});  // a transaction already open: the next LOGOUT fails (56)
  ASSERT_TRUE(access::TransactionActive());
  Read("Abba");
  Put(Buffer().title, 30, "Changed");
  EXPECT_EQ(UpdateSongRecord(), 1);
  access::Logout(1, {SongFile()});
  Read("Abba");
  EXPECT_EQ(DeleteSongRecord(), 1);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].caption, "Transaction Framing Error");
  EXPECT_EQ(shown_[0].text,
            "Error: (LOGOUT Already Active (56)) attempting to frame the update transaction on "
            "Cantaro.  Update transaction cancelled.");
  EXPECT_EQ(shown_[1].text,
            "Error: (LOGOUT Already Active (56)) attempting to frame the delete transaction on "
            "Cantaro.  Delete transaction cancelled.");
  EXPECT_FALSE(access::TransactionActive());
  EXPECT_EQ(Titles(), "Waterloo");
}

TEST_F(SongTransactionTest, SongChangedByAnotherStationIsNotOverwritten) {
  Station other(dir_ + "/krd");
  EnsureFileOpen(SongFile());
  Add("Abba", "Waterloo");
  Read("Abba");
  ASSERT_TRUE(other.Do('c'));
  Put(Buffer().title, 30, "Mine");
  EXPECT_EQ(UpdateSongRecord(), 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Update Operation Error");
  EXPECT_EQ(shown_[0].text, "This record was changed by another station.");
  EXPECT_FALSE(access::TransactionActive());
  EXPECT_EQ(Titles(), "Changed Elsewhere");
}

TEST_F(SongTransactionTest, SongDeletedByAnotherStationIsReportedByTheDelete) {
  Station other(dir_ + "/krd");
  EnsureFileOpen(SongFile());
  Add("Abba", "Waterloo");
  Add("Blur", "Parklife");
  Read("Abba");
  ASSERT_TRUE(other.Do('d'));
  EXPECT_EQ(DeleteSongRecord(), 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Delete Operation Error");
  EXPECT_NE(shown_[0].text.find("when attempting to delete a record from the file Cantaro."),
            std::string::npos)
      << shown_[0].text;
  EXPECT_FALSE(access::TransactionActive());
  EXPECT_EQ(Titles(), "Parklife");
}

}  // namespace
}  // namespace cantaro::app
