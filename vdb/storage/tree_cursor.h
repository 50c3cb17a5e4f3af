// Where a scan of a BTree stands between two of its steps: the leaf holding the record the
// scan was answered with last, that record's node there, and the leaf's place in the
// tree's leaf list. The scan (a sequence, a record scan, a key build) owns its cursor and
// hands it to every step; nothing else reads or moves it.
//
// A cursor holds no pointer into a page. A step goes on from the cursor's record only
// when the page with the cursor's number is still the page it was (Page::version, unique
// to one page's present node layout) and the cursor's node there holds the header the
// step starts from; otherwise the step searches from the root, as one without a cursor
// does. So a cursor left behind by changes, a page dropped and read again, or a cursor
// handed to another tree costs a search, never a wrong answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vdb/storage/leaf_list.h"
#include "vdb/storage/page.h"

namespace cantaro::vdb {

class TreeCursor {
 public:
  // Forgets the place: the next step searches from the root.
  void Reset() { *this = TreeCursor(); }
  // Whether a step has placed the cursor (it may be stale all the same).
  bool placed() const { return version_ != 0; }

 private:
  friend class BTree;
  int32_t page_ = 0;
  uint64_t version_ = 0;  // 0: not placed
  Page::Node node_ = Page::kNil;
  // The successor of node_ in its leaf, taken when the cursor was placed: good while the
  // page's modification is still `modification_` (a forward scan's next step needs it).
  Page::Node next_ = Page::kNil;
  uint64_t modification_ = 0;
  // The leaf's position in the tree's leaf list, when the scan reached it through the
  // list (checked before use).
  size_t listed_ = ~size_t{0};
};

// The exact lookups a scan's look-ahead ran ahead of (BTree::PrefetchFinds), in their
// order, with the leaves the leaf list proposed for them: a lookup that comes as foreseen
// (BTree::FindBothInPlace) takes its leaves from here instead of searching the list
// again, and its pages' lines are in the processor's cache already. The scan that looks
// ahead owns it, beside its cursor. A leaf is only ever a proposal (leaf_list.h), so one
// that the list has moved on from since costs a search, never a wrong answer.
class LookupsAhead {
 public:
  static constexpr size_t kMost = 16;  // pairs
  void Reset() { *this = LookupsAhead(); }

 private:
  friend class BTree;
  struct Foreseen {
    char header[2][16];  // headers of up to 16 bytes (a record's and a memo segment's)
    size_t length[2];
    size_t position[2];
  };
  Foreseen foreseen_[kMost];
  size_t count_ = 0, next_ = 0;
  // The look-ahead's fingers in the leaf list (it runs some records before the lookups,
  // in the same streams, so the lookups' own fingers stay theirs).
  LeafList::Fingers fingers_;
};

}  // namespace cantaro::vdb
