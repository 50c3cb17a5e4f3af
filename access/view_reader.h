// The record sources a view's reader is built from. Every read leaves the record in the
// primary file's record buffer. Results are error codes as posted (0 none, 33 at the end,
// 35 for a position that names no record, 300 + n for a system error n of the sort's
// temporary files); the file's own errors come through unchanged.
//
// Position strings begin with a kind byte: 'K' (key order: the record number, 4 bytes
// most significant first, then the key position of the file), 'F' (record order: the
// record number) or 'S' (sorted: the record number, the sort's generation and the place
// in the sorted entries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"
#include "access/view.h"
#include "access/view_order.h"
#include "access/view_range.h"
#include "access/view_sort.h"
#include "values/expr.h"

namespace cantaro::access {

// The filter stage: AND terms, each tested in turn, then the match in code (if any).
struct ViewFilter {
  std::vector<std::unique_ptr<values::Expression>> terms;
  std::vector<FieldBinding> bindings;  // the fields as bound when the terms were compiled
  std::shared_ptr<ViewMatch> match;
  bool Passes() const;
};

class ViewReader {
 public:
  virtual ~ViewReader() = default;
  // Positions at the start: the next read returns the first (forwards) or last record.
  virtual int Start() = 0;
  // Reads the next record of the view in that direction.
  virtual int Read(bool forward) = 0;
  // The position string of the record last read.
  virtual std::string Position() = 0;
  // The next read, in either direction, returns the record of `position`. A position
  // made by another kind of reader (the view's order changed since) is found by its
  // record number.
  virtual int SetAt(std::string_view position) = 0;
  // Whether the last read ended because the filter's match asked to stop (it then
  // answered 33, and the record it stopped at is the file's current one).
  virtual bool StoppedByMatch() const { return false; }
  // The next read forwards returns the first record whose first `count` order values are
  // not below `values`, backwards the last one not above them. Only the sort stage
  // knows order values; the others go to their start.
  virtual int StartAtValues(std::string_view values, size_t count) {
    (void)values;
    (void)count;
    return Start();
  }
};

// The record number a view position string names (0 when it names none).
uint32_t PositionRecordNumber(std::string_view position);

// Reads `file` (a template or instance declaration) through `key`, or in record order when
// `key` is null, skipping the records `filter` (may be null) rejects. The reading starts
// where the file's sequence stands. Through a key whose leading component the filter
// bounds (view_range.h) the records outside that range are jumped over.
std::unique_ptr<ViewReader> MakeBaseReader(FileDecl* file, KeyDecl* key, const ViewFilter* filter);

// Sorts the records of `file` that pass `filter` by `order` in bounded memory
// (`memory_budget` bytes) and delivers them in that order. Fails with the error that
// stopped it (*error); `runs` gets the number of runs written to disk.
std::unique_ptr<ViewReader> MakeSortReader(FileDecl* file, const ViewFilter* filter,
                                           const std::vector<OrderItem>& order,
                                           size_t memory_budget, int* error, size_t* runs);

}  // namespace cantaro::access
