// PCX layout (all numbers little-endian):
//
//   offset size field
//   0      1    manufacturer, always 0x0A
//   1      1    version (0, 2, 3, 4, 5)
//   2      1    encoding: 1 = run-length
//   3      1    bits per pixel per plane (1, 2, 4, 8)
//   4      8    xmin, ymin, xmax, ymax (inclusive)
//   12     4    horizontal and vertical resolution
//   16     48   16-colour palette (RGB triples)
//   64     1    reserved
//   65     1    number of colour planes
//   66     2    bytes per line per plane (even)
//   68     2    palette interpretation
//   70     58   unused; the image data starts at 128
//
// Run-length data: a byte with its two top bits set is a count (low six bits) for the
// byte that follows; any other byte stands for itself. Each scan line is the planes one
// after another, each `bytes per line` long. A 256-colour picture ends with the byte 0x0C
// and 768 bytes of palette.
#include "platform/gui/pcx.h"

#include <array>
#include <string>
#include <vector>

namespace cantaro::platform::gui::detail {
namespace {

constexpr size_t kHeaderSize = 128;

int Word(std::span<const std::uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

DecodedPicture Fail(std::string why) { return DecodedPicture{{}, "PCX picture: " + why}; }

}  // namespace

DecodedPicture DecodePcx(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return Fail("shorter than its header");
  if (bytes[0] != 0x0A) return Fail("not a PCX file");
  if (bytes[2] != 1) return Fail("unknown encoding");
  const int bits = bytes[3];
  const int planes = bytes[65];
  const int line_bytes = Word(bytes, 66);
  const int xmin = Word(bytes, 4), ymin = Word(bytes, 6);
  const int xmax = Word(bytes, 8), ymax = Word(bytes, 10);
  if (xmax < xmin || ymax < ymin) return Fail("empty picture");
  const int width = xmax - xmin + 1;
  const int height = ymax - ymin + 1;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return Fail("too large");
  const bool supported = (bits == 1 && planes >= 1 && planes <= 4) ||
                         ((bits == 2 || bits == 4) && planes == 1) ||
                         (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
  if (!supported) return Fail("unsupported colour layout");
  if (static_cast<long>(line_bytes) * 8 < static_cast<long>(width) * bits) {
    return Fail("scan lines shorter than the picture");
  }

  // Run-length decoding of the whole picture.
  const size_t line_size = static_cast<size_t>(line_bytes) * planes;
  std::vector<std::uint8_t> data(line_size * height);
  size_t in = kHeaderSize;
  size_t out = 0;
  while (out < data.size()) {
    if (in >= bytes.size()) return Fail("picture data is truncated");
    std::uint8_t b = bytes[in++];
    size_t count = 1;
    if ((b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      if (in >= bytes.size()) return Fail("picture data is truncated");
      b = bytes[in++];
    }
    // A run may spill past the last line in sloppy writers; the excess is dropped.
    for (; count > 0 && out < data.size(); --count) data[out++] = b;
  }

  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < 16; ++i) {
    palette[static_cast<size_t>(i)] = Rgb(bytes[16 + 3 * i], bytes[17 + 3 * i], bytes[18 + 3 * i]);
  }
  if (bits == 1 && planes == 1) {
    palette[0] = Rgb(0, 0, 0);
    palette[1] = Rgb(255, 255, 255);
  }
  if (bits == 8 && planes == 1) {
    if (bytes.size() < kHeaderSize + 769 || bytes[bytes.size() - 769] != 0x0C) {
      return Fail("256-colour palette is missing");
    }
    const size_t at = bytes.size() - 768;
    for (size_t i = 0; i < 256; ++i) {
      palette[i] = Rgb(bytes[at + 3 * i], bytes[at + 3 * i + 1], bytes[at + 3 * i + 2]);
    }
  }

  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = data.data() + line_size * static_cast<size_t>(y);
    std::uint32_t* row = picture.pixels.data() + static_cast<size_t>(width) * y;
    for (int x = 0; x < width; ++x) {
      if (bits == 8 && planes >= 3) {
        const std::uint8_t r = line[x];
        const std::uint8_t g = line[line_bytes + x];
        const std::uint8_t b = line[2 * line_bytes + x];
        std::uint32_t pixel = Rgb(r, g, b);
        if (planes == 4)
          pixel = (pixel & 0x00FFFFFFu) | (std::uint32_t{line[3 * line_bytes + x]} << 24);
        row[x] = pixel;
        continue;
      }
      // Palette index: `bits` bits per plane, planes as successive index bits.
      unsigned index = 0;
      for (int p = 0; p < planes; ++p) {
        const std::uint8_t* plane = line + static_cast<size_t>(p) * line_bytes;
        const int bit = x * bits;
        const unsigned value = (plane[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        index |= value << (p * bits);
      }
      row[x] = palette[index & 0xFF];
    }
  }
  return DecodedPicture{std::move(picture), {}};
}

}  // namespace cantaro::platform::gui::detail
