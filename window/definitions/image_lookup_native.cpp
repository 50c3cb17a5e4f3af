#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/path.h"
#include "platform/resource.h"
#include "window/definitions/image_lookup.h"

namespace cantaro::window {
namespace {

namespace gui = platform::gui;

std::optional<gui::Picture> Decode(std::span<const uint8_t> bytes, gui::PictureFormat format,
                                   int index) {
  gui::DecodedPicture decoded = format == gui::PictureFormat::kUnknown
                                    ? gui::DecodePictureAnyFormat(bytes)
                                    : gui::DecodePicture(bytes, format, index);
  if (!decoded.Ok()) return std::nullopt;
  return std::move(decoded.picture);
}

// The pictures decoded from the last few files, each known by the file's name, size and
// time of change: a report page shown as a thumbnail and then enlarged, or shown again
// after paging back, is decoded once.
class DecodedFiles {
 public:
  std::optional<gui::Picture> Load(const std::string& path, gui::PictureFormat format, int index) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::filesystem::file_time_type changed =
        error ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, error);
    if (!error) {
      std::lock_guard lock(mutex_);
      for (const Entry& e : entries_)
        if (e.path == path && e.size == size && e.changed == changed && e.format == format &&
            e.index == index)
          return e.picture;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::optional<gui::Picture> picture = Decode(bytes, format, index);
    // Kept only when the file read is the one measured.
    if (picture && !error && bytes.size() == size) {
      std::lock_guard lock(mutex_);
      if (entries_.size() == kKept) entries_.pop_back();
      entries_.push_front({path, size, changed, format, index, *picture});
    }
    return picture;
  }

 private:
  static constexpr size_t kKept = 4;
  struct Entry {
    std::string path;
    std::uintmax_t size;
    std::filesystem::file_time_type changed;
    gui::PictureFormat format;
    int index;
    gui::Picture picture;
  };
  std::mutex mutex_;
  std::deque<Entry> entries_;  // the latest first
};

DecodedFiles& Decoded() {
  static DecodedFiles files;
  return files;
}

}  // namespace

std::string PictureResourceName(std::string_view name) {
  std::string out;
  for (char c : name)
    out += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<gui::Picture> LoadNamedPicture(const ImageName& name) {
  if (name.builtin) {
    // The program's own set is carried among its resources (ICON, named by identifier);
    // the platform's built-in pictures stand in for any that is missing.
    if (name.kind == gui::kBuiltinProgramSet)
      if (auto bytes = platform::FindResource("ICON", std::to_string(name.number - 1)))
        if (auto icon = Decode(*bytes, gui::PictureFormat::kIcon, 0)) return icon;
    gui::Picture icon = gui::BuiltinIcon(name.kind, name.number - 1);
    if (icon.Empty()) return std::nullopt;
    return icon;
  }
  std::string file = name.file;
  bool resources_only = !file.empty() && file[0] == '~';
  if (resources_only) file.erase(0, 1);
  int index = 0;
  if (!file.empty() && file.back() == ']') {
    size_t open = file.rfind('[');
    if (open != std::string::npos) {
      index = std::atoi(file.substr(open + 1).c_str());
      file.erase(open);
    }
  }
  gui::PictureFormat format = gui::FormatFromName(file);
  const char* type = format == gui::PictureFormat::kIcon ? "ICON" : "IMAGE";
  size_t cut = file.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? file : file.substr(cut + 1);
  for (const std::string& candidate : {PictureResourceName(file), PictureResourceName(base)}) {
    if (auto bytes = platform::FindResource(type, candidate)) return Decode(*bytes, format, index);
  }
  if (resources_only) return std::nullopt;
  return Decoded().Load(platform::MapDosPath(file), format, index);
}

}  // namespace cantaro::window
