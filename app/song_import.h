// Importing songs from music folders: every audio file under the folders becomes one song,
// filled from its tags (audio/tags.h).
//
// A song from a file:
//   artist   the track artist, else the album artist
//   title    the title, else the file's name without its extension
//   album    the album
//   media    "Other", the form's own choice for it, so that editing the song keeps it
//   release  the date tag when it holds a whole date (1999-05-01, also 1999/05/01 and
//            1999-05-01T10:00); a year alone, a year and month, or a date the song file
//            cannot hold (before 1801, after 2099) leaves the release date empty and is
//            kept in the notes as "Date: ...", rather than inventing a day
//   notes    "File: PATH", "Format: FLAC, 3:25" (without a time when the stream gives
//            none), the "Date: ..." line when there is one, and "Comment: ..." when the
//            file has a comment; lines end with "\n", as the form's notes do
// The tags' UTF-8 texts (and the path) become program text under the rule the CSV import
// follows: a character the song file's set lacks, or malformed UTF-8, refuses the file,
// which is listed as skipped with the field and the character, unless the import was
// asked to replace such characters by "?" (a song stored so by an earlier import is
// present, not refused). Control characters become blanks. A text
// longer than its
// field is clipped at the last blank that leaves at least half the field, else at the
// field's width, and the song is counted as clipped; so is a song whose notes had to be
// shortened (the comment first, then the other lines).
//
// Songs already in the catalogue are skipped and counted as present: one whose notes
// name the same file (their "File:" line, when the path could be stored as it is), or one with the
// same artist, title and album (letters compared without regard to case, as the keys compare them).
// Within one import, a second file with the same artist, title and album is present too. Texts are
// compared as the song file gives them back (in an OEM file after the round trip through
// the OEM set), so a re-import finds what the first one stored.
//
// Writes go in transactions of kImportBatch songs: an interruption leaves whole
// transactions only, and Finish commits the last, partial one.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "access/declarations.h"
#include "app/song_file.h"
#include "audio/tags.h"
#include "platform/utf8_text.h"

namespace cantaro::app {

inline constexpr int kImportBatch = 100;
inline constexpr char kImportMedia[] = "Other";

// A file or folder that was not imported and why (path in UTF-8, as found).
struct SkippedFile {
  std::string path;
  std::string reason;
};

// What the folders hold: every regular file, in name order within each folder, folders
// after the files beside them. Symbolic links are followed, except to a folder already
// walked (which cuts every loop); names beginning with "." are hidden and left out;
// folders that cannot be read and entries that are neither files nor folders are listed
// as skipped. Paths are absolute (UTF-8, as the file system names them).
struct FolderScan {
  std::vector<std::string> files;
  std::vector<SkippedFile> skipped;
};
FolderScan ScanFolders(const std::vector<std::string>& folders);

// A song made from a file's tags: record and notes in program text.
struct ImportedSong {
  std::string path;  // the file's (UTF-8)
  SongRecord record{};
  std::string notes;
  bool clipped = false;
  // Why the song cannot be stored as tagged ("the album, character 5: U+2026 ... is not in
  // the file's OEM character set"), or "".
  std::string refused;
  bool path_exact = true;  // the notes hold the path as it is (no "?" for a character)
};
// How texts outside the file's set are taken: refused, or (`replace`) stored as "?".
struct TextRule {
  platform::TextSet set = platform::TextSet::kAnsi;
  bool replace = true;
};
ImportedSong SongFromTags(const std::string& path, const audio::Tags& tags,
                          const TextRule& rule = {});

// Clips `text` (program text) to `size` characters at a word boundary (see above);
// true when it was longer.
bool ClipToField(std::string& text, size_t size);

// The release date a date tag gives: a day number, or 0 when it is not a whole date the
// song file can hold.
int32_t ReleaseDateOf(const std::string& date_text);

struct ImportSummary {
  long added = 0;
  long present = 0;
  long unreadable = 0;
  long refused = 0;  // skipped for characters the file cannot hold as given
  long clipped = 0;
  // "3 added, 1 skipped as present, 2 skipped as unreadable, 0 clipped", with
  // "1 skipped for their characters, " before the clipped count when there are any.
  std::string Line(bool dry_run = false) const;
};

// Time spent, for the benchmarks: reading tags and writing songs.
struct ImportTimes {
  std::chrono::nanoseconds reading{0};
  std::chrono::nanoseconds writing{0};
};

// Imports into a song file open for reading and writing: `file` is the song file's
// declaration (app's SongFile(), resolved to the calling thread's instance) or a copy of
// it naming another file. With `dry_run` nothing is written; the counts say what an
// import would do. With `replace` a character the file's set lacks is stored as "?";
// without it the file is skipped and listed (ImportedSong::refused).
class SongImporter {
 public:
  SongImporter(access::FileDecl* file, bool dry_run, bool replace = false);
  ~SongImporter();
  SongImporter(const SongImporter&) = delete;
  SongImporter& operator=(const SongImporter&) = delete;

  // Reads the songs the file holds, for the duplicate checks. False with `error` when a
  // read fails.
  bool LoadPresent(std::string* error);

  // Imports one file. False only when writing failed (`error` set; the open transaction
  // has been rolled back and its songs are no longer counted): the import must stop.
  // A file that cannot be read is counted and listed, and true is returned.
  bool ImportFile(const std::string& path, std::string* error);

  // Adds a song as ImportFile does after reading the tags (counted as added, present
  // or failed the same way).
  bool AddSong(const ImportedSong& song, std::string* error);

  // Commits the open transaction. False with `error` when the commit fails (its songs
  // are then not counted).
  bool Finish(std::string* error);

  // Counts a file or folder skipped before it reached the importer (a folder scan's).
  void NoteSkipped(const SkippedFile& skipped);

  const ImportSummary& summary() const { return summary_; }
  const std::vector<SkippedFile>& skipped() const { return skipped_; }
  const ImportTimes& times() const { return times_; }

 private:
  std::string Stored(std::string_view text) const;
  std::string SongKeyOf(const SongRecord& record) const;
  bool Write(const ImportedSong& song, std::string* error);
  void Abandon();

  access::FileDecl* file_;
  bool dry_run_;
  bool oem_;
  TextRule rule_;
  std::set<std::string> paths_;
  std::set<std::string> songs_;
  ImportSummary summary_;
  std::vector<SkippedFile> skipped_;
  ImportTimes times_;
  long in_transaction_ = 0;
  long clipped_in_transaction_ = 0;
};

}  // namespace cantaro::app
