// The desktop's folder chooser for procedures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cantaro::window {

// Opens the platform's folder chooser titled `caption`, owned by the calling thread's
// current window (or the frame), and gives up the run lock while it is open, so that
// the program's other windows keep working. The folder chosen (a UTF-8 path, as the
// file system names it), nullopt when the user cancelled.
std::optional<std::string> ChooseFolder(std::string_view caption, const std::string& start = {});

}  // namespace cantaro::window
