// GETINI: reading one value from a profile file of the desktop kind.
//
//   [section]
//   entry=value
//   ; a comment
//
// Section and entry names are matched without regard to (ASCII) case, blanks around names
// and values do not count, and a value enclosed in double quotes loses them. The first
// matching entry of the first matching section wins.
#pragma once

#include <string>
#include <string_view>

namespace cantaro::values {

// The largest part of a profile file that is read; the rest is ignored.
inline constexpr size_t kMaxProfileBytes = 1 << 20;

// The value of `entry` in `section` of the profile file `file`, or `fallback` when the file,
// the section or the entry is missing or the file is not a regular file (a device or a pipe
// is never opened, so a name such as /dev/stdin cannot make the evaluation wait). A
// DOS-style path is mapped to its drive folder; a relative name is taken from the current
// directory. The file is only read.
std::string GetProfileText(std::string_view section, std::string_view entry,
                           std::string_view fallback, std::string_view file);

// The same lookup on the text of a profile file.
std::string FindProfileValue(std::string_view profile, std::string_view section,
                             std::string_view entry, std::string_view fallback);

}  // namespace cantaro::values
