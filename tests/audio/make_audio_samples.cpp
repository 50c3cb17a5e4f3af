// make_audio_samples DIR: the music folder the end-to-end tests import, written into DIR
// (which must exist). Every format, accented names, a file without tags, a title longer
// than its field, a year without a day, a second copy of a song, a damaged file, files
// that are not audio, and a link back to the top that would loop a careless walk.
//
// make_audio_samples --many DIR N: N tagged files of every format in turn, in folders of
// 100 (for the benchmarks).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/audio/audio_samples.h"

namespace {

namespace fs = std::filesystem;
using cantaro::audio::Format;
using cantaro::test::SampleTags;
using cantaro::test::WriteSample;

bool Write(const fs::path& path, Format format, const SampleTags& tags) {
  fs::create_directories(path.parent_path());
  if (WriteSample(path.string(), format, tags)) return true;
  std::fprintf(stderr, "make_audio_samples: cannot write %s\n", path.c_str());
  return false;
}

int Fixture(const fs::path& dir) {
  bool ok = true;
  ok &= Write(dir / "Sigur Rós/Takk/01 Glósóli.flac", Format::kFlac,
              {.artist = "Sigur Rós",
               .title = "Glósóli",
               .album = "Takk…",
               .date = "2005-09-12",
               .comment = "Recorded in Álafoss"});
  ok &= Write(dir / "Björk/Homogenic/Jóga.mp3", Format::kMp3,
              {.artist = "Björk", .title = "Jóga", .album = "Homogenic", .date = "1997-09-22"});
  ok &= Write(
      dir / "Die Ärzte/Geräusch/Unrockbar.ogg", Format::kOggVorbis,
      {.album_artist = "Die Ärzte", .title = "Unrockbar", .album = "Geräusch", .date = "2003"});
  ok &=
      Write(dir / "Hjaltalín/Hjartað.opus", Format::kOpus,
            {.artist = "Hjaltalín", .title = "Hjartað", .album = "Enter 4", .date = "2012-11-01"});
  ok &= Write(dir / "Motörhead/Ace of Spades.m4a", Format::kMp4,
              {.artist = "Motörhead",
               .title = "Ace of Spades",
               .album = "Ace of Spades",
               .date = "1980-11-08T00:00:00Z"});
  ok &= Write(dir / "untagged/Noise Études.wav", Format::kWav, {});
  ok &= Write(dir / "Ärzte/Lang.aiff", Format::kAiff,
              {.artist = "Die Ärzte",
               .title = "Eine sehr lange Überschrift für einen Titel",
               .album = "Jazz ist anders"});
  ok &= Write(
      dir / "Café Tacvba/Eres.wma", Format::kWma,
      {.artist = "Café Tacvba", .title = "Eres", .album = "Cuatro Caminos", .date = "2003-07-01"});
  ok &= Write(
      dir / "old/Alt.mp3", Format::kMp3,
      {.artist = "Trio", .title = "Da Da Da", .album = "Trio", .date = "1982", .id3v1_only = true});
  // The same song again, under another name: present, not added twice.
  ok &= Write(dir / "old/copy/Da Da Da (copy).flac", Format::kFlac,
              {.artist = "TRIO", .title = "da da da", .album = "Trio"});
  fs::create_directories(dir / "bad");
  std::ofstream(dir / "bad/notes.txt") << "songs to buy\n";
  std::ofstream(dir / "bad/fake.mp3") << std::string(2000, 'x');
  ok &= Write(dir / "bad/damaged.flac", Format::kFlac, {.title = "Damaged"});
  fs::resize_file(dir / "bad/damaged.flac", 30);
  std::error_code ec;
  fs::create_directory_symlink("..", dir / "old/loop", ec);
  return ok && !ec ? 0 : 1;
}

int Many(const fs::path& dir, long count) {
  constexpr Format kFormats[] = {Format::kMp3, Format::kFlac, Format::kOggVorbis, Format::kOpus,
                                 Format::kMp4, Format::kWav,  Format::kAiff,      Format::kWma};
  for (long i = 0; i < count; ++i) {
    const Format format = kFormats[i % 8];
    const std::string n = std::to_string(i);
    const fs::path path = dir / ("folder " + std::to_string(i / 100)) /
                          ("Song " + n + cantaro::test::SampleExtension(format));
    if (!Write(path, format,
               {.artist = "Björk " + std::to_string(i % 97),
                .title = "Song " + n,
                .album = "Album " + std::to_string(i / 10),
                .date = "1997-09-22",
                .comment = "Test file " + n}))
      return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return Fixture(argv[1]);
  if (argc == 4 && std::string(argv[1]) == "--many") return Many(argv[2], std::atol(argv[3]));
  std::fprintf(stderr, "usage: make_audio_samples DIR | --many DIR N\n");
  return 2;
}
