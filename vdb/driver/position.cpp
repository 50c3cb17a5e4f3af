/*
 * Turns a table's current record into a position text and back again. The getters build the text,
 * the reset functions leave the sequence standing at it for a later read, and the get-at functions
 * fetch the record at once. Each text is length-checked before it is decoded.
 * PerformPositionOperation picks the function for a driver call.
 */
#include "vdb/driver/position.h"

#include "values/messages.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/file_ops.h"
#include "vdb/driver/sequence.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/table_headers.h"

namespace cantaro::vdb {

std::string GetFilePosition(const VdbTable& table) {
  std::string text;
  AppendId(text, table.current_record);
  return text;
}

// The value is taken from the saved image, so later edits to the record buffer don't change it.
// With a 10-byte key the text has 14 bytes.
std::string GetKeyPosition(const VdbTable& table, const VdbKey& key) {
  std::string text = GetFilePosition(table);
  text += KeyValueOfImage(table, key, table.saved_image.data());
  return text;
}

Status ResetFilePosition(VdbTable& table, const std::string& text) {
  if (text.size() < 4) return Status::Error(values::kMsgRecordNotFound);
  table.sequence.mode = kSeqFileAtPointer;
  table.sequence.key = -1;
  // Bytes 00 00 01 02 give record 258. Nothing is read here: if that record is gone, the next read
  // looks for a neighbour.
  std::string header = DataHeader(table.table_id, ReadId(text));
  table.sequence.position.assign(header.begin(), header.end());
  return Status::Ok();
}

Status ResetKeyPosition(VdbTable& table, const VdbKey& key, const std::string& text) {
  if (text.size() < 4 + size_t{key.key_length}) return Status::Error(values::kMsgRecordNotFound);
  SetKeyAtValuePointer(table, key, text.substr(4, key.key_length), ReadId(text));
  return Status::Ok();
}

Status GetAtFilePosition(VdbTable& table, const std::string& text) {
  // Cleared before the checks, so a refused text also leaves no current record.
  ClearCurrent(table);
  if (text.size() < 4) return Status::Error(values::kMsgRecordNotFound);
  uint32_t number = ReadId(text);
  if (number == 0) return Status::Error(values::kMsgRecordNotFound);
  return FetchRecord(table, number);
}

Status GetAtKeyPosition(VdbTable& table, const VdbKey& key, const std::string& text) {
  ClearCurrent(table);
  if (text.size() < 4 + size_t{key.key_length}) return Status::Error(values::kMsgRecordNotFound);
  uint32_t number = ReadId(text);
  std::string header = KeyEntryHeader(table, key, text.substr(4, key.key_length), number);
  Record entry;
  Result<bool> found = KeyTree(table, key).Find(header, &entry);
  if (!found.ok()) return found.status();
  // A key without duplicates is looked up by value alone, so the entry found may by now belong to
  // another record.
  if (!*found || EntryRecordNumber(key, entry) != number)
    return Status::Error(values::kMsgRecordNotFound);
  return FetchRecord(table, number);
}

Result<bool> PerformPositionOperation(DriverCall& call) {
  VdbTable& t = *call.table;
  const std::string& text = call.texts[0];
  Status status = Status::Ok();
  switch (call.operation) {
    case kOpGetFilePosition: call.text_result = GetFilePosition(t); return true;
    case kOpGetKeyPosition: call.text_result = GetKeyPosition(t, *call.key); return true;
    case kOpResetFilePosition: status = ResetFilePosition(t, text); break;
    case kOpResetKeyPosition: status = ResetKeyPosition(t, *call.key, text); break;
    case kOpGetAtFilePosition: status = GetAtFilePosition(t, text); break;
    case kOpGetAtKeyPosition: status = GetAtKeyPosition(t, *call.key, text); break;
    default: return false;
  }
  // Failures travel as a status; false is kept for operations not handled here.
  if (!status.ok()) return status;
  return true;
}

}  // namespace cantaro::vdb
