/*
 * Encodes key fields of a record image as fixed-width byte strings that a tree can order without
 * knowing field types. BuildKeyValue runs EncodeKeyComponent over the components and joins the
 * results, and KeyEntryHeaderOf puts the table id and key number before such a value. KeyIsBlank
 * tests the raw image instead of the encoded value. No state is kept between calls, and the image
 * must cover every key field's offset and size.
 */
#include "vdb/records/key_value.h"

#include <algorithm>
#include <cstring>

#include "values/locale.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::vdb {
namespace {

void Invert(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(0xFF - p[i]);
}

// The characters of a zero-terminated or counted text, zeros to the field size.
void CopyText(const uint8_t* src, size_t size, size_t length, uint8_t* out) {
  std::memset(out, 0, size);
  std::memcpy(out, src, std::min(length, size));
}

}  // namespace

void EncodeKeyComponent(const VdbField& field, const uint8_t* image, bool fold_case, bool oem_file,
                        bool descending, uint8_t* out) {
  const size_t n = field.total_size;
  const uint8_t* src = image + field.offset;
  char* text = reinterpret_cast<char*>(out);
  switch (field.type) {
    case 2:
    // Toggling the sign bit moves negatives below zero: a 16-bit -1 becomes 7F FF, 0 becomes 80 00
    // and 1 becomes 80 01.
    case 6:
      std::reverse_copy(src, src + n, out);
      if (n > 0) out[0] ^= 0x80;
      break;
    case 3:
    case 7: std::reverse_copy(src, src + n, out); break;
    case 8:
    case 9:
      std::reverse_copy(src, src + n, out);
      if (n > 0 && (out[0] & 0x80)) {
        // Larger negative magnitudes must sort lower, so every bit flips: single -1.0 gives 40 7F
        // FF FF, while 1.0 gives BF 80 00 00.
        Invert(out, n);
      } else if (n > 0) {
        out[0] |= 0x80;
      }
      break;
    case 10: {
      std::memcpy(out, src, n);
      if (n == 0) break;
      // Read before the sign half is cleared below; the bytes F0 05 end as 7F FA, 00 05 as 80 05.
      bool negative = (out[0] & 0xF0) != 0;
      out[0] &= 0x0F;
      out[0] ^= 0x80;
      if (negative) Invert(out, n);
      break;
    }
    case 18:
      std::memcpy(out, src, n);
      values::CollateKeyText(text, n, fold_case, oem_file);
      break;
    case 19: {
      // Bytes behind the terminator are dropped, so leftovers there cannot make equal texts
      // differ; without a terminator the whole field counts.
      const void* end = std::memchr(src, 0, n);
      CopyText(src, n, end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - src) : n, out);
      values::CollateKeyText(text, n, fold_case, oem_file);
      break;
    }
    case 20:
      // The length byte counts at most size - 1 characters; it is not part of the value.
      CopyText(src + (n > 0 ? 1 : 0), n, n > 0 ? std::min<size_t>(src[0], n - 1) : 0, out);
      values::CollateKeyText(text, n, fold_case, oem_file);
      break;
    default: std::memcpy(out, src, n); break;
  }
  if (descending) Invert(out, n);
}

std::string BuildKeyValue(const VdbTable& table, const VdbKey& key, const uint8_t* image) {
  std::string value;
  for (const KeyComponent& c : key.components) {
    const VdbField& f = table.fields[c.field];
    size_t at = value.size();
    value.resize(at + f.total_size);
    EncodeKeyComponent(f, image, key.NoCase(), table.Oem(), c.descending,
                       reinterpret_cast<uint8_t*>(value.data() + at));
  }
  return value;
}

std::string KeyEntryHeaderOf(uint32_t table_id, const VdbKey& key, std::string_view value,
                             uint32_t record_number) {
  std::string h;
  Append32Be(&h, table_id);
  h.push_back(static_cast<char>(key.number));
  h.append(value);
  // Placed last, the record number keeps entries of equal value distinct and orders them among
  // themselves.
  if (key.Duplicates()) Append32Be(&h, record_number);
  return h;
}

bool KeyIsBlank(const VdbTable& table, const VdbKey& key, const uint8_t* image) {
  if (!key.Optional()) return false;
  for (const KeyComponent& c : key.components) {
    const VdbField& f = table.fields[c.field];
    const uint8_t* p = image + f.offset;
    const uint8_t* end = p + f.total_size;
    bool blank;
    switch (f.type) {
      case 18:
      case 22: blank = std::all_of(p, end, [](uint8_t b) { return b == ' '; }); break;
      case 19:
      case 20: blank = f.total_size == 0 || p[0] == 0; break;
      // A numeric field holding 0 therefore counts as blank.
      default: blank = std::all_of(p, end, [](uint8_t b) { return b == 0; }); break;
    }
    if (!blank) return false;
  }
  return true;
}

}  // namespace cantaro::vdb
