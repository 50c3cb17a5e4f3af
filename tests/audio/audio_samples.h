// Small audio files for tests and benchmarks: a second of silence in a minimal valid
// stream of each format, written byte by byte, then tagged through TagLib (as a music
// player or tag editor would tag it).
#pragma once

#include <string>

#include "audio/tags.h"

namespace cantaro::test {

// Texts in UTF-8; an empty text is not written. `id3v1_only` (MP3 only) writes an ID3v1
// tag alone, which holds a year but no full date and no album artist.
struct SampleTags {
  std::string artist = {};
  std::string album_artist = {};
  std::string title = {};
  std::string album = {};
  std::string date = {};
  std::string comment = {};
  bool id3v1_only = false;
};

// The stream without tags. False when the file cannot be written.
bool WriteSilence(const std::string& path, audio::Format format);

// The stream, then the tags. False when writing or tagging fails.
bool WriteSample(const std::string& path, audio::Format format, const SampleTags& tags);

// The usual extension of a format, with its dot (".mp3", ".ogg", ".opus", ".m4a", ...).
const char* SampleExtension(audio::Format format);

}  // namespace cantaro::test
