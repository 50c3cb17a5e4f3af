/*
 * Sets up and takes down the state around a procedure, using per-thread request, response and
 * song-file user count. The constructor opens a binding scope and, for a song-file user, binds the
 * record's fields in it. The destructor releases the file, closes the window, hands the response
 * back through the thread and drops the scope last.
 */
#include "app/procedure.h"

#include "access/call.h"
#include "app/ensure_file_open.h"
#include "app/song_file.h"
#include "app/thread_data.h"
#include "values/bind.h"
#include "values/varref.h"
#include "vdb/driver/driver.h"

namespace cantaro::app {
namespace {

void BindField(std::string_view name, void* address, uint8_t type, uint32_t size) {
  values::Bind(name, *values::MakeReference(address, type, size));
}

}  // namespace

void BindSongFile() {
  // The bindings refer to this record's own memory, so expressions see its current contents
  // without binding again.
  SongRecord* song = SongRecordOf(SongFile());
  BindField("SNG:ARTIST", song->artist, values::value_type::kString, sizeof song->artist);
  BindField("SNG:TITLE", song->title, values::value_type::kString, sizeof song->title);
  BindField("SNG:ALBUM", song->album, values::value_type::kString, sizeof song->album);
  BindField("SNG:MEDIA", song->media, values::value_type::kString, sizeof song->media);
  BindField("SNG:FILENUMBER", song->file_number, values::value_type::kString,
            sizeof song->file_number);
  BindField("SNG:RELEASEDATE", &song->release_date, values::value_type::kLong, 4);
  // The memo is bound only when the file has a buffer for it.
  if (char* notes = SongNotesOf(SongFile()))
    BindField("SNG:Notes", notes, values::value_type::kString, kSongNotesSize);
}

Procedure::Procedure(SongFileUse use) {
  values::PushScope();
  // Must be read before the thread's request is zeroed below, or the caller's request would be
  // lost.
  request_ = ThreadRequest();
  response_ = kResponseCancelled;
  refresh_pending_ = false;
  ThreadRequest() = 0;
  ThreadResponse() = 0;
  // Every procedure counts as having opened files; only the song file's users open one.
  files_opened_ = true;
  if (use == SongFileUse::kUses) {
    if (SongFileUsers() == 0) EnsureFileOpen(SongFile());
    // Done for every user, not just the one that opens the file, because the names belong to the
    // scope pushed above.
    BindSongFile();
    ++SongFileUsers();
    uses_song_file_ = true;
  }
}

Procedure::~Procedure() {
  if (files_opened_ && uses_song_file_) {
    // Nested procedures on one thread share the open file; it closes when the count returns to 0.
    if (--SongFileUsers() == 0) access::CallFile(vdb::kOpCloseFile, SongFile());
  }
  if (close_window_) close_window_();
  ThreadResponse() = response_ != 0 ? response_ : kResponseCancelled;
  values::PopScope();
}

// Without this call close_window_ stays empty and the destructor closes no window.
void Procedure::WindowOpened(std::function<void()> close) { close_window_ = std::move(close); }

}  // namespace cantaro::app
