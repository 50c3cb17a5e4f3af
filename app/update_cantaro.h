// UpdateCantaro: the song form. Called by the browse on the browse's thread with
// ThreadRequest 1 (add), 2 (change), 3 (delete) or 4 (add a copy) and the song in the
// thread's record buffer and memo (cleared for an add); sets ThreadResponse to 1 when it
// did what was asked, 2 otherwise. After a completed add or change the record buffer
// holds the song as stored. A delete asks for confirmation and never opens the window.
// Adding writes a new record; changing writes inside UpdateSongRecord's transaction, so
// that a song changed meanwhile by another station is reported (kinds 15 and 16).
//
// The window is KRD95 "UPDATECANTARO$QUICKWINDOW" (resources/windows/krd007.rsc); the
// decisions live in form_logic.h.
#pragma once

namespace cantaro::app {

void UpdateCantaro();

}  // namespace cantaro::app
