#include "app/song_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/charset.h"
#include "tests/audio/audio_samples.h"
#include "tests/driver/song_fixture.h"
#include "values/date.h"

namespace cantaro::app {
namespace {

namespace fs = std::filesystem;
using audio::Format;

std::string Field(const char* field, size_t size) {
  std::string text(field, size);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
// Program text for a UTF-8 literal.
std::string Ansi(const std::string& utf8) { return platform::Utf8ToAnsi(utf8); }

TEST(SongFromTags, FillsTheSongAsTheTagsSay) {
  audio::Tags tags;
  tags.album_artist = "Sigur Rós";
  tags.album = "Takk";
  tags.date = "2005-09-12";
  tags.comment = "Live\r\nin Álafoss\t東京";
  tags.format = Format::kFlac;
  tags.duration_ms = 375'400;
  const ImportedSong song = SongFromTags("/music/Sigur Rós/01 Glósóli.flac", tags);
  EXPECT_EQ(Field(song.record.artist, 30), Ansi("Sigur Rós"));  // the album artist
  EXPECT_EQ(Field(song.record.title, 30), Ansi("01 Glósóli"));  // the file's name
  EXPECT_EQ(Field(song.record.album, 30), "Takk");
  EXPECT_EQ(Field(song.record.media, 20), "Other");
  EXPECT_EQ(Field(song.record.file_number, 10), "");
  EXPECT_EQ(song.record.release_date, values::DateToDay(2005, 9, 12));
  EXPECT_EQ(song.notes, Ansi("File: /music/Sigur Rós/01 Glósóli.flac\nFormat: FLAC, 6:15\n"
                             "Comment: Live\nin Álafoss ??"));
  EXPECT_FALSE(song.clipped);

  tags = audio::Tags{};
  tags.artist = "Trio";
  tags.album_artist = "Others";
  tags.title = "Da Da Da\x01";
  tags.date = "1982";
  tags.format = Format::kMp3;
  const ImportedSong old = SongFromTags("/m/a.mp3", tags);
  EXPECT_EQ(Field(old.record.artist, 30), "Trio");
  EXPECT_EQ(Field(old.record.title, 30), "Da Da Da");
  EXPECT_EQ(old.record.release_date, 0);
  EXPECT_EQ(old.notes, "File: /m/a.mp3\nFormat: MP3\nDate: 1982");
}

TEST(SongFromTags, ACharacterTheFileLacksRefusesTheSongNamingItsField) {
  const TextRule oem{platform::TextSet::kOem, false};
  struct Case {
    audio::Tags tags;
    std::string path;
    std::string refused;  // "" when the song can be stored as tagged
  };
  const auto tagged = [](std::string artist, std::string title, std::string album,
                         std::string comment = "", std::string date = "") {
    audio::Tags tags;
    tags.artist = std::move(artist);
    tags.title = std::move(title);
    tags.album = std::move(album);
    tags.comment = std::move(comment);
    tags.date = std::move(date);
    return tags;
  };
  const Case cases[] = {
      {tagged("Björk", "Jóga", "Homogenic", "Live in Zürich"), "/m/Björk.mp3", ""},
      {tagged("Sigur Rós", "Glósóli", "Takk…"), "/m/a.flac",
       "the album, character 5: U+2026 \"…\" is not in the file's OEM character set"},
      {tagged("Hjaltalín", "Hjartað", ""), "/m/a.opus",
       "the title, character 7: U+00F0 \"ð\" is not in the file's OEM character set"},
      {tagged("", "", ""), "/m/Þula.mp3",
       "the file name (the title), character 1: U+00DE \"Þ\" is not in the file's OEM "
       "character set"},
      {tagged("A", "B", "C", "東京"), "/m/a.mp3",
       "the comment, character 1: U+6771 \"東\" is not in the ANSI character set"},
      {tagged("A", "B", "C"), "/Музыка/a.mp3",
       "the file's path, character 2: U+041C \"М\" is not in the ANSI character set"},
      // A date kept in the notes; one that gives the release date is not stored as text.
      {tagged("A", "B", "C", "", "1999 ☼"), "/m/a.mp3",
       "the date, character 6: U+263C \"☼\" is not in the ANSI character set"},
      {tagged("A", "B", "C", "", "1999-05-01T10:00 ☼"), "/m/a.mp3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.tags.title);
    EXPECT_EQ(SongFromTags(c.path, c.tags, oem).refused, c.refused);
    // Asked to replace, the same song is stored with "?" for each such character.
    const ImportedSong replaced = SongFromTags(c.path, c.tags, {platform::TextSet::kOem, true});
    EXPECT_EQ(replaced.refused, "");
    EXPECT_EQ(replaced.notes.find('?') != std::string::npos ||
                  Field(replaced.record.title, 30).find('?') != std::string::npos ||
                  Field(replaced.record.album, 30).find('?') != std::string::npos,
              !c.refused.empty());
  }
}

TEST(SongFromTags, LongTextsAreClippedAtAWordAndCounted) {
  struct Case {
    std::string text;
    size_t size;
    std::string clipped;
  };
  const Case cases[] = {
      {"Ace of Spades", 30, "Ace of Spades"},
      {Ansi("Eine sehr lange Überschrift für einen Titel"), 30,
       Ansi("Eine sehr lange Überschrift")},
      {"Supercalifragilisticexpialidocious", 30, "Supercalifragilisticexpialidoc"},
      {"a Supercalifragilisticexpialidocious", 30, "a Supercalifragilisticexpialid"},
      {"twenty-nine characters long x yz", 30, "twenty-nine characters long x"},
      {"exactly thirty characters here wow", 30, "exactly thirty characters here"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ClipToField(text, c.size), c.text != c.clipped) << c.text;
    EXPECT_EQ(text, c.clipped);
  }
  audio::Tags tags;
  tags.title = "A title that is far too long for the field";
  tags.comment = std::string(2500, 'x');
  const ImportedSong song = SongFromTags("/m/long.wav", tags);
  EXPECT_TRUE(song.clipped);
  EXPECT_EQ(Field(song.record.title, 30), "A title that is far too long");
  EXPECT_LE(song.notes.size(), kSongNotesSize);
  EXPECT_EQ(song.notes.rfind("File: /m/long.wav\nFormat: MP3\nComment: xxx", 0), 0u);
}

TEST(SongFromTags, OnlyAWholeDateTheFileCanHoldIsAReleaseDate) {
  const int32_t day = values::DateToDay(1997, 9, 22);
  const std::pair<const char*, int32_t> cases[] = {
      {"1997-09-22", day},
      {"1997/09/22", day},
      {"1997-09-22T10:00:00Z", day},
      {" 1997-09-22 ", day},
      {"1997-09-22 10:00", day},
      {"1997", 0},
      {"1997-09", 0},
      {"1997-9-22", 0},
      {"22.09.1997", 0},
      {"1997-02-30", 0},
      {"1700-01-01", 0},
      {"2100-01-01", 0},
      {"1997-09-22x", 0},
      {"", 0},
      {"1997-09/22", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ReleaseDateOf(text), expected) << text;
}

class SongImportTest : public testing::SongFileTest {
 protected:
  std::string Music() { return dir_ + "/music"; }
  void Sample(const std::string& name, Format format, const test::SampleTags& tags) {
    fs::create_directories(fs::path(Music() + "/" + name).parent_path());
    ASSERT_TRUE(test::WriteSample(Music() + "/" + name, format, tags));
  }
  ImportSummary Import(bool dry_run = false, bool replace = false) {
    SongImporter importer(file_, dry_run, replace);
    std::string error;
    EXPECT_TRUE(importer.LoadPresent(&error)) << error;
    const FolderScan scan = ScanFolders({Music()});
    for (const SkippedFile& s : scan.skipped) importer.NoteSkipped(s);
    for (const std::string& path : scan.files)
      EXPECT_TRUE(importer.ImportFile(path, &error)) << error;
    EXPECT_TRUE(importer.Finish(&error)) << error;
    skipped_ = importer.skipped();
    return importer.summary();
  }
  int32_t Count() { return Call(vdb::kOpCountRecords); }

  std::vector<SkippedFile> skipped_;
};

TEST_F(SongImportTest, ImportsEachFileOnceAndStoresTheTextsInTheFilesSet) {
  CreateAndOpen();
  Sample("Björk/Jóga.mp3", Format::kMp3,
         {.artist = "Björk", .title = "Jóga", .album = "Homogenic"});
  Sample("Ärzte/Lied.ogg", Format::kOggVorbis, {.artist = "Die Ärzte", .title = "Lied"});
  Sample("Ärzte/again/Lied.flac", Format::kFlac, {.artist = "DIE ÄRZTE", .title = "lied"});
  Sample("Hjaltalín/Hjartað.opus", Format::kOpus, {.artist = "Hjaltalín", .title = "Hjartað"});
  std::ofstream(Music() + "/cover.jpg") << "not audio";
  fs::create_directory_symlink(Music(), Music() + "/Ärzte/loop");

  // The OEM set holds "ö" and "í" but not "ð": that song is refused, named with its field
  // and character, as the CSV import refuses it.
  EXPECT_EQ(Import(true).Line(true),
            "2 would be added, 1 skipped as present, 1 skipped as unreadable, 1 skipped for "
            "their characters, 0 clipped");
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Import().Line(),
            "2 added, 1 skipped as present, 1 skipped as unreadable, 1 skipped for their "
            "characters, 0 clipped");
  ASSERT_EQ(skipped_.size(), 2u);
  EXPECT_EQ(skipped_[0].path, Music() + "/cover.jpg");
  EXPECT_EQ(skipped_[0].reason, "not an audio file");
  EXPECT_EQ(skipped_[1].path, Music() + "/Hjaltalín/Hjartað.opus");
  EXPECT_EQ(skipped_[1].reason,
            "the title, character 7: U+00F0 \"ð\" is not in the file's OEM character set");
  EXPECT_EQ(Count(), 2);
  // Asked to replace, the import stores "?" for it.
  EXPECT_EQ(Import(false, true).Line(),
            "1 added, 3 skipped as present, 1 skipped as unreadable, 0 clipped");
  EXPECT_EQ(Count(), 3);

  // Read back through the declaration, as the program reads.
  std::set<std::string> artists, titles;
  Call(vdb::kOpSetFileStart);
  for (Call(vdb::kOpReadNext); Error() == 0; Call(vdb::kOpReadNext)) {
    artists.insert(Field(Song().artist, 30));
    titles.insert(Field(Song().title, 30));
    EXPECT_EQ(Field(Song().media, 20), "Other");
    EXPECT_EQ(std::string(Notes(), 6), "File: ");
  }
  EXPECT_EQ(artists, (std::set<std::string>{Ansi("Björk"), Ansi("Die Ärzte"), Ansi("Hjaltalín")}));
  EXPECT_EQ(titles, (std::set<std::string>{Ansi("Jóga"), "Lied", "Hjarta?"}));

  // Again: every file is present, by its path or by its artist, title and album (the
  // song stored with "?" too, though its tags still cannot be stored as given).
  EXPECT_EQ(Import().Line(), "0 added, 4 skipped as present, 1 skipped as unreadable, 0 clipped");
  // Retagged in place: present by its path. Moved: present by its tags.
  Sample("Björk/Jóga.mp3", Format::kMp3, {.artist = "Björk", .title = "Jóga (live)"});
  EXPECT_EQ(Import().present, 4);
  Sample("Björk/Jóga.mp3", Format::kMp3,
         {.artist = "Björk", .title = "Jóga", .album = "Homogenic"});
  fs::rename(Music() + "/Björk", Music() + "/Bjork");
  EXPECT_EQ(Import().present, 4);
  EXPECT_EQ(Count(), 3);
}

TEST_F(SongImportTest, PathsStoredWithReplacedCharactersDoNotMakeOtherFilesPresent) {
  CreateAndOpen();
  SongImporter importer(file_, false, true);
  std::string error;
  ASSERT_TRUE(importer.LoadPresent(&error)) << error;
  audio::Tags rock, pop;
  rock.title = "Rock Song";
  pop.title = "Pop Song";
  const TextRule replace{platform::TextSet::kOem, true};
  // Both paths are stored as "/???/a.mp3".
  ASSERT_TRUE(importer.AddSong(SongFromTags("/Рок/a.mp3", rock, replace), &error)) << error;
  ASSERT_TRUE(importer.AddSong(SongFromTags("/Поп/a.mp3", pop, replace), &error)) << error;
  ASSERT_TRUE(importer.AddSong(SongFromTags("/Поп/a.mp3", pop, replace), &error)) << error;
  ASSERT_TRUE(importer.Finish(&error)) << error;
  EXPECT_EQ(importer.summary().added, 2);
  EXPECT_EQ(importer.summary().present, 1);  // the same song again, by its tags
  EXPECT_EQ(Count(), 2);
}

TEST_F(SongImportTest, AFailedWriteStopsTheImportAndCountsNothingOfItsTransaction) {
  Call(vdb::kOpCreateTable);
  ASSERT_EQ(Error(), 0);
  Call(vdb::kOpOpenFile, {0x40});  // read only: adding fails
  ASSERT_EQ(Error(), 0);
  Sample("a.wav", Format::kWav, {.title = "A"});
  Sample("b.wav", Format::kWav, {.title = "B"});
  SongImporter importer(file_, false);
  std::string error;
  ASSERT_TRUE(importer.LoadPresent(&error)) << error;
  EXPECT_FALSE(importer.ImportFile(Music() + "/a.wav", &error));
  EXPECT_NE(error.find("failed: error"), std::string::npos) << error;
  EXPECT_EQ(importer.summary().added, 0);
  EXPECT_FALSE(access::TransactionActive());
  EXPECT_EQ(Count(), 0);
}

}  // namespace
}  // namespace cantaro::app
