// The frame every catalogue procedure runs in: what happens on entry (after the window
// object is declared) and on the way out, always through one exit path.
//
// On entry (the constructor): a new binding scope; the thread's request is taken over as
// the procedure's own, the response set to cancelled, the refresh flag cleared, the
// thread's request and response set to 0; a procedure that uses the song file opens it
// when it is this thread's first user (EnsureFileOpen), binds its fields and memo for
// expressions and counts itself as a user.
// On the way out (the destructor, also when a file error or an exception unwinds):
// the song file is released (closed by its last user on the thread), the window closed
// if it was opened, ThreadResponse set to the response (cancelled when 0), the binding
// scope closed. The window object itself is destroyed by its owner afterwards.
#pragma once

#include <cstdint>
#include <functional>

namespace cantaro::app {

class Procedure {
 public:
  enum class SongFileUse : uint8_t { kNone, kUses };

  explicit Procedure(SongFileUse use);
  ~Procedure();
  Procedure(const Procedure&) = delete;
  Procedure& operator=(const Procedure&) = delete;

  // What the caller asked for (ThreadRequest on entry).
  int32_t request() const { return request_; }
  int32_t response() const { return response_; }
  void set_response(int32_t response) { response_ = response; }

  bool refresh_pending() const { return refresh_pending_; }
  void set_refresh_pending(bool pending) { refresh_pending_ = pending; }

  // Records that the window is open; `close` closes it on the way out.
  void WindowOpened(std::function<void()> close);

 private:
  int32_t request_ = 0;
  int32_t response_ = 0;
  bool refresh_pending_ = false;
  bool files_opened_ = false;
  bool uses_song_file_ = false;
  std::function<void()> close_window_;
};

// Binds the song record's six fields and the memo under their names ("SNG:ARTIST" ...,
// "SNG:Notes") in the current binding scope, for the calling thread's instance.
void BindSongFile();

}  // namespace cantaro::app
