// What the preview's and the reports' window cases share: waiting with the run lock
// released, and looking at the program's windows through the toolkit.
#pragma once

#include <functional>
#include <string>

namespace cantaro::app::testing {

// Waits for `condition` (every 10 ms, up to 30 seconds: a sanitizer build on a loaded
// machine is slow) with the run lock released, so that the procedure threads run.
bool WaitUntil(const std::function<bool()>& condition);

// True when a visible top-level window of the program carries `title`.
bool WindowShown(const std::string& title);

}  // namespace cantaro::app::testing
