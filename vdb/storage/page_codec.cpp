#include "vdb/storage/page_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vdb/storage/format.h"

namespace cantaro::vdb {
namespace {

// Reads a count; false when the input ends or the number is absurdly long (more than
// three bytes cannot describe anything inside one page).
bool ReadCount(std::string_view in, size_t* pos, size_t* value) {
  *value = 0;
  for (int shift = 0; shift < 21; shift += 7) {
    if (*pos >= in.size()) return false;
    auto byte = static_cast<uint8_t>(in[(*pos)++]);
    *value |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Eight bytes at a time: neighbouring records of a page share most of their headers.
size_t SharedPrefix(const std::string& a, const std::string& b) {
  size_t limit = std::min({a.size(), b.size(), kMaxShared});
  size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + n, 8);
    std::memcpy(&y, b.data() + n, 8);
    if (uint64_t diff = x ^ y; diff != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return n + static_cast<size_t>(std::countr_zero(diff)) / 8;
      break;
    }
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The first position at or after `p` where four equal bytes begin, or `n` when there is
// none. Sixteen positions are tested at a time (eight without SSE2): text rarely holds
// four equal bytes, so most of a stream is passed over without looking at single bytes.
//
// The first such position after the end of an emitted run (or after the stream's start)
// always begins a whole run of equal bytes: were the byte before it equal, four equal
// bytes would begin one position earlier. So the runs found this way are exactly the
// runs of four or more that a byte-by-byte scan of runs finds.
size_t FindFourEqual(const char* s, size_t n, size_t p) {
#if defined(__SSE2__)
  while (p + 19 <= n) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 1));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 2));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 3));
    __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)),
                                 _mm_cmpeq_epi8(c, d));
    if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(same)); mask != 0)
      return p + static_cast<size_t>(std::countr_zero(mask));
    p += 16;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    while (p + 11 <= n) {
      uint64_t a, b, c, d;
      std::memcpy(&a, s + p, 8);
      std::memcpy(&b, s + p + 1, 8);
      std::memcpy(&c, s + p + 2, 8);
      std::memcpy(&d, s + p + 3, 8);
      uint64_t t = (a ^ b) | (b ^ c) | (c ^ d);
      // The lowest flagged byte is exact: borrows only run towards higher bytes.
      if (uint64_t zero = (t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull; zero != 0)
        return p + static_cast<size_t>(std::countr_zero(zero)) / 8;
      p += 8;
    }
  }
#endif
  for (; p + 4 <= n; ++p)
    if (s[p] == s[p + 1] && s[p] == s[p + 2] && s[p] == s[p + 3]) return p;
  return n;
}

// Writes a count at `to`; returns the byte after it.
char* PutCount(char* to, size_t value) {
  do {
    auto byte = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
    if (value != 0) byte |= 0x80;
    *to++ = static_cast<char>(byte);
  } while (value != 0);
  return to;
}

// The length of the run of equal bytes that begins at `p` (at least `known`).
size_t RunLength(const char* s, size_t n, size_t p, size_t known) {
  size_t k = known;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t fill = 0x0101010101010101ull * static_cast<uint8_t>(s[p]);
    for (; p + k + 8 <= n; k += 8) {
      uint64_t w;
      std::memcpy(&w, s + p + k, 8);
      if (uint64_t diff = w ^ fill; diff != 0)
        return k + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (p + k < n && s[p + k] == s[p]) ++k;
  return k;
}

}  // namespace

bool CompressStream(std::string_view stream, std::string* out, size_t limit) {
  const char* s = stream.data();
  const size_t n = stream.size();
  // A group never comes out longer than the bytes it stands for, but for a literal count
  // of three bytes (16384 literals and more), and the last group adds its count.
  out->resize(n + n / 4096 + 8);
  char* const begin = out->data();
  char* to = begin;
  size_t pending = 0;
  bool any_run = false;
  for (size_t p = FindFourEqual(s, n, 0); p < n; p = FindFourEqual(s, n, pending)) {
    size_t k = RunLength(s, n, p, 4);
    to = PutCount(to, p + 1 - pending);
    std::memcpy(to, s + pending, p + 1 - pending);
    to += p + 1 - pending;
    to = PutCount(to, k - 1);
    pending = p + k;
    any_run = true;
    // What is emitted plus the literals still pending is a lower bound of the result.
    if (static_cast<size_t>(to - begin) > limit) break;
  }
  if (!any_run || static_cast<size_t>(to - begin) + (n - pending) > limit) {
    out->clear();
    return false;
  }
  to = PutCount(to, n - pending);
  std::memcpy(to, s + pending, n - pending);
  to += n - pending;
  out->resize(static_cast<size_t>(to - begin));
  return out->size() <= limit || (out->clear(), false);
}

