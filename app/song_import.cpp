/*
 * Turns music files into song records: ScanFolders collects paths, SongFromTags builds a record
 * and its notes from a file's tags, and SongImporter adds the songs that the file does not hold
 * yet. LoadPresent belongs before the first ImportFile or AddSong, because it fills the two sets
 * by which present songs are recognised. Songs are written in transactions of kImportBatch, and a
 * last Finish is needed, since the destructor rolls back what is uncommitted. An unreadable or
 * refused song is counted and listed without stopping the import; a false return means that a file
 * operation failed.
 */
#include "app/song_import.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "access/call.h"
#include "access/transaction.h"
#include "platform/charset.h"
#include "platform/utf8_text.h"
#include "values/date.h"
#include "values/error.h"
#include "vdb/driver/driver.h"

namespace cantaro::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kErrNoRecord = 33;  // the end of the file's records
constexpr int kTransactionTimeout = 2;
// SongFromTags writes this prefix and NotedPath looks for it, so changing it would stop songs
// already stored from being recognised by their path.
constexpr char kFileLine[] = "File: ";

std::string Trim(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Converts the UTF-8 texts of one song under its file's rule, keeping the first refusal.
class TextConverter {
 public:
  explicit TextConverter(const TextRule& rule) : rule_(rule) {}

  // A tag's text as program text on one line.
  std::string Field(const std::string& utf8, const char* field) {
    // Line breaks and other control characters become blanks, which keeps a path on its single
    // "File: " line and keeps '\x01' free as the separator in SongKeyOf.
    std::string text = Convert(utf8, field);
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return Trim(std::move(text));
  }

  // A tag's text as program text that keeps its line breaks ("\n").
  std::string Notes(const std::string& utf8, const char* field) {
    std::string text;
    for (char c : Convert(utf8, field)) {
      // Dropping "\r" turns a "\r\n" line end into the plain "\n" that the notes use.
      if (c == '\r') continue;
      text += (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F ? ' ' : c;
    }
    const size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \n") - first + 1);
  }

  const std::string& refused() const { return refused_; }

 private:
  std::string Convert(std::string utf8, const char* field) {
    // A NUL in a tag is padding some taggers leave, a control character like the others.
    std::replace(utf8.begin(), utf8.end(), '\0', ' ');
    std::string text, why;
    // The first attempt follows the file's rule. When it fails, the reason is kept and the text is
    // converted again with replacement, so the caller still gets a text to compare with stored
    // songs.
    if (!platform::TextFromUtf8(utf8, rule_.set, rule_.replace, &text, &why)) {
      if (refused_.empty()) refused_ = std::string("the ") + field + ", " + why;
      // The song as a --replace import stores it, so that one stored so before is found.
      platform::TextFromUtf8(utf8, rule_.set, true, &text, &why);
    }
    return text;
  }

  TextRule rule_;
  // Stays empty as long as every text could be converted; later refusals do not overwrite the
  // first.
  std::string refused_;
};

// Fields are padded with blanks and carry no ending NUL; text beyond the field's size is cut off.
void PutField(char* field, size_t size, const std::string& text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string FieldOf(const char* field, size_t size) {
  std::string text(field, size);
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Duration(int64_t ms) {
  // Rounds to the nearest second before choosing the form: 215400 ms gives "3:35", and 3599600 ms
  // rounds up to 3600 seconds and gives "1:00:00".
  const int64_t seconds = (ms + 500) / 1000;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

std::string FileNameStem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes, so "a.b.mp3" gives "a.b"; a name whose only dot comes first,
  // such as ".mp3", is kept whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return text;
}

// The path a song's notes name ("File: " line), or "".
std::string NotedPath(const std::string& notes) {
  // Goes line by line, because the prefix counts only at the start of a line; the first such line
  // wins.
  size_t at = 0;
  while (at < notes.size()) {
    size_t end = notes.find('\n', at);
    if (end == std::string::npos) end = notes.size();
    if (notes.compare(at, std::strlen(kFileLine), kFileLine) == 0)
      return notes.substr(at + std::strlen(kFileLine), end - at - std::strlen(kFileLine));
    at = end + 1;
  }
  return std::string();
}

std::string ErrorText(const char* what) {
  std::string text = values::GetErrorText();
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return std::string(what) + " failed: error " + std::to_string(values::GetErrorCode()) + ", " +
         text;
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  // Works on the spelling alone: "." and ".." are resolved but symbolic links are not. The loop
  // below makes "/music/" into "/music" and leaves "/" as it is.
  std::string out = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) out = path;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string Reason(const char* what, int error) { return std::string(what) + std::strerror(error); }

}  // namespace

// ---- Folders ------------------------------------------------------------------------------

FolderScan ScanFolders(const std::vector<std::string>& folders) {
  FolderScan scan;
  // Folders are known by device and inode rather than by path. Since stat follows symbolic links,
  // a link back to a parent folder would otherwise be walked without end.
  std::set<std::pair<dev_t, ino_t>> walked;
  for (const std::string& folder : folders) {
    const std::string top = Absolute(folder);
    struct stat st {};
    if (::stat(top.c_str(), &st) != 0) {
      scan.skipped.push_back({top, Reason("cannot be read: ", errno)});
      continue;
    }
    if (S_ISREG(st.st_mode)) {  // a file named on its own
      scan.files.push_back(top);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      scan.skipped.push_back({top, "not a regular file"});
      continue;
    }
    // Depth first without recursion, so that deep trees cannot exhaust a thread's stack.
    std::vector<std::string> pending{top};
    walked.insert({st.st_dev, st.st_ino});
    while (!pending.empty()) {
      const std::string dir = std::move(pending.back());
      pending.pop_back();
      DIR* stream = ::opendir(dir.c_str());
      if (stream == nullptr) {
        scan.skipped.push_back({dir, Reason("the folder cannot be read: ", errno)});
        continue;
      }
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(stream))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
      ::closedir(stream);
      // readdir gives names in no particular order; sorting makes the result the same on each run
      // over the same tree.
      std::sort(names.begin(), names.end());
      std::vector<std::string> subfolders;
      for (const std::string& name : names) {
        const std::string path = dir == "/" ? "/" + name : dir + "/" + name;
        if (::stat(path.c_str(), &st) != 0) {
          scan.skipped.push_back({path, Reason("cannot be read: ", errno)});
        } else if (S_ISDIR(st.st_mode)) {
          if (walked.insert({st.st_dev, st.st_ino}).second) subfolders.push_back(path);
        } else if (S_ISREG(st.st_mode)) {
          scan.files.push_back(path);
        } else {
          scan.skipped.push_back({path, "not a regular file"});
        }
      }
      // Added in reverse because the next folder is taken from the back: subfolders a, b, c are
      // pushed as c, b, a, so a is walked first.
      pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
  }
  return scan;
}

// ---- Songs from tags ---------------------------------------------------------------------

bool ClipToField(std::string& text, size_t size) {
  if (text.size() <= size) return false;
  // The search includes position size itself, so a word ending exactly at the limit is kept whole.
  // With size 30, a last blank at 20 leaves 20 characters, while one at 10 is below half and the
  // text is cut hard at 30.
  const size_t blank = text.rfind(' ', size);
  text.resize(blank != std::string::npos && blank >= size / 2 ? blank : size);
  text.erase(text.find_last_not_of(' ') + 1);
  return true;
}

int32_t ReleaseDateOf(const std::string& date_text) {
  const std::string text = Trim(date_text);
  auto digits = [&](size_t at, size_t n) {
    if (at + n > text.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  // Each part must have its full number of digits, so "2004" and "2004-5-17" both give 0. The
  // check of the day also proves that text[4] and text[7] exist.
  const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  if (year < 0 || month < 0 || day < 0) return 0;
  const char separator = text[4];
  if ((separator != '-' && separator != '/') || text[7] != separator) return 0;
  // A time may follow the date, as in "2004-05-17T10:00", but "2004-05-171" is turned down.
  if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return 0;
  if (year < 1801 || year > 2099) return 0;
  const int32_t number = values::DateToDay(year, month, day);
  return number > 0 ? number : 0;
}

ImportedSong SongFromTags(const std::string& path, const audio::Tags& tags, const TextRule& rule) {
  ImportedSong song;
  song.path = path;
  TextConverter convert(rule);
  std::string artist = convert.Field(tags.artist, "artist");
  // A tag holding only blanks is empty after Field and takes the fallback too.
  if (artist.empty()) artist = convert.Field(tags.album_artist, "album artist");
  std::string title = convert.Field(tags.title, "title");
  if (title.empty()) title = convert.Field(FileNameStem(path), "file name (the title)");
  std::string album = convert.Field(tags.album, "album");
  SongRecord& r = song.record;
  // Unlike ||, the |= evaluates its right side each time, so all three texts are clipped even when
  // the first already was.
  song.clipped |= ClipToField(artist, sizeof r.artist);
  song.clipped |= ClipToField(title, sizeof r.title);
  song.clipped |= ClipToField(album, sizeof r.album);
  PutField(r.artist, sizeof r.artist, artist);
  PutField(r.title, sizeof r.title, title);
  PutField(r.album, sizeof r.album, album);
  PutField(r.media, sizeof r.media, kImportMedia);
  PutField(r.file_number, sizeof r.file_number, "");
  r.release_date = ReleaseDateOf(tags.date);

  std::string notes = kFileLine + convert.Field(path, "file's path");
  std::string exact, why;
  // Converted strictly even when the rule allows replacement; only the success matters here, and
  // AddSong uses it to decide whether the path can identify the song.
  song.path_exact = platform::TextFromUtf8(path, rule.set, false, &exact, &why);
  notes += std::string("\nFormat: ") + audio::FormatName(tags.format);
  if (tags.duration_ms > 0) notes += ", " + Duration(tags.duration_ms);
  // The date's text is stored only when it gives no release date.
  const std::string date = r.release_date == 0 ? convert.Field(tags.date, "date") : "";
  if (!date.empty()) notes += "\nDate: " + date;
  // Path, format and date come before the comment, so the comment is the first to give way. When
  // they alone exceed the memo, it is left out altogether.
  if (ClipToField(notes, kSongNotesSize)) {
    song.clipped = true;
  } else if (std::string comment = convert.Notes(tags.comment, "comment"); !comment.empty()) {
    comment = "\nComment: " + comment;
    // With 1900 bytes of notes the comment and its label get 100 bytes; with 1990 only 10 are
    // left, and a comment that does not fit is dropped.
    const size_t room = kSongNotesSize - notes.size();
    if (comment.size() > room) {
      song.clipped = true;
      if (room < 16) comment.clear();  // not even a word of it would fit
      else ClipToField(comment, room);
    }
    notes += comment;
  }
  song.notes = std::move(notes);
  // Read after the last conversion, so that a refusal in the comment counts as well.
  song.refused = convert.refused();
  return song;
}

std::string ImportSummary::Line(bool dry_run) const {
  // The clipped songs are among those added, not a further group; the part on refused characters
  // appears only when there are some.
  return std::to_string(added) + (dry_run ? " would be added, " : " added, ") +
         std::to_string(present) + " skipped as present, " + std::to_string(unreadable) +
         " skipped as unreadable, " +
         (refused > 0 ? std::to_string(refused) + " skipped for their characters, " : "") +
         std::to_string(clipped) + " clipped";
}

// ---- The importer ---------------------------------------------------------------------

SongImporter::SongImporter(access::FileDecl* file, bool dry_run, bool replace)
    : file_(file),
      dry_run_(dry_run),
      oem_((file->attributes & vdb::kFileOem) != 0),
      rule_{oem_ ? platform::TextSet::kOem : platform::TextSet::kAnsi, replace} {}

SongImporter::~SongImporter() {
  // Reached when the importer goes away with a batch still open, for instance after an early
  // return by the caller.
  if (in_transaction_ > 0) Abandon();
}

std::string SongImporter::Stored(std::string_view text) const {
  // Takes the text to the OEM set and back, so that a character changed by that trip compares as
  // it would when read from the file.
  return oem_ ? platform::OemToAnsi(platform::AnsiToOem(text)) : std::string(text);
}

std::string SongImporter::SongKeyOf(const SongRecord& r) const {
  // The separator keeps "AB" + "C" apart from "A" + "BC"; upper case makes the comparison ignore
  // case.
  return Upper(Stored(FieldOf(r.artist, sizeof r.artist))) + '\x01' +
         Upper(Stored(FieldOf(r.title, sizeof r.title))) + '\x01' +
         Upper(Stored(FieldOf(r.album, sizeof r.album)));
}

bool SongImporter::LoadPresent(std::string* error) {
  access::CallFile(vdb::kOpSetFileStart, file_);
  if (values::GetErrorCode() != 0) {
    *error = ErrorText("reading the songs");
    return false;
  }
  for (;;) {
    access::CallFile(vdb::kOpReadNext, file_);
    const int code = values::GetErrorCode();
    if (code == kErrNoRecord) break;
    if (code != 0) {
      *error = ErrorText("reading the songs");
      return false;
    }
    songs_.insert(SongKeyOf(*SongRecordOf(file_)));
    // Without a memo buffer the song is known by its artist, title and album only.
    if (const char* notes = SongNotesOf(file_)) {
      std::string path = NotedPath(FieldOf(notes, kSongNotesSize));
      if (!path.empty()) paths_.insert(std::move(path));
    }
  }
  // The loop ends on the no-record error, which would otherwise remain as the current error after
  // a successful load.
  values::ClearError();
  return true;
}

void SongImporter::NoteSkipped(const SkippedFile& skipped) {
  ++summary_.unreadable;
  skipped_.push_back(skipped);
}

bool SongImporter::ImportFile(const std::string& path, std::string* error) {
  const auto start = Clock::now();
  const audio::ReadResult read = audio::ReadTags(path);
  times_.reading += Clock::now() - start;
  if (!read.ok) {
    NoteSkipped({path, read.error});
    // A file that cannot be read is no failure of the import, so the caller goes on with the next
    // one.
    return true;
  }
  return AddSong(SongFromTags(path, read.tags, rule_), error);
}

bool SongImporter::AddSong(const ImportedSong& song, std::string* error) {
  // A path stored with "?" for characters the file lacks may be another file's too: such a
  // song is found present by its artist, title and album only.
  std::string noted = song.path_exact ? Stored(NotedPath(song.notes)) : std::string();
  std::string key = SongKeyOf(song.record);
  // Tested before the refusal, so a song stored earlier with replaced characters counts as present
  // rather than refused.
  if ((!noted.empty() && paths_.count(noted)) || songs_.count(key)) {
    ++summary_.present;
    return true;
  }
  if (!song.refused.empty()) {
    ++summary_.refused;
    skipped_.push_back({song.path, song.refused});
    return true;
  }
  // A dry run skips the writing but still fills the sets and counts, so a song met twice is
  // counted as added once and then as present.
  if (!dry_run_ && !Write(song, error)) return false;
  paths_.insert(std::move(noted));
  songs_.insert(std::move(key));
  ++summary_.added;
  if (song.clipped) ++summary_.clipped;
  if (!dry_run_) {
    ++in_transaction_;
    if (song.clipped) ++clipped_in_transaction_;
    if (in_transaction_ == kImportBatch) return Finish(error);
  }
  return true;
}

bool SongImporter::Write(const ImportedSong& song, std::string* error) {
  const auto start = Clock::now();
  bool ok = true;
  // The transaction opens with the first song of a batch, so none is open while files are merely
  // skipped.
  if (in_transaction_ == 0) {
    access::Logout(kTransactionTimeout, {file_});
    if (values::GetErrorCode() != 0) {
      *error = ErrorText("starting a transaction");
      ok = false;
    }
  }
  if (ok) {
    *SongRecordOf(file_) = song.record;
    if (char* notes = SongNotesOf(file_)) {
      // The buffer may still hold the notes of the record handled before; blanks clear what a
      // shorter text would leave behind.
      std::memset(notes, ' ', kSongNotesSize);
      std::memcpy(notes, song.notes.data(), std::min<size_t>(song.notes.size(), kSongNotesSize));
    }
    access::CallFile(vdb::kOpAddRecord, file_);
    if (values::GetErrorCode() != 0) {
      *error = ErrorText("adding a song");
      // Undoes the whole batch, not just this song. This one is not yet in the counts, because
      // AddSong counts it only after Write succeeds.
      Abandon();
      ok = false;
    }
  }
  times_.writing += Clock::now() - start;
  return ok;
}

void SongImporter::Abandon() {
  if (access::TransactionActive()) access::Rollback();
  // The totals already include the batch's songs, so they are taken out before the batch counters
  // go back to 0: 120 added with 20 uncommitted becomes 100.
  summary_.added -= in_transaction_;
  summary_.clipped -= clipped_in_transaction_;
  in_transaction_ = 0;
  clipped_in_transaction_ = 0;
}

bool SongImporter::Finish(std::string* error) {
  // Nothing is open after a dry run or when the last song just filled a batch, so a closing call
  // does no harm.
  if (in_transaction_ == 0) return true;
  const auto start = Clock::now();
  access::Commit();
  const bool ok = values::GetErrorCode() == 0;
  if (!ok) {
    *error = ErrorText("committing the songs");
    Abandon();
  }
  in_transaction_ = 0;
  clipped_in_transaction_ = 0;
  times_.writing += Clock::now() - start;
  return ok;
}

}  // namespace cantaro::app
