#include "vdb/records/record_image.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/charset.h"

namespace cantaro::vdb {
namespace {

// Whether no byte of `text` (of those `mask` keeps, when given) has its top bit set.
// Every record read asks this of its texts and memos: with SSE2, 16 bytes per step, the
// bits gathered and tested once at the end (a text above 0x7F is the rare case).
template <bool kMasked>
bool NoneAbove7F(const uint8_t* text, const uint8_t* mask, size_t size) {
  size_t i = 0;
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    if constexpr (kMasked)
      bytes = _mm_and_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)));
    any = _mm_or_si128(any, bytes);
  }
  if (_mm_movemask_epi8(any) != 0) return false;
#endif
  uint64_t bits = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word, keep = ~uint64_t{0};
    std::memcpy(&word, text + i, 8);
    if constexpr (kMasked) std::memcpy(&keep, mask + i, 8);
    bits |= word & keep;
  }
  for (; i < size; ++i) bits |= text[i] & (kMasked ? mask[i] : 0xFF);
  return (bits & 0x8080808080808080u) == 0;
}

bool AllAscii(const char* text, size_t size) {
  return NoneAbove7F<false>(reinterpret_cast<const uint8_t*>(text), nullptr, size);
}

void Convert(const VdbTable& table, uint8_t* image, bool to_oem) {
  if (!table.Oem()) return;
  // Both character sets agree on ASCII: a record without a byte above 0x7F (texts and
  // binary fields alike) converts to itself, which one pass over the image tells.
  // Only the texts matter: a binary field (a date's day number) often holds such bytes.
  if (table.text_mask.size() == table.record_length) {
    if (NoneAbove7F<true>(image, table.text_mask.data(), table.record_length)) return;
  } else if (AllAscii(reinterpret_cast<const char*>(image), table.record_length)) {
    return;
  }
  for (const VdbField& f : table.fields) {
    if (uint64_t{f.offset} + f.total_size > table.record_length) continue;
    char* p = reinterpret_cast<char*>(image + f.offset);
    size_t n = 0;
    switch (f.type) {
      case 18: n = f.total_size; break;
      case 19: {
        const void* end = std::memchr(p, 0, f.total_size);
        n = end ? static_cast<size_t>(static_cast<const char*>(end) - p) : f.total_size;
        break;
      }
      case 20:
        if (f.total_size == 0) continue;
        n = std::min<size_t>(static_cast<uint8_t>(p[0]), f.total_size - 1);
        ++p;
        break;
      default: continue;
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
