#include "platform/path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/error.h"

namespace cantaro::platform {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/tmp";
}

std::string DataHome() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is ignored as the XDG rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return HomeDirectory() + "/.local/share";
}

}  // namespace

std::string ConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/cantaro";
  return HomeDirectory() + "/.config/cantaro";
}

namespace {

// Splits on `separators`, resolves "." and ".." textually (".." at the root stays at the
// root) and joins the parts with '/'.
std::string NormaliseParts(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// The position where the file-name part of `path` starts.
size_t NameStart(const std::string& path) {
  const char* separators = IsDosPath(path) ? "/\\:" : "/";
  size_t pos = path.find_last_of(separators);
  return pos == std::string::npos ? 0 : pos + 1;
}

// The position of the extension's dot in the file-name part, or npos. A leading dot (a
// hidden file such as ".profile") is part of the name, not an extension.
size_t ExtensionDot(const std::string& path) {
  size_t name = NameStart(path);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= name) return std::string::npos;
  return dot;
}

}  // namespace

bool IsValidPath(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

bool IsDosPath(const std::string& path) {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

// The rest of a DOS path is resolved within its drive folder: "c:\..\..\etc" stays inside
// drive_c, as ".." at the root of a drive stays at the root.
std::string MapDosPath(const std::string& path) {
  if (!IsDosPath(path)) return path;
  char letter = path[0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  std::string rest = NormaliseParts(path.substr(2), "/\\");
  std::string out = DataHome() + "/cantaro/drive_" + letter;
  if (!rest.empty()) out += "/" + rest;
  return out;
}

std::string FullPath(const std::string& path) {
  std::string mapped = MapDosPath(path);
  if (mapped.empty() || mapped[0] != '/') {
    std::string cwd;
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) {
        buffer.assign(2, '\0');
        buffer[0] = '/';
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
    mapped = std::string(buffer.data()) + "/" + mapped;
  }
  return "/" + NormaliseParts(mapped, "/");
}

std::string DefaultExtension(const std::string& path, const std::string& extension) {
  if (ExtensionDot(path) != std::string::npos) return path;
  if (NameStart(path) == path.size()) return path;  // no file name to extend
  return path + extension;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  if (NameStart(path) == path.size()) return path;  // no file name to change
  size_t dot = ExtensionDot(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

std::string DirectoryPart(const std::string& path) {
  size_t name = NameStart(path);
  if (name == 0) return "";
  // Keep the root ("/krd" -> "/") and a drive ("c:krd" -> "c:", "c:\krd" -> "c:\").
  size_t end = name - 1;
  if (end == 0 || (IsDosPath(path) && end <= 2)) return path.substr(0, name);
  return path.substr(0, end);
}

std::string FileNamePart(const std::string& path) { return path.substr(NameStart(path)); }

bool EnsureParentDirectory(const std::string& path) {
  if (!IsValidPath(path)) {
    SetLastError(kErrInvalidParameter);
    return false;
  }
  std::string full = FullPath(path);
  std::string dir = DirectoryPart(full);
  if (dir.empty() || dir == "/") return true;
  size_t pos = 1;
  for (;;) {
    size_t end = dir.find('/', pos);
    std::string prefix = dir.substr(0, end);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      SetLastError(errno == ENOENT ? kErrPathNotFound : ErrorFromErrno(errno));
      return false;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(kErrPathNotFound);
    return false;
  }
  return true;
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      SetLastErrorFromErrno();
      return "";
    }
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string TempDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace cantaro::platform
