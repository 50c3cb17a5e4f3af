/*
 * Converts the texts of a record image between the ANSI and OEM character sets in place, and
 * measures text without trailing spaces. Both image directions share one routine that leaves early
 * when it finds no byte above 0x7F; otherwise each text field goes through the text functions,
 * which repeat that test on its bytes alone.
 */
#include "vdb/record_image.h"

#include <algorithm>
#include <cstring>

#include "platform/charset.h"

namespace cantaro::vdb {
namespace {

bool AllAscii(const char* text, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (word & 0x8080808080808080u) return false;
  }
  for (; i < size; ++i)
    if (static_cast<unsigned char>(text[i]) & 0x80) return false;
  return true;
}

// Only bits set in both image and mask count, so a mask byte of 0 hides whatever the image holds
// there.
bool TextsAllAscii(const uint8_t* image, const uint8_t* mask, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word, bits;
    std::memcpy(&word, image + i, 8);
    std::memcpy(&bits, mask + i, 8);
    if (word & bits) return false;
  }
  for (; i < size; ++i)
    if (image[i] & mask[i]) return false;
  return true;
}

void Convert(const VdbTable& table, uint8_t* image, bool to_oem) {
  if (!table.Oem()) return;
  // Both character sets agree on ASCII: a record without a byte above 0x7F (texts and
  // binary fields alike) converts to itself, which one pass over the image tells.
  // Only the texts matter: a binary field (a date's day number) often holds such bytes.
  if (table.text_mask.size() == table.record_length) {
    if (TextsAllAscii(image, table.text_mask.data(), table.record_length)) return;
  } else if (AllAscii(reinterpret_cast<const char*>(image), table.record_length)) {
    return;
  }
  for (const VdbField& f : table.fields) {
    // Added in 64 bits so that a large offset cannot wrap and pass; a field reaching past the
    // record is left unconverted.
    if (uint64_t{f.offset} + f.total_size > table.record_length) continue;
    char* p = reinterpret_cast<char*>(image + f.offset);
    size_t n = 0;
    switch (f.type) {
      case 18:
        n = f.total_size;
        break;
      case 19: {
        // Bytes after the first zero stay as they are; without a zero the whole field is text.
        const void* end = std::memchr(p, 0, f.total_size);
        n = end ? static_cast<size_t>(static_cast<const char*>(end) - p) : f.total_size;
        break;
      }
      case 20:
        if (f.total_size == 0) continue;
        // The first byte gives the text length, held to the room behind it: 200 in a 10-byte field
        // becomes 9.
        n = std::min<size_t>(static_cast<uint8_t>(p[0]), f.total_size - 1);
        ++p;
        break;
      default:
        continue;
    }
    if (to_oem) {
      TextToOem(p, n);
    } else {
      TextFromOem(p, n);
    }
  }
}

}  // namespace

size_t LengthWithoutTrailingSpaces(const char* text, size_t size) {
  constexpr uint64_t kSpaces = 0x2020202020202020u;
  size_t n = size;
  for (; n >= 8; n -= 8) {
    uint64_t word;
    std::memcpy(&word, text + n - 8, 8);
    // Three letters and eight spaces bring n from 11 to 3 in one step; a mixed word is left to the
    // byte loop.
    if (word != kSpaces) break;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

void TextToOem(char* text, size_t size) {
  if (!AllAscii(text, size)) platform::AnsiToOem(text, size);
}

void TextFromOem(char* text, size_t size) {
  if (!AllAscii(text, size)) platform::OemToAnsi(text, size);
}

void ImageToOem(const VdbTable& table, uint8_t* image) { Convert(table, image, true); }
void ImageFromOem(const VdbTable& table, uint8_t* image) { Convert(table, image, false); }

}  // namespace cantaro::vdb
