// Accented songs through both paths: written through the program's own song declaration
// and exported by vdbtool, imported by vdbtool and read through the declaration. The
// texts arrive as given and the keys agree byte for byte (vdbtool check finds the
// program's file sound, and the program finds vdbtool's songs by key).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "app/song_file.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"

namespace cantaro::testing {
namespace {

class SongCharsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_charset_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (decl_) access::CallFile(vdb::kOpCloseFile, &decl_->file);
    std::filesystem::remove_all(dir_);
    values::ResetStringStack();
  }
  // The program's declaration (one instance per thread taken off) on `name`.
  void Declare(const std::string& name) {
    if (decl_) access::CallFile(vdb::kOpCloseFile, &decl_->file);
    decl_ = access::CopyDeclaration(*app::SongFile(), dir_ + "/" + name, vdb::kFileThread);
  }
  app::SongRecord& Song() { return *reinterpret_cast<app::SongRecord*>(decl_->file.record); }
  static void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
  }
  static std::string Clip(const char* field, size_t size) {
    std::string t(field, size);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  int Vdbtool(const std::string& args) {
    return std::system(
        (std::string(CANTARO_VDBTOOL) + " --quiet " + args + " 2>" + dir_ + "/err.txt").c_str());
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  std::unique_ptr<access::OwnedDeclaration> decl_;
};

TEST_F(SongCharsetTest, SongsWrittenByTheProgramExportAsTyped) {
  Declare("songs");
  access::CallFile(vdb::kOpCreateTable, &decl_->file);
  access::CallFile(vdb::kOpOpenFile, &decl_->file, {0x42});
  ASSERT_EQ(values::GetErrorCode(), 0);
  const char* songs[][2] = {
      {"\xC4rzte", "M\xE4nner"}, {"Bj\xF6rk", "J\xF3ga"}, {"Sigur R\xF3s", "Hopp\xEDpolla"}};
  for (auto& song : songs) {
    std::memset(&Song(), ' ', sizeof(app::SongRecord));
    Put(Song().artist, 30, song[0]);
    Put(Song().title, 30, song[1]);
    Song().release_date = 72020;
    Put(decl_->file.memos[0]->buffer, app::kSongNotesSize, "Caf\xE9 \xBD");  // Café ½
    access::CallFile(vdb::kOpAddRecord, &decl_->file);
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  access::CallFile(vdb::kOpCloseFile, &decl_->file);
  decl_.reset();

  ASSERT_EQ(Vdbtool("check " + dir_ + "/songs"), 0) << Read("err.txt");
  ASSERT_EQ(
      Vdbtool("export " + dir_ + "/songs --key SNG:SONGSBYARTIST --output " + dir_ + "/out.csv"), 0)
      << Read("err.txt");
  // Artist order as the program keys it: in the OEM set "Ä" (0x8E) sorts after the letters.
  EXPECT_EQ(Read("out.csv"),
            "SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE,SNG:NOTES\r\n"
            "Björk,Jóga,,,,1998-03-05,Café ½\r\n"
            "Sigur Rós,Hoppípolla,,,,1998-03-05,Café ½\r\n"
            "Ärzte,Männer,,,,1998-03-05,Café ½\r\n");
}

TEST_F(SongCharsetTest, SongsImportedByVdbtoolReadInTheProgramAsGiven) {
  {
    std::ofstream csv(dir_ + "/in.csv", std::ios::binary);
    csv << "\xEF\xBB\xBF"
           "Artist,Title,Release Date,Notes\r\n"
           "Ärzte,Männer,1998-03-05,Grüße\r\n"
           "Björk,Jóga,09/22/1997,\r\n";
  }
  ASSERT_EQ(Vdbtool("import " + dir_ + "/songs " + dir_ + "/in.csv --songs"), 0) << Read("err.txt");
  Declare("songs");
  access::CallFile(vdb::kOpOpenFile, &decl_->file, {0x42});
  ASSERT_EQ(values::GetErrorCode(), 0);
  // Found by key through the program's own key value (case folded, OEM collated).
  std::memset(&Song(), ' ', sizeof(app::SongRecord));
  Put(Song().artist, 30, "\xC4rzte");
  Put(Song().title, 30, "m\xE4nner");
  access::CallKey(vdb::kOpGetByKey, decl_->Key(0));
  ASSERT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(Clip(Song().title, 30), "M\xE4nner");
  EXPECT_EQ(Song().release_date, 72020);
  EXPECT_EQ(Clip(decl_->file.memos[0]->buffer, app::kSongNotesSize),
            "Gr\xFC\xDF"
            "e");
  access::CallKey(vdb::kOpSetKeyStart, decl_->Key(0));
  access::CallFile(vdb::kOpReadNext, &decl_->file);
  ASSERT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(Clip(Song().artist, 30), "Bj\xF6rk");
  EXPECT_EQ(Song().release_date, 71856);  // 22 September 1997
}

}  // namespace
}  // namespace cantaro::testing
