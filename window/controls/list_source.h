// What a list control shows: the rows of its source.
//
// A list bound to a record queue (source descriptor 0x1a) takes, as its source variable
// in the window's variable list, a pointer to an object of a class derived from
// ListSource; the application's queue implements it. A list bound to a text of choices
// (0x19) takes a NUL-terminated text whose choices are separated by "|".
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace cantaro::window {

// One cell value: a number (dates as day numbers, times as time values) or a text.
using CellValue = std::variant<int32_t, double, std::string>;

class ListSource {
 public:
  virtual ~ListSource() = default;
  // The number of rows.
  virtual int RowCount() const = 0;
  // The number of fields a row has.
  virtual int FieldCount() const = 0;
  // The value of field `field` (1-based) of row `row` (0-based); an empty text for a
  // field or row that does not exist.
  virtual CellValue Cell(int row, int field) const = 0;
};

}  // namespace cantaro::window
