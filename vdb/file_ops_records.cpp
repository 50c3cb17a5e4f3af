// The record layer as the operations use it: key values, OEM images, memos and the
// stored table definition of a table.
#include <algorithm>
#include <cstring>

#include "platform/charset.h"
#include "values/locale.h"
#include "vdb/file_ops_storage.h"
#include "vdb/format.h"
#include "vdb/table_definition.h"
#include "vdb/table_headers.h"

namespace cantaro::vdb {
namespace {

void Reverse(uint8_t* p, size_t n) { std::reverse(p, p + n); }

void Invert(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(0xFF - p[i]);
}

// Encodes one component of `field` from `image` into `out` (field size bytes).
void EncodeComponent(const VdbTable& table, const VdbKey& key, const VdbField& f,
                     const uint8_t* image, uint8_t* out, bool descending) {
  // The encodings aim at one thing: comparing the key bytes as unsigned values, first byte first,
  // must give the order of the field's values. Exactly n bytes are written for each type, which is
  // what lets KeyValueOfImage place components side by side.
  const uint32_t n = f.total_size;
  const uint8_t* src = image + f.offset;
  switch (f.type) {
    case 2: case 6:
      std::memcpy(out, src, n);
      Reverse(out, n);
      // Toggling the sign bit puts negative numbers before positive ones. A 16-bit -1 (FF FF)
      // becomes 7F FF, and 1 (stored 01 00) becomes 80 01.
      out[0] ^= 0x80;
      break;
    case 3: case 7:
      std::memcpy(out, src, n);
      Reverse(out, n);
      break;
    case 8: case 9:
      std::memcpy(out, src, n);
      Reverse(out, n);
      // A larger magnitude must sort lower among negatives, hence the full inversion. Single -2.0
      // becomes 3F FF FF FF, -1.0 becomes 40 7F FF FF, and 1.0 becomes BF 80 00 00.
      if (out[0] & 0x80) Invert(out, n); else out[0] |= 0x80;
      break;
    case 10: {
      std::memcpy(out, src, n);
      // The bytes already run from high to low, so nothing is reversed. A nonzero high half of the
      // first byte means negative: 05 becomes 85, while F5 loses its sign half, turns to 85 and is
      // inverted to 7A.
      bool negative = n > 0 && (out[0] & 0xF0) != 0;
      if (negative) out[0] &= 0x0F;
      if (n > 0) out[0] ^= 0x80;
      if (negative) Invert(out, n);
      break;
    }
    case 18:
      std::memcpy(out, src, n);
      values::CollateKeyText(reinterpret_cast<char*>(out), n, key.NoCase(), table.Oem());
      break;
    case 19: {
      std::memset(out, 0, n);
      // What lies behind the terminator must not reach the key, or equal texts would get different
      // keys. Without a terminator the whole field counts as text.
      const void* end = std::memchr(src, 0, n);
      size_t len = end ? static_cast<const uint8_t*>(end) - src : n;
      std::memcpy(out, src, len);
      values::CollateKeyText(reinterpret_cast<char*>(out), n, key.NoCase(), table.Oem());
      break;
    }
    case 20: {
      std::memset(out, 0, n);
      // The length byte comes from the record, so it is capped at the n - 1 characters that can
      // follow it. A field of size 0 has no length byte to read.
      size_t len = n ? std::min<size_t>(src[0], n - 1) : 0;
      if (len) std::memcpy(out, src + 1, len);
      values::CollateKeyText(reinterpret_cast<char*>(out), n, key.NoCase(), table.Oem());
      break;
    }
    default:  // 1, 22 and anything else: the bytes as they are
      std::memcpy(out, src, n);
      break;
  }
  // This has to come last, since inverting turns around an order that is already complete: 85
  // before 86 becomes 7A after 79.
  if (descending) Invert(out, n);
}

// A field of size 0 counts as blank in each branch, because all_of holds for an empty range and
// the text case tests the size before reading p[0].
bool FieldIsBlank(const VdbField& f, const uint8_t* image) {
  const uint8_t* p = image + f.offset;
  switch (f.type) {
    case 18: case 22:
      return std::all_of(p, p + f.total_size, [](uint8_t c) { return c == ' '; });
    case 19: case 20:
      return f.total_size == 0 || p[0] == 0;
    default:
      return std::all_of(p, p + f.total_size, [](uint8_t c) { return c == 0; });
  }
}

// Converts in place and leaves terminators, the bytes behind them and length bytes alone.
// Converting a length byte as if it were a character could change the length of the text.
void ConvertTexts(const VdbTable& table, uint8_t* image, bool to_oem) {
  for (const VdbField& f : table.fields) {
    char* p = reinterpret_cast<char*>(image + f.offset);
    size_t n = 0;
    if (f.type == 18) {
      n = f.total_size;
    } else if (f.type == 19) {
      const void* end = std::memchr(p, 0, f.total_size);
      n = end ? static_cast<const char*>(end) - p : f.total_size;
    } else if (f.type == 20 && f.total_size > 0) {
      n = std::min<size_t>(static_cast<uint8_t>(p[0]), f.total_size - 1);
      ++p;
    } else {
      continue;
    }
    if (to_oem) platform::AnsiToOem(p, n); else platform::OemToAnsi(p, n);
  }
}

// The segment number goes in high byte first so that tree order is segment order: 255 (00 FF)
// comes before 256 (01 00). ExistingSegments relies on this to return segments in sequence.
std::string MemoHeader(uint32_t table_id, uint32_t record_number, uint8_t memo, uint16_t segment) {
  std::string h = KindPrefix(table_id, kKindMemo);
  AppendId(h, record_number);
  h.push_back(static_cast<char>(memo));
  h.push_back(static_cast<char>(segment >> 8));
  h.push_back(static_cast<char>(segment & 0xFF));
  return h;
}

// The segments to store for a memo's current content.
std::vector<std::string> MemoSegments(const VdbTable& table, const VdbMemo& memo) {
  std::string content;
  if (memo.Blob()) {
    // The length must not exceed the buffer's size, as that many bytes are read from it.
    content.assign(memo.buffer.data(), memo.length);
  } else {
    // Trailing spaces of a text memo are not stored, so an all-blank memo yields no segments.
    // LoadRecordMemos fills the spaces in again.
    size_t n = memo.buffer.size();
    while (n > 0 && memo.buffer[n - 1] == ' ') --n;
    content.assign(memo.buffer.data(), n);
  }
  // The conversion works on the copy; the memo's own buffer stays ANSI.
  if (table.Oem() && !memo.Raw()) platform::AnsiToOem(content.data(), content.size());
  std::vector<std::string> segments;
  if (memo.Blob()) {
    if (content.empty()) return segments;
    std::string first;
    // The first blob segment starts with the length in four bytes, low byte first: 300 gives 2C 01
    // 00 00. It can therefore be four bytes longer than the others, whose content still starts at
    // multiples of kMemoSegmentSize.
    for (int i = 0; i < 4; ++i) first.push_back(static_cast<char>(memo.length >> (8 * i)));
    first.append(content.substr(0, kMemoSegmentSize));
    segments.push_back(first);
    for (size_t at = kMemoSegmentSize; at < content.size(); at += kMemoSegmentSize)
      segments.push_back(content.substr(at, kMemoSegmentSize));
  } else {
    for (size_t at = 0; at < content.size(); at += kMemoSegmentSize)
      segments.push_back(content.substr(at, kMemoSegmentSize));
  }
  return segments;
}

// The existing segment records of one memo of a record, in order.
Result<std::vector<Record>> ExistingSegments(VdbTable& table, uint32_t record_number, uint8_t memo) {
  std::vector<Record> out;
  std::string prefix = KindPrefix(table.table_id, kKindMemo);
  AppendId(prefix, record_number);
  prefix.push_back(static_cast<char>(memo));
  // The bare prefix sorts before the longer headers that begin with it, so the first NextAfter
  // finds the lowest segment. The walk ends before a caller deletes anything.
  std::string at = prefix;
  for (;;) {
    Record r;
    Result<bool> found = TreeOf(table).NextAfter(at, &r);
    if (!found.ok()) return found.status();
    if (!*found || r.Header().substr(0, prefix.size()) != prefix) break;
    at = std::string(r.Header());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

// The components' sizes must add up to no more than key_length, since each one is written at the
// running offset without a bounds check.
std::string KeyValueOfImage(const VdbTable& table, const VdbKey& key, const uint8_t* image) {
  std::string value(key.key_length, '\0');
  size_t at = 0;
  for (const KeyComponent& c : key.components) {
    const VdbField& f = table.fields[c.field];
    EncodeComponent(table, key, f, image, reinterpret_cast<uint8_t*>(value.data() + at),
                    c.descending);
    at += f.total_size;
  }
  return value;
}

// One component with content is enough to keep the entry. For a blank optional key BuildKey stores
// no entry at all.
bool KeyBlankInImage(const VdbTable& table, const VdbKey& key, const uint8_t* image) {
  if (!key.Optional()) return false;
  for (const KeyComponent& c : key.components)
    if (!FieldIsBlank(table.fields[c.field], image)) return false;
  return true;
}

// Neither function asks whether the table is an OEM one; the caller tests table.Oem() first, as
// BuildKey does. Calling one twice would convert the texts twice.
void ImageTextsToOem(const VdbTable& table, uint8_t* image) { ConvertTexts(table, image, true); }
void ImageTextsFromOem(const VdbTable& table, uint8_t* image) { ConvertTexts(table, image, false); }

// Brings the stored segments in line with the memo buffers, touching just what differs. After an
// error the changes already made stay in the tree.
Status StoreRecordMemos(VdbTable& table, uint32_t record_number) {
  BTree& tree = TreeOf(table);
  for (size_t m = 0; m < table.memos.size(); ++m) {
    std::vector<std::string> segments = MemoSegments(table, table.memos[m]);
    Result<std::vector<Record>> existing = ExistingSegments(table, record_number, static_cast<uint8_t>(m));
    if (!existing.ok()) return existing.status();
    for (size_t s = 0; s < segments.size(); ++s) {
      std::string header = MemoHeader(table.table_id, record_number, static_cast<uint8_t>(m),
                                      static_cast<uint16_t>(s));
      const Record* old = nullptr;
      for (const Record& r : *existing)
        if (r.Header() == header) old = &r;
      // An unchanged segment is left alone, so saving a record whose memos were not edited writes
      // no memo segments.
      if (old && old->Data() == segments[s]) continue;
      if (old) {
        Result<bool> gone = tree.Delete(header);
        if (!gone.ok()) return gone.status();
      }
      if (Status st = tree.Insert(Record(header, segments[s])); !st.ok()) return st;
    }
    for (const Record& r : *existing) {
      std::string_view h = r.Header();
      // Segments past the new end are removed, or a shortened memo would get its old tail back on
      // loading. Going from five segments to two deletes numbers 2, 3 and 4.
      uint16_t number = static_cast<uint16_t>(static_cast<uint8_t>(h[h.size() - 2]) << 8 |
                                              static_cast<uint8_t>(h[h.size() - 1]));
      if (number < segments.size()) continue;
      Result<bool> gone = tree.Delete(h);
      if (!gone.ok()) return gone.status();
    }
  }
  return Status::Ok();
}

// A memo without stored segments ends up blank: spaces for text, zeros and length 0 for a blob.
// Nothing of the previous record's memo remains in the buffer.
Status LoadRecordMemos(VdbTable& table, uint32_t record_number) {
  for (size_t m = 0; m < table.memos.size(); ++m) {
    VdbMemo& memo = table.memos[m];
    Result<std::vector<Record>> segments = ExistingSegments(table, record_number, static_cast<uint8_t>(m));
    if (!segments.ok()) return segments.status();
    std::string content;
    uint32_t blob_length = 0;
    for (size_t s = 0; s < segments->size(); ++s) {
      std::string_view data = (*segments)[s].Data();
      if (memo.Blob() && s == 0) {
        for (int i = 0; i < 4 && i < static_cast<int>(data.size()); ++i)
          blob_length |= uint32_t{static_cast<uint8_t>(data[i])} << (8 * i);
        // The length bytes must go before the data is appended, or they would become content and
        // be converted with it.
        data.remove_prefix(std::min<size_t>(4, data.size()));
      }
      content.append(data);
    }
    if (table.Oem() && !memo.Raw()) platform::OemToAnsi(content.data(), content.size());
    size_t n = std::min(content.size(), memo.buffer.size());
    std::memcpy(memo.buffer.data(), content.data(), n);
    if (memo.Blob()) {
      // Content beyond the buffer is cut off, and the length follows: a stored 300 bytes read into
      // a buffer of 256 gives length 256.
      memo.length = std::min<uint32_t>(blob_length, static_cast<uint32_t>(n));
      std::fill(memo.buffer.begin() + n, memo.buffer.end(), '\0');
    } else {
      std::fill(memo.buffer.begin() + n, memo.buffer.end(), ' ');
    }
  }
  return Status::Ok();
}

// Goes by the table's memo list and collects each memo's segments before deleting them, so the
// search never continues from a tree that is changing under it.
Status EraseRecordMemos(VdbTable& table, uint32_t record_number) {
  for (size_t m = 0; m < table.memos.size(); ++m) {
    Result<std::vector<Record>> segments = ExistingSegments(table, record_number, static_cast<uint8_t>(m));
    if (!segments.ok()) return segments.status();
    for (const Record& r : *segments) {
      Result<bool> gone = TreeOf(table).Delete(r.Header());
      if (!gone.ok()) return gone.status();
    }
  }
  return Status::Ok();
}

Status WriteNewTableStructure(VdbTable& table) {
  Result<uint32_t> id = NextId(table);
  if (!id.ok()) return id.status();
  // The id must be set before WriteDefinitionAndCounters runs, which puts it into the headers it
  // writes. It stays set if a later step fails.
  table.table_id = *id;
  BTree& tree = TreeOf(table);
  // The name record's header holds no table id, so a search by name can find the id stored as its
  // data.
  std::string name_header(1, static_cast<char>(kKindTableName));
  name_header.append(table.table_name);
  std::string id_bytes;
  AppendId(id_bytes, *id);
  if (Status s = tree.Insert(Record(name_header, id_bytes)); !s.ok()) return s;
  return WriteDefinitionAndCounters(table);
}

Status WriteDefinitionAndCounters(VdbTable& table) {
  BTree& tree = TreeOf(table);
  const uint32_t id = table.table_id;
  std::string stream = EncodeStoredDefinition(StoredDefinitionOf(table));
  // The test for block 0 makes even an empty stream store one block. A stream of exactly two block
  // sizes gives two full blocks and no short one.
  for (size_t block = 0, at = 0; at < stream.size() || block == 0; ++block, at += kDefinitionBlockSize) {
    std::string header = KindPrefix(id, kKindDefinition);
    header.push_back(static_cast<char>(block & 0xFF));
    header.push_back(static_cast<char>(block >> 8));
    if (Status s = tree.Insert(Record(header, stream.substr(at, kDefinitionBlockSize))); !s.ok())
      return s;
  }
  return WriteFreshCounters(table);
}

Result<std::string> LoadDefinitionStream(VdbTable& table, uint32_t table_id) {
  std::string stream;
  // The block number has two bytes in the header, low byte first as written by
  // WriteDefinitionAndCounters, which limits the search to 0x10000 blocks.
  for (uint32_t block = 0; block < 0x10000; ++block) {
    std::string header = KindPrefix(table_id, kKindDefinition);
    header.push_back(static_cast<char>(block & 0xFF));
    header.push_back(static_cast<char>(block >> 8));
    Record r;
    Result<bool> found = TreeOf(table).Find(header, &r);
    if (!found.ok()) return found.status();
    if (!*found) {
      // A missing block reads as zeros; the stream ends at the first missing block after
      // which no block follows.
      Record next;
      Result<bool> more = TreeOf(table).NextAfter(header, &next);
      if (!more.ok()) return more.status();
      if (!*more || !HasPrefix(next.Header(), table_id, kKindDefinition)) break;
      stream.append(kDefinitionBlockSize, '\0');
      continue;
    }
    stream.append(r.Data());
    // A short block can only be the last one, which saves a search. After a full last block the
    // next Find fails and the check for a following block ends the loop.
    if (r.Data().size() < kDefinitionBlockSize) break;
  }
  return stream;
}

// A definition that cannot be decoded and one that differs both give 47, while a failed read keeps
// its own status.
Status CompareStoredDefinition(VdbTable& table) {
  Result<std::string> stream = LoadDefinitionStream(table, table.table_id);
  if (!stream.ok()) return stream.status();
  StoredDefinition stored;
  if (!DecodeStoredDefinition(*stream, &stored)) return Status::Error(47);
  return DiffersInStructure(stored, table) ? Status::Error(47) : Status::Ok();
}

}  // namespace cantaro::vdb
