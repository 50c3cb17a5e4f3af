// Private: our reader of PCX pictures (the toolkit has none).
#pragma once

#include <cstdint>
#include <span>

#include "platform/gui/picture.h"

namespace cantaro::platform::gui::detail {

// The largest width or height accepted from any picture file.
inline constexpr int kMaxPictureSide = 16384;

// Decodes a PCX picture: 1 bit (monochrome or 2-4 planes of 16 colours), 2 and 4 bits in
// one plane (header palette), 8 bits in one plane (256-colour palette at the end), and
// 8 bits in 3 or 4 planes (RGB, RGBA). Damaged files give an error text.
DecodedPicture DecodePcx(std::span<const std::uint8_t> bytes);

}  // namespace cantaro::platform::gui::detail
