#include <cctype>
#include <fstream>
#include <iterator>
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
  std::ifstream in(platform::MapDosPath(file), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return Decode(bytes, format, index);
}

}  // namespace cantaro::window
