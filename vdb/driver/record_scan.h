// A scan of a table's records in record-number order that leaves the table's state alone
// (its sequence, its current record, its record and memo buffers), and a set of record
// numbers that limits what the table's sequential reads fetch.
//
// A search over every record of a table (a find in the browse) would read the records
// in the order of a key, that is in an order of their own across the file's pages. The
// same records in record-number order lie side by side: each page is read once. So a
// caller scans in record-number order first, collects the records that can pass into a
// RecordSet, and gives the set to the reads in key order, which then step over the key
// entries of every other record without fetching it.
//
// A set holds for the state of the file it was made from: it records the file's change
// counter, and a read uses it only while the file's counter is the same and this station
// has no unwritten changes. Otherwise the reads fetch every record, as without a set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "vdb/records/driver_decl.h"

namespace cantaro::vdb {

class RecordSet {
 public:
  void Add(uint32_t number) {
    const size_t word = number / 64;
    if (word >= bits_.size()) bits_.resize(word + 1 + bits_.size() / 2, 0);
    const uint64_t bit = uint64_t{1} << (number % 64);
    if ((bits_[word] & bit) == 0) ++count_;
    bits_[word] |= bit;
  }
  bool Contains(uint32_t number) const {
    const size_t word = number / 64;
    return word < bits_.size() && (bits_[word] >> (number % 64) & 1) != 0;
  }
  size_t count() const { return count_; }
  // The file's change counter the set was made at.
  uint32_t stamp = 0;

 private:
  std::vector<uint64_t> bits_;
  size_t count_ = 0;
};

// The state of the table's file as the next operation would see it (the access is taken
// and the header read, as by an operation): its change counter in *stamp. False when this
// station has unwritten changes (or the table is not open), when no stamp names the state.
bool FileStamp(FileDecl* file, uint32_t* stamp, int* error);

// One record met by ScanRecords: its number, its image (the record buffer's layout, in
// the program's character set) and, on demand, memo `m`'s content (without padding).
class ScannedRecord {
 public:
  virtual uint32_t number() const = 0;
  virtual std::string_view image() const = 0;
  virtual std::string_view Memo(size_t m) = 0;

 protected:
  ~ScannedRecord() = default;
};

// Visits the data records from record number *next on, in record-number order, at most
// `limit` of them, as one operation of the file (one taking of the access); *next becomes
// the number after the last one visited, 0 at the end of the table. *stamp gets the
// file's change counter that the records were read at. Answers 0 or the error code.
int ScanRecords(FileDecl* file, uint32_t* next, size_t limit, uint32_t* stamp,
                const std::function<void(ScannedRecord&)>& visit);

// The set the table's sequential reads fetch from (null: every record). A read that
// meets a record outside it (while it holds, see above) steps on without fetching, up to
// a few hundred entries a read; then it fetches the record it stands at all the same, so
// that the caller still sees the reading go on.
void SetFetchOnly(FileDecl* file, std::shared_ptr<const RecordSet> set);

}  // namespace cantaro::vdb
