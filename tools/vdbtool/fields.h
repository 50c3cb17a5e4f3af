// The columns of a table as vdbtool reads and writes them: every field element, then the
// memos; each value as text and back.
//
// Texts: a string without its trailing blanks; numbers in decimal; packed decimals with
// their places. A song table's release date is a date: written as YYYY-MM-DD (or as its
// day number with --dates day), read as a day number, YYYY-MM-DD or the form's picture
// (MM/DD/YYYY); no date is an empty text or 0. A date the date functions cannot
// represent (before 1 January 1801, after 31 December 2099, a negative day) is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vdb/records/table.h"

namespace cantaro::tools {

struct Column {
  std::string label;     // "SNG:ARTIST", "NAME[2]" for an array element
  int field = -1;        // index into the table's fields, or -1 for a memo
  uint32_t element = 0;  // array element
  int memo = -1;
  bool date = false;  // a day number shown as a date
};

// The columns of `table`; `song` marks the song table's release date as a date.
std::vector<Column> Columns(const vdb::VdbTable& table, bool song);

// The column `name` (a CSV header) stands for: matched without case, with or without the
// table's prefix ("SNG:"), blanks ignored, so that the song form's labels ("File Number",
// "Release Date") name their fields. -1 when none does.
int ColumnNamed(const std::vector<Column>& columns, const std::string& name);

enum class DateForm { kIso, kDay };

// The text of a column of the record `record` (memos from the table's memo buffers).
std::string ColumnText(const vdb::VdbTable& table, const Column& column, const uint8_t* record,
                       DateForm dates);

// Room for the text of a number, a date or a field shown in hex, reused from row to row.
struct ColumnScratch {
  char number[48];
  std::string text;
};
// ColumnText without a copy: a view of the text in the record or the memo buffer, or in
// `scratch` for the values that are made; valid until either changes.
std::string_view ColumnView(const vdb::VdbTable& table, const Column& column, const uint8_t* record,
                            DateForm dates, ColumnScratch* scratch);

// Stores `text` (ANSI) into a column of `record`; false with `why` when it does not fit
// or does not read.
bool SetColumn(vdb::VdbTable& table, const Column& column, uint8_t* record, const std::string& text,
               std::string* why);

// Reads a date: a day number, YYYY-MM-DD or MM/DD/YYYY; empty and 0 are no date (0).
// False when the text is none of these or names a day outside 1801-2099.
bool ReadDate(const std::string& text, int32_t* day);
// A day number as YYYY-MM-DD; "" for 0, the number itself when it is not a valid date.
std::string IsoDate(int32_t day);

}  // namespace cantaro::tools
