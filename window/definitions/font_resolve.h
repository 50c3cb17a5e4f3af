// Font records with inheritance.
//
// Each part of a font record left open takes the enclosing font's value: face absent,
// size 0, colour -1 and weight -1. The enclosing font of a window control is the
// window's, of a report band the report's, of a band's control the band's. With no
// enclosing font the face is "System" (size 10 points, weight 400, default colour).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "window/definitions/definition.h"

namespace cantaro::window {

struct ResolvedFont {
  std::string face = "System";
  int32_t points = 10;
  int32_t colour = -1;  // -1: the default text colour
  int32_t weight = 400;
  friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

// The font a record's own font record (absent = the enclosing font) gives inside
// `enclosing` (nullopt = none: the system font).
ResolvedFont ResolveFont(const std::optional<FontRecord>& own,
                         const std::optional<ResolvedFont>& enclosing);

}  // namespace cantaro::window
