// Record headers of one table's records, built and taken apart (the layouts are in
// format.h): data records, key entries, counter records and the kind prefixes that
// bound every search made for a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vdb/records/table.h"
#include "vdb/storage/record.h"

namespace cantaro::vdb {

// A 4-byte id, most significant byte first, as record headers hold it.
void AppendId(std::string& out, uint32_t id);
// The first 4 bytes; 0 when fewer. (Inline, as HasPrefix and EntryRecordNumber: every
// step of a scan takes a few headers apart.)
inline uint32_t ReadId(std::string_view bytes) {
  if (bytes.size() < 4) return 0;
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i) id = id << 8 | static_cast<uint8_t>(bytes[i]);
  return id;
}

// table id, 0xF3, record number.
std::string DataHeader(uint32_t table_id, uint32_t record_number);
// table id and one index byte (0xF3 for data, the key number for key entries).
std::string KindPrefix(uint32_t table_id, uint8_t index_byte);

// table id, key number, key value, and for a key with duplicates the record number.
std::string KeyEntryHeader(const VdbTable& table, const VdbKey& key, std::string_view value,
                           uint32_t record_number);

// True when `header` is a record of this table with this index byte.
inline bool HasPrefix(std::string_view header, uint32_t table_id, uint8_t index_byte) {
  return header.size() >= 5 && ReadId(header) == table_id &&
         static_cast<uint8_t>(header[4]) == index_byte;
}

// The record number a key entry names (header tail for duplicates, data otherwise).
inline uint32_t EntryRecordNumber(const VdbKey& key, const Record& entry) {
  const std::string_view header = entry.Header();
  if (key.Duplicates()) return header.size() >= 4 ? ReadId(header.substr(header.size() - 4)) : 0;
  return ReadId(entry.Data());
}
// The record number of a data record header.
inline uint32_t DataRecordNumber(std::string_view header) {
  return header.size() >= 9 ? ReadId(header.substr(5)) : 0;
}

}  // namespace cantaro::vdb
