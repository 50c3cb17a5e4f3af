/*
 * Builds a font by copying the enclosing one, or the defaults, and overwriting the parts the
 * record sets; a record giving only size 12 changes just the points.
 */
#include "window/definitions/font_resolve.h"

namespace cantaro::window {

ResolvedFont ResolveFont(const std::optional<FontRecord>& own,
                         const std::optional<ResolvedFont>& enclosing) {
  ResolvedFont font = enclosing.value_or(ResolvedFont{});
  if (!own) return font;
  if (own->face) font.face = *own->face;
  if (own->points != 0) font.points = own->points;
  if (own->colour != -1) font.colour = own->colour;
  if (own->weight != -1) font.weight = own->weight;
  return font;
}

}  // namespace cantaro::window
