// The driver's state of one table: VdbTable with its VdbField, VdbKey and VdbMemo,
// built from a file declaration on the first operation that reaches it.
//
// Building (BuildTable) copies the declaration's three texts (trailing blanks removed; a
// null pointer gives an absent text), the record buffer and length, and makes:
//   - one VdbField per field-list entry after the leading group (which must be a group
//     describing the record: else 75). Types outside a nested group must be one of
//     1 2 3 6 7 8 9 10 18 19 20 22 (else 79);
//   - one VdbKey per key declaration; a component naming a field with more than one
//     element gives 75;
//   - one VdbMemo per memo declaration, with a buffer of the declared size whose address
//     is stored back into the declaration.
// Limits (47): more than 240 keys, a memo over 64000 bytes, and any record the file can
// never hold. A data record is 9 header bytes plus the image and must fit a page record
// of at most 15076 bytes, so the longest storable image is 15067 bytes: record lengths
// from 15068 to 15104 pass the general 15104-byte limit but are refused here with 47 at
// declaration time, rather than failing with an internal error at the first write. Keys
// longer than that (a component may repeat a field) are refused the same way.
//
// The table is owned by the driver (see driver.h); the declaration's driver slot, and the
// key and memo slots, point into it without owning it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vdb/records/driver_decl.h"
#include "vdb/storage/btree.h"

namespace cantaro::vdb {

class VdbFile;
class RecordSet;

// State bits of a table (tested and updated around every operation).
inline constexpr uint32_t kStateOpen = 0x001;
inline constexpr uint32_t kStateCurrent = 0x002;
inline constexpr uint32_t kStateLogout = 0x004;
inline constexpr uint32_t kStateStream = 0x008;
inline constexpr uint32_t kStateLocked = 0x010;
inline constexpr uint32_t kStateSequence = 0x020;
inline constexpr uint32_t kStateWrite = 0x040;
inline constexpr uint32_t kStateExclusive = 0x080;
inline constexpr uint32_t kStateIndexBuilt = 0x100;
inline constexpr uint32_t kStateSequence2 = 0x200;

// Limits of a declaration.
inline constexpr uint32_t kDeclMaxKeys = 240;
inline constexpr uint32_t kDeclMaxRecordLength = 15104;
inline constexpr uint32_t kDeclMaxImage = 15067;  // 15076 - 9 header bytes
inline constexpr uint32_t kDeclMaxMemoSize = 64000;

struct VdbField {
  uint8_t type = 0;
  uint32_t offset = 0;
  std::optional<std::string> name;
  uint32_t element_count = 1;
  uint32_t total_size = 0;
  // Group membership: 0 outside any nested group, else 1 + the 0-based position of the
  // enclosing group field. Stored and compared as a number by the table definition.
  uint16_t group = 0;
  uint16_t position = 0;               // 0-based among the fields
  uint8_t decimal_places = 0;          // decimal types
  uint8_t element_size = 0;            // decimal types
  uint32_t string_size = 0;            // string types
  std::optional<std::string> picture;  // string types
  bool InGroup() const { return group != 0; }
};

struct KeyComponent {
  uint16_t field = 0;  // 0-based index into VdbTable::fields
  bool descending = false;
};

struct VdbKey {
  KeyDecl* decl = nullptr;
  std::optional<std::string> leading;
  std::optional<std::string> label;
  uint32_t attributes = 0;
  std::vector<KeyComponent> components;
  uint8_t number = 0;          // 0-based position in the declaration
  bool runtime_index = false;  // declared with no components and attribute 0x4000
  uint32_t key_length = 0;     // sum of the component sizes

