/*
 * Builds the headers that records are stored and searched under. Ids go in most significant byte
 * first, so comparing headers byte by byte orders equal prefixes by number: 255 (00 00 00 FF)
 * before 256 (00 00 01 00).
 */
#include "vdb/records/table_headers.h"

#include "vdb/storage/format.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::vdb {

void AppendId(std::string& out, uint32_t id) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(id >> shift));
}

std::string DataHeader(uint32_t table_id, uint32_t record_number) {
  // Made in place and copied once: every read of a record makes one.
  char h[9];
  Put32Be(h, table_id);
  h[4] = static_cast<char>(kKindData);
  Put32Be(h + 5, record_number);
  return std::string(h, sizeof h);
}

std::string KindPrefix(uint32_t table_id, uint8_t index_byte) {
  std::string h;
  AppendId(h, table_id);
  h.push_back(static_cast<char>(index_byte));
  return h;
}

std::string KeyEntryHeader(const VdbTable& table, const VdbKey& key, std::string_view value,
                           uint32_t record_number) {
  std::string h = KindPrefix(table.table_id, key.number);
  h.append(value);
  // Keeps entries with equal values distinct, as the tree refuses a second equal header;
  // EntryRecordNumber reads these last 4 bytes back.
  if (key.Duplicates()) AppendId(h, record_number);
  return h;
}

}  // namespace cantaro::vdb
