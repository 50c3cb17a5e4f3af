// The tags of one audio file, read through TagLib.
//
// Design. TagLib reads a dozen file formats; the catalogue needs six texts, the format
// and the playing time of a file, so this small interface hands out exactly that, as a
// plain struct of UTF-8 texts, and keeps TagLib's types and headers inside tags.cpp.
// Reading a file format is neither a platform concern (it does not depend on the
// desktop, and platform/ stays free of third-party file formats) nor part of the record
// engine, so the interface has a folder and library of its own, audio/ (cantaro_audio).
// It depends on nothing of ours: anything at the record access layer or above may use
// it, and the texts are converted to the song file's character set by the importer that
// fills songs, exactly where the CSV import converts its UTF-8 text.
//
// The format is chosen by the file name's extension (as users name their files), and
// the content must then be a valid stream of that format: a text file renamed .mp3 is
// refused, not read as an MP3 with empty tags. An ".ogg" or ".oga" file may hold Vorbis
// or Opus. Files are read, never written. Not thread-safe: TagLib's diagnostics go
// through one process-wide listener, so one thread at a time reads tags (the program's
// importers run under the run lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cantaro::audio {

enum class Format : uint8_t { kMp3, kFlac, kOggVorbis, kOpus, kMp4, kWav, kAiff, kWma };

// "MP3", "FLAC", "Ogg Vorbis", "Opus", "MP4", "WAV", "AIFF", "WMA".
const char* FormatName(Format format);

// The format a file name's extension announces (case ignored): .mp3; .flac; .ogg, .oga
// (Vorbis, else Opus); .opus; .m4a, .m4b, .mp4; .wav; .aif, .aiff, .aifc; .wma, .asf.
// nullopt for any other name.
std::optional<Format> FormatOfName(std::string_view path);

struct Tags {
  // Texts in UTF-8, as the tags hold them (several values joined by "; ", a leading
  // byte-order mark dropped); empty when the tag is missing.
  std::string artist;  // the track artist
  std::string album_artist;
  std::string title;
  std::string album;
  std::string date;  // the date text as tagged: "1999", "1999-05-01", ...
  std::string comment;
  Format format = Format::kMp3;
  int64_t duration_ms = 0;  // 0 when the stream does not say
};

struct ReadResult {
  bool ok = false;
  std::string error;  // why the file was refused, when not ok (English, UTF-8)
  Tags tags;
};

// Reads the tags of the file at `path` (a UTF-8 path). Refuses, with a reason, a file it
// cannot open or read, one whose name announces no supported format, and one whose
// content is not a valid stream of the announced format. Never throws.
ReadResult ReadTags(const std::string& path);

}  // namespace cantaro::audio