  bool Duplicates() const { return (attributes & kKeyDuplicates) != 0; }
  bool Optional() const { return (attributes & kKeyOptional) != 0; }
  bool NoCase() const { return (attributes & kKeyNoCase) != 0; }
  bool Index() const { return (attributes & kKeyIndex) != 0; }
};

struct VdbMemo {
  MemoDecl* decl = nullptr;
  std::optional<std::string> leading;
  std::optional<std::string> label;
  uint8_t flags = 0;
  uint32_t size = 0;
  std::vector<char> buffer;  // declared size; its address is stored in the declaration
  uint32_t length = 0;       // a blob's current length
  bool Blob() const { return (flags & kMemoBlob) != 0; }
  bool Raw() const { return (flags & kMemoRaw) != 0; }
};

// The sequence state (see sequence.h).
struct SequenceState {
  int mode = 0;
  int key = -1;                   // 0-based key number, -1 for physical order
  std::vector<uint8_t> position;  // a data-record header or a key entry header
  // Where the sequence's steps stand in the tree they walk (the key's, or the file's for
  // record order): each step goes on from there without a search.
  TreeCursor cursor;
  // The lookups of data records and memos its look-ahead foresaw (see sequence.cpp).
  LookupsAhead ahead;
  // Steps of a scan in key order left before it looks ahead again (see sequence.cpp).
  uint32_t ahead_left = 0;
};

struct VdbTable {
  FileDecl* decl = nullptr;
  std::optional<std::string> name_text;
  std::optional<std::string> second_text;
  std::optional<std::string> owner_text;
  uint8_t attributes = 0;
  uint8_t* record = nullptr;
  uint32_t record_length = 0;
  std::vector<VdbField> fields;
  // 0x80 at every byte of the record that a text field holds, 0 elsewhere (record_length
  // bytes; empty when the table was not built from a declaration): a record whose texts
  // hold no byte above 0x7F needs no character-set conversion.
  std::vector<uint8_t> text_mask;
  std::vector<VdbKey> keys;
  std::vector<VdbMemo> memos;

  uint32_t state = 0;
  unsigned access_mode = 0;
  int last_error = 0;
  int last_operation = 0;

  // Open-table state.
  std::string full_name;   // completed path plus "\!" and table name unless UNNAMED
  std::string table_name;  // upper case, "UNNAMED" without a table part
  uint32_t table_id = 0;
  VdbFile* file = nullptr;  // shared physical file (not owned)
  uint32_t current_record = 0;
  SequenceState sequence;
  std::vector<uint8_t> saved_image;
  std::vector<uint8_t> stored_image;
  std::string position_text;
  bool full_build = false;
  // Position hints of the counter records (0xF3 for data, else the key number), so that
  // the counters an add or delete changes are found without a search from the root.
  std::vector<std::pair<uint8_t, Hint>> counter_hints;

  // One-shot read requests and the hold/watch state of the current record.
  bool hold_request = false;
  bool watch_request = false;
  bool no_memo_request = false;
  int hold_seconds = -1;  // -1: no limit (HoldNext)
  bool held = false;
  bool read_under_watch = false;
  bool memos_read = true;

  // Open access brackets (access_bracket.h) and the operations run under the current
  // taking of the access lock.
  int access_brackets = 0;
  int bracket_operations = 0;

  // The records the sequential reads fetch (record_scan.h); null: every record.
  std::shared_ptr<const RecordSet> fetch_only;

  bool IsOpen() const { return (state & kStateOpen) != 0; }
  bool Oem() const { return (attributes & kFileOem) != 0; }
  // The key whose declaration is `key`, or nullptr when the key is not this table's.
  VdbKey* FindKey(const KeyDecl* key);
  // Size of a key value.
  uint32_t KeyLength(const VdbKey& key) const { return key.key_length; }
};

// Text of a declaration with trailing blanks removed; nullopt for a null pointer.
std::optional<std::string> DeclString(const DeclText& text);

// Builds the table object of `decl`. On success stores it in `*out` and sets the key and
// memo slots of the declarations (and the memo buffers); returns 0. On failure returns
// 47, 75, 79 or 8 and changes nothing in the declaration.
[[nodiscard]] int BuildTable(FileDecl* decl, std::unique_ptr<VdbTable>* out);

// Clears the declaration's slots that point into `table` (before it is discarded).
void DetachTable(VdbTable& table);

}  // namespace cantaro::vdb
