// The four song reports (PRINTSNG:SONGSBYARTIST, ...BYTITLE, ...BYALBUM, ...BYMEDIA):
// the whole song file in the order of one key, generated under a progress window with
// Cancel, shown in the report preview and printed from there. Each runs on a thread of
// its own (started from the frame's Reports menu, stack kReportStack).
//
//   procedure            definitions (KRD16)                      stem     key
//   PrintSongsByArtist   PRINTSNG:SONGSBYARTIST$REPORT / $PROGRESSWINDOW  krd003  SNG:SONGSBYARTIST
//   PrintSongsByTitle    PRINTSNG:SONGSBYTITLE$...                krd004   SNG:SONGSBYTITLE
//   PrintSongsByAlbum    PRINTSNG:SONGSBYALBUM$...                krd005   SNG:SONGSBYALBUM
//   PrintSongsByMedia    PRINTSNG:SONGSBYMEDIA$...                krd006   SNG:SONGSBYMEDIA
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace cantaro::report {
class OutputDevice;
}

namespace cantaro::app {

void PrintSongsByArtist(const std::string& argument);
void PrintSongsByTitle(const std::string& argument);
void PrintSongsByAlbum(const std::string& argument);
void PrintSongsByMedia(const std::string& argument);

// The progress window's controls.
inline constexpr int32_t kProgressBar = 1;
inline constexpr int32_t kProgressMessage = 2;
inline constexpr int32_t kProgressText = 3;
inline constexpr int32_t kProgressCancel = 4;

// Where the reports print. Without a maker (the default) a report uses the printer of
// the process-wide printer settings; a maker gives every report opened afterwards a
// device of its own (a file, or a device a test watches). Set before reports run.
using ReportDeviceMaker = std::function<std::unique_ptr<report::OutputDevice>()>;
void SetReportDeviceMaker(ReportDeviceMaker maker);

}  // namespace cantaro::app