Status ExpandStream(std::string_view compressed, size_t expanded_size, std::string* out) {
  // Written through a pointer into the finished size: appending piece by piece costs more
  // than the copying itself for the short runs of a record stream.
  out->resize(expanded_size);
  char* to = out->data();
  size_t done = 0, pos = 0;
  auto fail = [out] {
    out->clear();
    return Status::Internal(kCheckCompression);
  };
  while (true) {
    if (done == expanded_size) return Status::Ok();
    size_t n = 0;
    if (!ReadCount(compressed, &pos, &n)) return fail();
    if (n > expanded_size - done || n > compressed.size() - pos) return fail();
    if (n > 0) std::memcpy(to + done, compressed.data() + pos, n);
    pos += n;
    done += n;
    if (done == expanded_size) return Status::Ok();
    size_t r = 0;
    if (!ReadCount(compressed, &pos, &r)) return fail();
    if (r > expanded_size - done || (r > 0 && done == 0)) return fail();
    if (r > 0) std::memset(to + done, to[done - 1], r);
    done += r;
  }
}

void EncodeRecord(const Record* previous, const Record& record, std::string* out) {
  const size_t shared = previous ? SharedPrefix(previous->bytes, record.bytes) : 0;
  const bool put_length = !previous || previous->Length() != record.Length();
  const bool put_header = !previous || previous->header_length != record.header_length;
  char head[5];
  size_t n = 0;
  head[n++] = static_cast<char>(shared | (put_length ? kFlagRecordLength : 0) |
                                (put_header ? kFlagHeaderLength : 0));
  if (put_length) {
    Put16(head + n, static_cast<uint16_t>(record.Length()));
    n += 2;
  }
  if (put_header) {
    Put16(head + n, record.header_length);
    n += 2;
  }
  out->append(head, n);
  out->append(record.bytes, shared, std::string::npos);
}

void EncodeRecordStream(const std::vector<const Record*>& records, std::string* out) {
  size_t total = out->size();
  for (const Record* r : records) total += r->Length() + 5;
  out->reserve(total);
  const Record* prev = nullptr;
  const size_t count = records.size();
  for (size_t i = 0; i < count; ++i) {
    // The records of a page lie all over the heap, and waiting for each one's bytes in
    // turn is most of the cost: ask for those a few records ahead (and for the string
    // objects that point to them further ahead) while this one is encoded.
    if (i + 8 < count) __builtin_prefetch(records[i + 8]);
    if (i + 4 < count) __builtin_prefetch(records[i + 4]->bytes.data());
    EncodeRecord(prev, *records[i], out);
    prev = records[i];
  }
}

namespace {

// Whether `next`'s header sorts after `previous`'s (as CompareHeaders orders them), when
// their first `shared` bytes are the same: only the bytes from there on are compared,
// most often one.
bool SortsAfter(const Record& previous, const Record& next, size_t shared) {
  const size_t n = std::min(previous.header_length, next.header_length);
  const char* a = previous.bytes.data();
  const char* b = next.bytes.data();
  size_t i = std::min(shared, n);
  while (i < n && a[i] == b[i]) ++i;
  if (i < n) return static_cast<uint8_t>(b[i]) > static_cast<uint8_t>(a[i]);
  return next.header_length > previous.header_length;
}

}  // namespace

Status DecodeRecordStream(std::string_view stream, size_t count, std::vector<Record>* out) {
  // The records `out` holds already are decoded into, so that their buffers are used
  // again (a page read after another reuses what the one before allocated).
  if (count > stream.size()) return Status::Internal(kCheckPageFill);  // 1 byte a record at least
  out->resize(count);
  size_t pos = 0;
  size_t length = 0, header = 0;
  for (size_t i = 0; i < count; ++i) {
    if (pos >= stream.size()) return Status::Internal(kCheckPageFill);
    auto flags = static_cast<uint8_t>(stream[pos++]);
    if (i == 0 && (flags & (kFlagRecordLength | kFlagHeaderLength)) !=
                      (kFlagRecordLength | kFlagHeaderLength))
      return Status::Internal(kCheckPageFill);
    if (flags & kFlagRecordLength) {
      if (stream.size() - pos < 2) return Status::Internal(kCheckPageFill);
      length = Get16(stream.data() + pos);
      pos += 2;
    }
    if (flags & kFlagHeaderLength) {
      if (stream.size() - pos < 2) return Status::Internal(kCheckPageFill);
      header = Get16(stream.data() + pos);
      pos += 2;
    }
    size_t shared = flags & kSharedMask;
    size_t prev_length = i == 0 ? 0 : (*out)[i - 1].Length();
    if (header > length || shared > length || shared > prev_length)
      return Status::Internal(kCheckPageFill);
    if (length - shared > stream.size() - pos) return Status::Internal(kCheckPageFill);
    Record& r = (*out)[i];
    r.header_length = static_cast<uint16_t>(header);
    if (shared > 0) r.bytes.assign((*out)[i - 1].bytes, 0, shared);
    else r.bytes.clear();
    r.bytes.append(stream.substr(pos, length - shared));
    pos += length - shared;
    if (i > 0 && !SortsAfter((*out)[i - 1], r, shared)) return Status::Internal(kCheckRecordOrder);
  }
  if (pos != stream.size()) return Status::Internal(kCheckPageFill);
  return Status::Ok();
}

