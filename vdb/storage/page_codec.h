// Byte-level coding of pages: the run-length compression of record streams, the record
// stream with shared prefixes, and whole page images (header, child array, stream).
//
// Decoding never trusts the input: every count and length is checked against the bytes
// at hand and the sizes the page header announces; damaged input gives an internal-error
// Status (kCheckCompression, kCheckPageFill, ...), never an out-of-bounds access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vdb/storage/record.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// Compresses `stream`. Returns false (and leaves `out` empty) when the stream holds no
// run of 4 or more equal bytes, so compression gains nothing, or when the result would
// be longer than `limit` bytes (then it would not be stored anyway).
bool CompressStream(std::string_view stream, std::string* out, size_t limit = SIZE_MAX);

// Expands `compressed` to exactly `expanded_size` bytes into `out`.
Status ExpandStream(std::string_view compressed, size_t expanded_size, std::string* out);

// Appends the encoding of `record` to `out` as it follows `previous` in a record stream
// (nullptr: it is the page's first record): the flag byte with the prefix it shares with
// `previous`, the lengths that differ from those of `previous`, and its bytes after the
// shared prefix. A record's encoding depends on nothing else, so a stream may be put
// together from encodings made at different times.
void EncodeRecord(const Record* previous, const Record& record, std::string* out);

// Appends the record stream of `records` (in increasing header order) to `out`: the
// EncodeRecord of each after the one before it.
void EncodeRecordStream(const std::vector<const Record*>& records, std::string* out);

// Decodes exactly `count` records from `stream`, which they must fill exactly. Checks
// that headers strictly increase.
Status DecodeRecordStream(std::string_view stream, size_t count, std::vector<Record>* out);

// A page in its logical form, as encoded and decoded.
struct PageImage {
  uint32_t position = 0;  // own position: 512 + 256 x page number
  uint8_t level = 0;
  uint16_t accounted_size = 0;
  std::vector<Record> records;     // increasing header order
  std::vector<uint32_t> children;  // index pages: one per record
};

// Sizes of an encoded page.
struct EncodedSizes {
  uint16_t stored = 0;
  uint16_t expanded = 0;
};

// Encodes a page: header, child array (index pages), record stream, compressed when that
// saves at least one 256-byte unit, padded with 0xB0 to a multiple of 256. `records` and
// `children` describe the page in increasing order. Fails with kCheckPageTooLarge when the
// page needs more than 59 units, kCheckAccounted when the expanded size exceeds
// `accounted_size`.
Status EncodePage(uint32_t position, uint8_t level, uint16_t accounted_size,
                  const std::vector<const Record*>& records, const std::vector<int32_t>& children,
                  std::string* out, EncodedSizes* sizes = nullptr);

// The same from a ready record stream: `stream` is the EncodeRecordStream of the page's
// `record_count` records, `children` (index pages) their child pages in order. Gives the
// bytes the form above gives for those records.
Status EncodePage(uint32_t position, uint8_t level, uint16_t accounted_size, size_t record_count,
                  std::string_view stream, const std::vector<int32_t>& children, std::string* out,
                  EncodedSizes* sizes = nullptr);

// Decodes a page image of `bytes` (its units as read: a multiple of 256). Checks that the
// stored size rounds up to the bytes given, the expanded size and record count, the
// accounted size, that the stream fills the expanded size exactly, and index-page shape.
Status DecodePage(std::string_view bytes, PageImage* out);

// The number of units (the size class) of a page stored in `stored_size` bytes.
inline int ClassOfSize(size_t stored_size) { return static_cast<int>((stored_size + 255) / 256); }

// Little-endian and big-endian helpers for the format's numbers.
inline uint16_t Get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
inline uint32_t Get32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}
inline uint32_t Get32Be(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[3])) |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[0])) << 24;
}
inline void Put16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void Put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put32Be(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Append16(std::string* s, uint16_t v) {
  char b[2];
  Put16(b, v);
  s->append(b, 2);
}
inline void Append32(std::string* s, uint32_t v) {
  char b[4];
  Put32(b, v);
  s->append(b, 4);
}
inline void Append32Be(std::string* s, uint32_t v) {
  char b[4];
  Put32Be(b, v);
  s->append(b, 4);
}

}  // namespace cantaro::vdb
