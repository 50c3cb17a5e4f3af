#include "vdb/storage/units.h"

namespace cantaro::vdb {

Status UnitAllocator::GiveBack(int cls, uint32_t unit) {
  auto i = static_cast<uint32_t>(cls);
  if (layout_->end[cls] - layout_->start[cls] < i) return Status::Internal(kCheckUnits);
  uint32_t last = layout_->end[cls] - i;
  if (last != unit) VDB_RETURN_IF_ERROR(Move(last, unit));
  layout_->end[cls] -= i;
  return Status::Ok();
}

// Slides class i-1 down, page by page, until the gap below class i is large enough; each
// slide needs a page-sized gap below class i-1, made the same way. Class 1 never slides.
Result<bool> UnitAllocator::MakeGapBelow(int i, uint32_t need) {
  while (GapBelow(i) < need) {
    int j = i - 1;
    if (j < 2) return false;
    auto made = MakeGapBelow(j, static_cast<uint32_t>(j));
    if (!made.ok() || !*made) return made;
    auto uj = static_cast<uint32_t>(j);
    if (layout_->Pages(j) > 0)
      VDB_RETURN_IF_ERROR(Move(layout_->end[j] - uj, layout_->start[j] - uj));
    layout_->start[j] -= uj;
    layout_->end[j] -= uj;
  }
  return true;
}

// Makes the gap above class i hold `need` units: the class above moves its first page to
// its end when it holds two or more pages, else slides up (with its page) by the units
// missing. Class 59 has the end of the file above it.
Status UnitAllocator::MakeRoomAbove(int i, uint64_t need) {
  while (GapAbove(i) < need) {
    int k = i + 1;
    auto uk = static_cast<uint32_t>(k);
    if (layout_->Pages(k) >= 2) {
      VDB_RETURN_IF_ERROR(MakeRoomAbove(k, uk));
      VDB_RETURN_IF_ERROR(Move(layout_->start[k], layout_->end[k]));
      layout_->start[k] += uk;
      layout_->end[k] += uk;
    } else {
      auto missing = static_cast<uint32_t>(need - GapAbove(i));
      VDB_RETURN_IF_ERROR(MakeRoomAbove(k, missing));
      if (layout_->Pages(k) == 1)
        VDB_RETURN_IF_ERROR(Move(layout_->start[k], layout_->start[k] + missing));
      layout_->start[k] += missing;
      layout_->end[k] += missing;
    }
  }
  if (uint64_t{layout_->end[kMaxClass]} * kUnitSize + kHeaderSize + kMaxPageSize > 0xFFFFFFFFu)
    return Status::Internal(kCheckUnits);  // the file would outgrow 32-bit offsets
  return Status::Ok();
}

Result<uint32_t> UnitAllocator::Take(int cls) {
  if (cls < 1 || cls > kMaxClass) return Status::Internal(kCheckPageTooLarge);
  auto i = static_cast<uint32_t>(cls);
  if (cls >= 2) {
    // Try on a copy first, so that nothing moves when the gap cannot be made.
    ClassLayout saved = *layout_;
    dry_ = true;
    auto possible = MakeGapBelow(cls, i);
    dry_ = false;
    *layout_ = saved;
    if (!possible.ok()) return possible.status();
    if (*possible) {
      auto made = MakeGapBelow(cls, i);
      if (!made.ok()) return made.status();
      layout_->start[cls] -= i;
      return layout_->start[cls];
    }
  }
  VDB_RETURN_IF_ERROR(MakeRoomAbove(cls, i));
  uint32_t unit = layout_->end[cls];
  layout_->end[cls] += i;
  return unit;
}

Status UnitAllocator::Compact() {
  for (int i = 2; i <= kMaxClass; ++i) {
    auto ui = static_cast<uint32_t>(i);
    if (layout_->Pages(i) <= 1) {
      uint32_t target = layout_->end[i - 1];
      if (layout_->start[i] == target) continue;
      uint32_t size = layout_->end[i] - layout_->start[i];
      if (size > 0) VDB_RETURN_IF_ERROR(Move(layout_->start[i], target));
      layout_->start[i] = target;
      layout_->end[i] = target + size;
    } else {
      while (GapBelow(i) >= ui) {
        VDB_RETURN_IF_ERROR(Move(layout_->end[i] - ui, layout_->start[i] - ui));
        layout_->start[i] -= ui;
        layout_->end[i] -= ui;
      }
    }
  }
  return Status::Ok();
}

}  // namespace cantaro::vdb