Status EncodePage(uint32_t position, uint8_t level, uint16_t accounted_size,
                  const std::vector<const Record*>& records, const std::vector<int32_t>& children,
                  std::string* out, EncodedSizes* sizes) {
  std::string stream;
  EncodeRecordStream(records, &stream);
  return EncodePage(position, level, accounted_size, records.size(), stream, children, out, sizes);
}

Status EncodePage(uint32_t position, uint8_t level, uint16_t accounted_size, size_t record_count,
                  std::string_view stream, const std::vector<int32_t>& children, std::string* out,
                  EncodedSizes* sizes) {
  if (level > 0 && children.size() != record_count) return Status::Internal(kCheckPageHeader);
  size_t fixed = kPageHeaderSize + (level > 0 ? kChildSize * record_count : 0);
  size_t expanded = fixed + stream.size();
  if (expanded > accounted_size) return Status::Internal(kCheckAccounted);
  // Compression pays only when it saves a unit: the stream must end one unit earlier.
  // (The buffer is the thread's own and is used again: a write-back encodes thousands of
  // pages one after the other.)
  thread_local std::string compressed;
  size_t units = static_cast<size_t>(ClassOfSize(expanded));
  size_t limit = units > 1 && (units - 1) * kUnitSize > fixed ? (units - 1) * kUnitSize - fixed : 0;
  bool use_compressed = limit > 0 && CompressStream(stream, &compressed, limit) &&
                        ClassOfSize(fixed + compressed.size()) < ClassOfSize(expanded);
  size_t stored = use_compressed ? fixed + compressed.size() : expanded;
  if (stored > kMaxPageSize) return Status::Internal(kCheckPageTooLarge);
  const std::string_view body = use_compressed ? std::string_view(compressed) : stream;
  // One allocation of the whole image, each byte written once: header, child array,
  // stream, padding.
  const size_t image_size = static_cast<size_t>(ClassOfSize(stored)) * kUnitSize;
  out->clear();
  out->reserve(image_size);
  out->resize(fixed);
  char* p = out->data();
  Put32(p + kPageOwnPosition, position);
  Put16(p + kPageStoredSize, static_cast<uint16_t>(stored));
  Put16(p + kPageExpandedSize, static_cast<uint16_t>(expanded));
  Put16(p + kPageAccountedSize, accounted_size);
  Put16(p + kPageRecordCount, static_cast<uint16_t>(record_count));
  p[kPageLevel] = static_cast<char>(level);
  if (level > 0) {
    p += kPageHeaderSize;
    for (int32_t child : children) {
      Put32(p, static_cast<uint32_t>(child));
      p += kChildSize;
    }
  }
  out->append(body);
  out->append(image_size - out->size(), static_cast<char>(kPagePadding));
  if (sizes) *sizes = {static_cast<uint16_t>(stored), static_cast<uint16_t>(expanded)};
  return Status::Ok();
}

Status DecodePage(std::string_view bytes, PageImage* out) {
  if (bytes.size() < kUnitSize || bytes.size() % kUnitSize != 0 || bytes.size() > kMaxPageSize)
    return Status::Internal(kCheckPageClass);
  const char* p = bytes.data();
  size_t stored = Get16(p + kPageStoredSize);
  size_t expanded = Get16(p + kPageExpandedSize);
  size_t accounted = Get16(p + kPageAccountedSize);
  size_t count = Get16(p + kPageRecordCount);
  auto level = static_cast<uint8_t>(p[kPageLevel]);
  if (static_cast<size_t>(ClassOfSize(stored)) * kUnitSize != bytes.size())
    return Status::Internal(kCheckPageClass);
  // A stored page always holds a record: pages are freed with their last one.
  if (count == 0) return Status::Internal(kCheckPageHeader);
  if (expanded > accounted) return Status::Internal(kCheckAccounted);
  size_t fixed = kPageHeaderSize + (level > 0 ? kChildSize * count : 0);
  if (stored < fixed || stored > expanded) return Status::Internal(kCheckPageHeader);
  out->position = Get32(p + kPageOwnPosition);
  out->level = level;
  out->accounted_size = static_cast<uint16_t>(accounted);
  out->children.clear();
  if (level > 0) {
    out->children.reserve(count);
    for (size_t i = 0; i < count; ++i)
      out->children.push_back(Get32(p + kPageHeaderSize + kChildSize * i));
  }
  std::string_view body = bytes.substr(fixed, stored - fixed);
  // The thread's buffer for the expanded stream, used again for every page it reads.
  thread_local std::string expanded_stream;
  if (stored < expanded) {
    VDB_RETURN_IF_ERROR(ExpandStream(body, expanded - fixed, &expanded_stream));
    body = expanded_stream;
  }
  VDB_RETURN_IF_ERROR(DecodeRecordStream(body, count, &out->records));
  if (level > 0) {
    for (const Record& r : out->records)
      if (r.Length() != r.header_length) return Status::Internal(kCheckPageHeader);
  }
  return Status::Ok();
}

}  // namespace cantaro::vdb
