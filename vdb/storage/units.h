// Assignment of page units to size classes at write-back, and compaction.
//
// Every change of a range that displaces a page goes through the mover, called while the
// ranges still show the page at its old place: mover(from_unit, to_unit) must renumber
// the page (reading it first when it is not cached) and update the one reference to it.
#pragma once

#include <cstdint>
#include <functional>

#include "vdb/storage/file_header.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

using PageMover = std::function<Status(uint32_t from_unit, uint32_t to_unit)>;

class UnitAllocator {
 public:
  UnitAllocator(ClassLayout* layout, PageMover mover) : layout_(layout), mover_(std::move(mover)) {}

  // Gives the units of the page at `unit` back to `cls`: the last page of the class moves
  // into them and the class shrinks by one page. The caller has renumbered the page that
  // left `unit` already.
  Status GiveBack(int cls, uint32_t unit);

  // Takes units for one page of `cls` and returns its first unit: below the class when
  // the gap there holds a page (or can be made to by sliding lower classes down), else at
  // the end of the class after making room above it (class 1 always at its end).
  Result<uint32_t> Take(int cls);

  // After assignment: classes with at most one page slide down to touch the class below;
  // fuller classes move their last page below their first while the gap holds one.
  Status Compact();

 private:
  uint32_t GapBelow(int i) const { return layout_->start[i] - layout_->end[i - 1]; }
  uint64_t GapAbove(int i) const {
    return i == kMaxClass ? ~uint64_t{0} : layout_->start[i + 1] - layout_->end[i];
  }
  Status Move(uint32_t from, uint32_t to) { return dry_ ? Status::Ok() : mover_(from, to); }
  // Makes the gap below class i hold at least `need` units; false when impossible.
  Result<bool> MakeGapBelow(int i, uint32_t need);
  Status MakeRoomAbove(int i, uint64_t need);

  ClassLayout* layout_;
  PageMover mover_;
  bool dry_ = false;
};

}  // namespace cantaro::vdb
