// The song form without its window: how the request is taken on entry, the window's
// title, the delete with its confirmation and retry, and the save when the form's fields
// have all been accepted (add, or change inside UpdateSongRecord's transaction with its
// retry question). UpdateCantaro (update_cantaro.h) runs it with the window; tests run it
// with a fake FormOps or on a real song file.
#pragma once

#include <cstdint>
#include <string_view>

namespace cantaro::app {

// Controls of the form.
inline constexpr int32_t kFormSheet = 1;
inline constexpr int32_t kFormArtistPrompt = 2;
inline constexpr int32_t kFormReleaseDate = 20;
inline constexpr int32_t kFormNotes = 22;
inline constexpr int32_t kFormOk = 23;
inline constexpr int32_t kFormCancel = 24;

inline constexpr char kTitleAdding[] = "Adding Information";
inline constexpr char kTitleChanging[] = "Changing Information";

// The request as the form works on it: a copy (4) is an add (1) of the copied song.
struct FormRequest {
  int32_t request = 0;
  bool copying = false;
};
FormRequest TakeFormRequest(int32_t thread_request);

// The window title for a request (add or copy: adding; change: changing).
std::string_view FormTitle(int32_t request);

// What the form's decisions act on.
class FormOps {
 public:
  virtual ~FormOps() = default;
  // Adds the record buffer with the memo as a new song; the error code (0 success).
  virtual int AddRecord() = 0;
  // The transactions (song_transactions.h): 0 success, 1 failure after their messages.
  virtual int UpdateSongRecord() = 0;
  virtual int DeleteSongRecord() = 0;
  // FileWarning(kind): the button pressed.
  virtual int Warn(int kind) = 0;
  virtual void WaitCursor(bool on) = 0;
  virtual void PostClose() = 0;
  // Redisplays the window and selects the Artist prompt: the user goes on editing.
  virtual void KeepEditing(bool redisplay) = 0;
};

// The delete request: "Confirm Delete"; on OK, DeleteSongRecord until it succeeds or the
// user stops retrying (kind 18: Yes retries). The response: 1 completed, 2 cancelled.
int32_t RunFormDelete(FormOps& ops);

// The save on the completed event for `request` (1 add, 2 change). Returns the response
// (1 when saved, 2 otherwise); posts close-window when the form is done.
int32_t SaveForm(int32_t request, FormOps& ops);

}  // namespace cantaro::app
