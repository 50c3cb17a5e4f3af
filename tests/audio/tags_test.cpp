/*
 * Exercises ReadTags on files created on the spot, comparing the tags, format, playing time or
 * error text it returns with what went in. The fixture gives each test its own temporary
 * directory, so file names need to be unique only within a test. Most tagged files come from the
 * shared sample writer, while odd tags and broken files are assembled from raw bytes. Refusals are
 * compared as whole strings, so rewording a reason in the reader breaks these tests.
 */
#include "audio/tags.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/audio/audio_samples.h"

namespace cantaro::audio {
namespace {

namespace fs = std::filesystem;
using test::SampleTags;

class TagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp overwrites the six X's in
    // place with the name it chose.
    char pattern[] = "/tmp/cantaro_tags_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteText(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string dir_;
};

// A format left out of this list is not covered by the round trip below.
constexpr Format kAll[] = {Format::kMp3, Format::kFlac, Format::kOggVorbis, Format::kOpus,
                           Format::kMp4, Format::kWav,  Format::kAiff,      Format::kWma};

TEST_F(TagsTest, EveryFormatGivesBackItsTagsAndPlayingTime) {
  // The "…" and "’" lie outside Latin-1, so a format whose texts passed through Latin-1 on the way
  // would fail here.
  const SampleTags tags{.artist = "Sigur Rós",
                        .album_artist = "Die Ärzte",
                        .title = "Hoppípolla",
                        .album = "Takk…",
                        .date = "2005-09-12",
                        .comment = "Björk’s favourite"};
  for (Format format : kAll) {
    SCOPED_TRACE(FormatName(format));
    const std::string path = Path(std::string("song") + test::SampleExtension(format));
    ASSERT_TRUE(test::WriteSample(path, format, tags));
    const ReadResult read = ReadTags(path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.tags.format, format);
    EXPECT_EQ(read.tags.artist, tags.artist);
    EXPECT_EQ(read.tags.album_artist, tags.album_artist);
    EXPECT_EQ(read.tags.title, tags.title);
    EXPECT_EQ(read.tags.album, tags.album);
    EXPECT_EQ(read.tags.comment, tags.comment);
    EXPECT_EQ(read.tags.date, tags.date);
    // Compressed streams hold whole frames, so a second of silence need not measure exactly 1000
    // ms; 940 to 1060 passes.
    EXPECT_NEAR(static_cast<double>(read.tags.duration_ms), 1000.0, 60.0);
  }
}

TEST_F(TagsTest, Id3v1GivesTheYearAndOpusIsFoundInAnOggFile) {
  ASSERT_TRUE(
      test::WriteSample(Path("old.MP3"), Format::kMp3,
                        {.artist = "Ärzte", .title = "Old", .date = "1999", .id3v1_only = true}));
  ReadResult read = ReadTags(Path("old.MP3"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.tags.artist, "Ärzte");  // ID3v1 holds Latin-1
  EXPECT_EQ(read.tags.date, "1999");

  // The .ogg extension also serves Vorbis, so the format has to come from the stream itself.
  ASSERT_TRUE(test::WriteSample(Path("opus.ogg"), Format::kOpus, {.title = "In Ogg"}));
  read = ReadTags(Path("opus.ogg"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.tags.format, Format::kOpus);
  EXPECT_EQ(read.tags.title, "In Ogg");
}

// Tags as other taggers write them, byte by byte: an ID3v2.4 tag before a stream.
TEST_F(TagsTest, SeveralArtistsStayApartAndAByteOrderMarkIsDropped) {
  // Builds an ID3v2.4 text frame: id, size, two zero flag bytes, data. The size carries seven bits
  // per byte, high bits first, and counts the encoding byte: 200 bytes would be written as 0, 0,
  // 1, 72.
  auto frame = [](const std::string& id, const std::string& utf8) {
    const std::string data = "\x03" + utf8;  // UTF-8 text
    const size_t n = data.size();
    return id + std::string{char(n >> 21 & 0x7F),
                            char(n >> 14 & 0x7F),
                            char(n >> 7 & 0x7F),
                            char(n & 0x7F),
                            '\0',
                            '\0'} +
           data;
  };
  struct Case {
    const char* name;
    std::string artist, title;  // as tagged
    const char* want_artist;
    const char* want_title;
  };
  // The explicit length 17 keeps the NUL that separates the two artists (6 + 1 + 10 bytes, "ö"
  // taking two); without it the string would end after "Björk".
  const Case cases[] = {
      {"duet.mp3", std::string("Björk\0Thom Yorke", 17), "I've Seen It All", "Björk; Thom Yorke",
       "I've Seen It All"},
      {"bom.mp3", "\xEF\xBB\xBFZoé", "\xEF\xBB\xBFTitre", "Zoé", "Titre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string frames = frame("TPE1", c.artist) + frame("TIT2", c.title);
    const size_t n = frames.size();
    // The tag size leaves out this ten-byte header. For the duet the frames take 28 + 27 bytes, so
    // the last size byte is 55.
    const std::string header =
        std::string("ID3\x04\0\0", 6) + std::string{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F),
                                                    char(n >> 7 & 0x7F), char(n & 0x7F)};
    ASSERT_TRUE(test::WriteSilence(Path("stream.mp3"), Format::kMp3));
    std::ifstream in(Path("stream.mp3"), std::ios::binary);
    const std::string stream((std::istreambuf_iterator<char>(in)), {});
    WriteText(c.name, header + frames + stream);
    const ReadResult read = ReadTags(Path(c.name));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.tags.artist, c.want_artist);
    EXPECT_EQ(read.tags.title, c.want_title);
  }
}

TEST_F(TagsTest, FilesThatAreNotAudioOrAreDamagedAreRefusedWithAReason) {
  WriteText("notes.txt", "a list of songs\n");
  WriteText("notes.mp3", std::string(3000, 'x'));
  WriteText("empty.flac", "");
  WriteText("short.ogg", "OggS");
  ASSERT_TRUE(test::WriteSample(Path("cut.m4a"), Format::kMp4, {.title = "Cut"}));
  fs::resize_file(Path("cut.m4a"), 20);
  // An ID3v2 tag that claims far more bytes than the file holds.
  std::string id3 = "ID3\x04";
  // The length is given because of the leading NULs. Four 7F bytes claim 268,435,455 bytes, while
  // the whole file has 54.
  id3 += std::string("\0\0\x7F\x7F\x7F\x7F", 6);
  WriteText("liar.mp3", id3 + "TIT2" + std::string(40, '\x01'));
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
  // check the file type first could hang here.
  ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
  ASSERT_TRUE(test::WriteSample(Path("locked.wma"), Format::kWma, {.title = "Locked"}));
  chmod(Path("locked.wma").c_str(), 0);

  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {{"notes.txt", "not an audio file"},
                        {"notes.mp3", "not a valid MP3 file"},
                        {"empty.flac", "not a valid FLAC file"},
                        {"short.ogg", "not a valid Ogg Vorbis or Opus file"},
                        {"cut.m4a", "not a valid MP4 file"},
                        {"liar.mp3", "not a valid MP3 file"},
                        {"pipe.wav", "not a regular file"},
                        {"missing.aiff", "cannot be opened: No such file or directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult read = ReadTags(Path(c.name));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.reason);
  }
  // Root can open the file despite its mode of 0, so the refusal is only expected for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(ReadTags(Path("locked.wma")).error, "cannot be opened: Permission denied");
  }
}

}  // namespace
}  // namespace cantaro::audio
