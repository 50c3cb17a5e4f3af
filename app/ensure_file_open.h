// Opening the song file, creating it when it is missing and repairing its keys.
//
// EnsureFileOpen either leaves the file open or ends the program after a message
// (FileWarning): it never leaves a half-open file behind.
//   open; error 32 (locked): send "Recover=10", open once more; then by the error:
//     0, 52           done
//     2               create; failed: kind 4 (ends). Open; failed: kind 5 (ends).
//     47              kind 1 (ends)
//     46              kind 2: No ends ("Invalid Key!"); Yes rebuilds every key; failed:
//                     kind 3 (ends); else open once more
//   an error still set: kind 30, then the program ends with "Disk Error".
#pragma once

#include <cstdint>
#include <string>

#include "access/declarations.h"

namespace cantaro::app {

inline constexpr uint32_t kDefaultOpenMode = 0x42;  // read and write, deny none

// Opens `file` with `open_mode` (0 selects kDefaultOpenMode). `create_allowed` lets a
// missing file be created (the catalogue always allows it; without it a missing file is
// a kind 30 error). Returns only with the file open.
void EnsureFileOpen(access::FileDecl* file, bool create_allowed = true, uint32_t open_mode = 0);

// The name the driver reports for `file` (the full path once open, else the declared name).
// A driver call: it clears the error state.
std::string FileNameOf(access::FileDecl* file);

}  // namespace cantaro::app
