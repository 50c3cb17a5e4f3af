// Pictures, icons and cursors named in window definitions.
//
// A built-in name (0xFF, kind, number) names the icon with identifier number - 1: for the
// program's own set (kind 2) the ICON resource of that decimal name, else (or when it is
// missing) the platform's built-in icon. Any other name is looked up among the program's resources
// first (type "ICON" for names ending in ".ICO", otherwise "IMAGE"), under the name upper-cased
// with every "." replaced by "_" ("TRUMPET.GIF" is TRUMPET_GIF), then under the same form of its
// last path component ("C:\ICON\EXIT.ICO" finds EXIT_ICO), and last, unless the name begins with
// "~" (resources only), as a file (a DOS path is mapped by platform/path.h). An icon name may end
// with "[n]" to pick the n-th icon of the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/picture.h"
#include "window/definitions/definition.h"

namespace cantaro::window {

// The resource name a picture name is stored under ("WINPYR.ICO" -> "WINPYR_ICO").
std::string PictureResourceName(std::string_view name);

// The decoded picture, or nullopt when it cannot be found or decoded.
std::optional<platform::gui::Picture> LoadNamedPicture(const ImageName& name);

}  // namespace cantaro::window
