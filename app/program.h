// Program start-up and shutdown.
//
// Start-up: the locale and character tables (with the environment file), the program's
// resources (window definitions, pictures, icons, message texts), the warning box, then
// the platform's event loop on this (the process's main) thread and Main as thread 1.
// Shutdown: when Main returns the engine closes every window and finishes every thread;
// an open transaction is then committed and every file still open closed. A halt (a file
// error that ends the program) does the same through an exit procedure.
#pragma once

namespace cantaro::app {

// Runs the catalogue; returns the process's exit status (0 after E&xit, 1 when no
// display can be opened).
int RunCantaro(int argc, char** argv);

}  // namespace cantaro::app
