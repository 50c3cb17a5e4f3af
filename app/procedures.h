// The catalogue's procedures. Each is one window with its own event loop, run on the
// thread the table gives (stacks as asked for; the engine raises them for 64-bit code):
//
//   procedure   window definition            kind         thread
//   Main        KRD16 "MAIN$APPFRAME"        frame        thread 1 (program start)
//   Splash      KRD95 "SPLASH$WINDOW"        MDI child    its own, stack 25000
//   About       KRD95 "ABOUT$WINDOW"         window       its own, stack 25000
// (BrowseCantaro, the browse, and the four song reports have headers of their own:
// browse_cantaro.h, song_reports.h.)
//
// All follow the procedure frame (procedure.h) and return when their window has closed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cantaro::app {

inline constexpr size_t kSplashStack = 25000;
inline constexpr size_t kAboutStack = 25000;
inline constexpr size_t kBrowseStack = 50000;
inline constexpr size_t kReportStack = 50000;

// The application frame and its menu; its return ends the program.
void Main();

// The program's picture at start-up; closes on a mouse click or after five seconds.
void Splash(const std::string& argument);

// The picture, what the program is and where its song file is, and an OK button.
void About(const std::string& argument);

// The ten informational lines of the about window (controls 3 to 12).
std::vector<std::string> AboutLines();

// The song file as the program opens it: "krd" with the default extension in the folder
// the program was started in.
std::string SongFilePath();

}  // namespace cantaro::app
