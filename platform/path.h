// Paths: Linux paths throughout; DOS-style paths are mapped to per-user drive folders.
#pragma once

#include <string>

namespace cantaro::platform {

// True for a path the system can be given: not empty and without a NUL byte (a NUL would
// silently cut the name short). Every file operation refuses other paths with 87.
bool IsValidPath(const std::string& path);

// True for a DOS-style path: a drive letter and colon ("c:\vantor.tcf", "C:ICON.ICO").
bool IsDosPath(const std::string& path);

// Maps a DOS-style path to a Linux path under the user's data folder, one folder per
// drive: "c:\vantor.tcf" -> "$XDG_DATA_HOME/cantaro/drive_c/vantor.tcf" (XDG_DATA_HOME
// defaults to ~/.local/share). Backslashes become slashes; the drive letter is lower-cased;
// the rest keeps its case. Any other path is returned unchanged. The drive folder is not
// created here (see EnsureParentDirectory).
std::string MapDosPath(const std::string& path);

// The absolute, normalised form of `path` ("." and ".." resolved textually, relative paths
// taken from the current directory). The file need not exist. DOS-style paths are mapped.
std::string FullPath(const std::string& path);

// Appends `extension` (with its dot, ".VDB") when the file-name part of `path` has none.
std::string DefaultExtension(const std::string& path, const std::string& extension);

// Replaces the extension of the file-name part (directory names are never cut); a name
// without extension gets `extension` appended.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

// The directory part ("" for a bare name) and the file-name part of a path.
std::string DirectoryPart(const std::string& path);
std::string FileNamePart(const std::string& path);

// Creates the parent directories of `path` when missing; false with LastError set.
bool EnsureParentDirectory(const std::string& path);

// The program's folder in the user's configuration folder: "$XDG_CONFIG_HOME/cantaro"
// (XDG_CONFIG_HOME, when absolute, else ~/.config). Not created here.
std::string ConfigDirectory();

// The full path of the running executable.
std::string ExecutablePath();

// The temporary directory ($TMPDIR, else /tmp), without a trailing slash.
std::string TempDirectory();

}  // namespace cantaro::platform
