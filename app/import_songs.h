// ImportSongs: File > "Import Songs from Folder…". Asks for a folder with the desktop's
// folder chooser, then adds a song for every audio file under it (song_import.h) under a
// progress window with the percentage done and Cancel, on a thread of its own (started
// from the frame's menu, stack kImportStack), and ends with a message box that gives the
// summary and the files skipped. Open browses then show the new songs.
//
// The window is KRD16 "IMPORTSONGS$PROGRESSWINDOW" (resources/windows/krd010.rsc). The
// work is spread over the window's timer events, as the reports print: each event reads
// files for at most kImportSliceMs, so that the program's other windows stay responsive,
// and commits what it added before the event ends (a transaction never stays open while
// the thread waits, when another thread could want one of its own).
// Cancel keeps the songs added so far (every slice committed its own, each song whole) and
// the summary says so.
#pragma once

#include <cstddef>
#include <string>

namespace cantaro::app {

inline constexpr size_t kImportStack = 50000;
inline constexpr int kImportSliceMs = 50;

void ImportSongs(const std::string& argument);

}  // namespace cantaro::app
