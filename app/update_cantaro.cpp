// The song form's window. The decisions (the delete with its confirmation, the save and
// its retry question) are in form_logic.h; this file takes the request, keeps the
// buffers the form works on, opens the window and runs its events.
#include "app/update_cantaro.h"

#include <cstring>
#include <optional>
#include <string>

#include "access/call.h"
#include "app/browse_page.h"
#include "app/file_warning.h"
#include "app/form_logic.h"
#include "app/procedure.h"
#include "app/song_file.h"
#include "app/song_transactions.h"
#include "app/thread_data.h"
#include "app/window_steps.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

class EngineFormOps : public FormOps {
 public:
  int AddRecord() override {
    access::CallFile(vdb::kOpAddRecord, SongFile());
    return values::GetErrorCode();
  }
  int UpdateSongRecord() override { return app::UpdateSongRecord(); }
  int DeleteSongRecord() override { return app::DeleteSongRecord(); }
  int Warn(int kind) override { return FileWarning(kind); }
  void WaitCursor(bool on) override {
    w::SetCursor(on ? w::BuiltinIconName(1, 0x7F03) : std::string());
  }
  void PostClose() override { w::Post(w::kEventCloseWindow); }
  void KeepEditing(bool redisplay) override {
    if (redisplay) w::Display();
    w::Select(kFormArtistPrompt);
  }
};

// The memo as the form keeps it: always the full 2000 bytes, blank-padded.
std::string NotesCopy() {
  const char* notes = SongNotesOf(SongFile());
  return notes ? std::string(notes, kSongNotesSize) : std::string(kSongNotesSize, ' ');
}
void RestoreNotes(const std::string& saved) {
  if (char* notes = SongNotesOf(SongFile())) std::memcpy(notes, saved.data(), kSongNotesSize);
}

bool IsSheetRefresh(int event) {
  return event == w::kEventAccepted || event == w::kEventNewSelection ||
         event == w::kEventTabChanging || event == w::kEventSelected;
}

}  // namespace

void UpdateCantaro() {
  // The window object is declared before the procedure frame (which closes it on the way
  // out) but built only once the song file is open: its notes control is bound to the
  // memo buffer, which the driver allocates when it opens the file.
  std::optional<w::Window> window;
  const SongRecord copy_buffer = *SongRecordOf(SongFile());
  const FormRequest taken = TakeFormRequest(ThreadRequest());
  ThreadRequest() = taken.request;
  Procedure procedure(Procedure::SongFileUse::kUses);
  ClearPendingRightClick();
  const int32_t request = taken.request;

  SongRecord& record = *SongRecordOf(SongFile());
  SongRecord saved_record = record;
  std::string saved_notes = NotesCopy();
  EngineFormOps ops;

  if (request == kRequestDelete) {
    procedure.set_response(RunFormDelete(ops));
    return;
  }
  if (request == kRequestInsert) {
    // The buffer as the browse left it: cleared for an add, the highlighted song for a
    // copy, whose fields the copy buffer brings back.
    record = saved_record;
    RestoreNotes(saved_notes);
    saved_record = record;
    saved_notes = NotesCopy();
    if (taken.copying) record = copy_buffer;
  }

  void* variables[] = {record.artist,
                       record.title,
                       record.album,
                       record.media,
                       record.file_number,
                       &record.release_date,
                       SongNotesOf(SongFile()),
                       nullptr};
  window.emplace(w::WindowObjectKind::kMdiChild, "KRD95$krd007", "UPDATECANTARO$QUICKWINDOW",
                 variables);
  if (!w::OpenWindow(*window)) return;
  procedure.WindowOpened([&window] { w::CloseWindow(*window); });
  w::SetProperty(0, w::prop::kText, FormTitle(request));

  StandardWindowEvents standard(procedure, kFormArtistPrompt);
  standard.AnswerSized();
  for (w::AcceptLoop loop; loop.Next();) {
    if (standard.Handle()) continue;
    const int event = w::Event();
    if (event == w::kEventCompleted) {
      const int32_t response = SaveForm(request, ops);
      procedure.set_response(response);
      if (response != kResponseCompleted) loop.Cycle();
      continue;
    }
    const int32_t field = w::Field();
    if (field == kFormSheet && IsSheetRefresh(event)) {
      RefreshWindow(procedure);
    } else if (field == kFormOk && event == w::kEventAccepted) {
      if (request == kRequestInsert || request == kRequestChange)
        w::SelectAll();  // every field is accepted and checked; all good: completed
      else w::Post(w::kEventCompleted);
    } else if (field == kFormCancel && event == w::kEventAccepted) {
      procedure.set_response(kResponseCancelled);
      w::Post(w::kEventCloseWindow);
    }
  }
}

}  // namespace cantaro::app
