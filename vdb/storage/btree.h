// The single B-tree of a VDB file over all records of every table and kind, ordered by
// record header (unsigned bytes, a prefix first).
//
// Leaves (level 0) hold records; index pages hold separators, each a header-only copy of
// the first record of its child. The empty record (header length 0) is inserted when the
// root is created and is never deleted nor returned by a search, so every descent finds a
// separator not greater than its key. Pages split by the rule of SplitIfNeeded and are
// never merged; a page disappears only with its last record.
//
// BTree holds no pages itself: it works through a PageStore and keeps no page pointers
// between calls (hints keep a page number and a version stamp and are re-checked).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vdb/storage/page_store.h"
#include "vdb/storage/record.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// A remembered place in the tree for sequential work: a record header and, when still
// valid, the leaf and node that hold it.
struct Hint {
  std::string header;
  int32_t page = 0;
  uint64_t page_version = 0;
  Page::Node node = Page::kNil;
  bool page_known = false;
};

class BTree {
 public:
  explicit BTree(PageStore* store) : store_(store) {}

  // The record with exactly `header` (false when there is none). The empty header finds
  // nothing.
  Result<bool> Find(std::string_view header, Record* out);
  // The first record whose header is greater than `header`.
  Result<bool> NextAfter(std::string_view header, Record* out);
  // Find and NextAfter without the copy: the record where the tree holds it (nullptr when
  // there is none), valid until the next call on this tree or a change of its pages.
  Result<const Record*> FindInPlace(std::string_view header);
  Result<const Record*> NextAfterInPlace(std::string_view header);
  // Two records at once (a record and its memo lie in leaves of their own), found through
  // the leaf list with the two searches run side by side, so that each waits for memory
  // while the other does. True when both are found so: they stay where the tree holds
  // them, as FindInPlace's, until the next call on this tree or a change of its pages.
  // False when either is not (no leaf list, a record absent, a page not read): the one
  // found so, if any, is given all the same (the other nullptr), and the caller looks up
  // with FindInPlace what it was not given.
  Result<bool> FindBothInPlace(std::string_view a, std::string_view b, const Record** found_a,
                               const Record** found_b);
  // A scan's look-ahead. Following gives the records after `header` in its leaf, at most
  // `count` of them, where the tree holds them (valid as FindInPlace's), when `header` is
  // the record the last step of a scan answered with; fewer at the leaf's end, none when
  // it is not. Their bytes have been read (Page::LoadLines), so they are in the processor's
  // cache.
  size_t Following(std::string_view header, const Record** out, size_t count);
  // A hint that exact lookups of `headers` come soon (FindBothInPlace's pairs, a record's
  // header and its memo's, when `paired`): starts bringing what they will read into the
  // processor's cache, all of them together, and keeps the leaves found for the pairs for
  // their lookups (see TakeForeseen). Changes nothing a lookup answers. At most
  // kMostAhead headers are looked at.
  static constexpr size_t kMostAhead = 32;
  void PrefetchFinds(const std::string_view* headers, size_t count, bool paired);
  // The last record whose header is smaller than `header`, the empty record excepted.
  Result<bool> PreviousBefore(std::string_view header, Record* out);

  // Adds a record whose header is not present (kCheckDuplicateInsert otherwise). Needs
  // write mode (kCheckReadOnlyChange); records of 15094 bytes or more are refused
  // (kCheckRecordTooLong). Creates the root with the empty record on first use.
  Status Insert(Record record);
  // Removes the record with `header`; false when there is none.
  Result<bool> Delete(std::string_view header);

  // Hints. SetHint only remembers the header.
  static void SetHint(Hint* hint, std::string_view header);
  // The record at or before the hint's header (the empty record when nothing precedes);
  // the hint then knows its page. False when the tree has no page.
  Result<bool> RefreshHint(Hint* hint, Record* out);
  // Inserts `record`, which the caller guarantees sorts directly after the hint's record,
  // without a search from the root when the hint knows its page; the hint then names it.
  Status AppendAtHint(Hint* hint, Record record);
  // Deletes the hint's record; the hint moves to the previous record.
  Status DeleteAtHint(Hint* hint);

  // Sorted insertion for bulk work (key builds). Records given in increasing header order
  // go into the leaf that took the one before, without a search from the root, while the
  // range of headers the descent to that leaf gave it (from the separator chosen to the
  // next one on the way down) holds them; they are looked for there first. The cursor is
  // only a proposal, checked at every use: a leaf no longer cached, reloaded, split or
  // renumbered since (its version then differs) is found again by a descent, and a leaf
  // keeps at least the range it had while no page splits (a freed neighbour only widens
  // it). Callers Reset the cursor after a write-back or any other change of the tree.
  struct SortedCursor {
    int32_t page = 0;
    uint64_t version = 0;
    bool valid = false;
    bool bounded = false;  // else the leaf's range has no upper end
    std::string lower, upper;
    void Reset() { valid = false; }
  };
  // Inserts `record` unless a record with its header is present: true when inserted,
  // false when present (then *present, when given, points at it where the tree holds it,
  // valid until the next change of the tree). Needs write mode, as Insert.
  Result<bool> InsertSorted(SortedCursor* cursor, Record record, const Record** present);
  // Deletes the record with `header`, records being given in decreasing header order:
  // inside the leaf of the one before, a record other than the leaf's first goes without
  // a search from the root and without a change of any index page (the first, deleted
  // last, takes Delete's way). False when there is none.
  Result<bool> DeleteSorted(SortedCursor* cursor, std::string_view header);

  // Write-back support: after `page` got a new number (its old one `old_number`), updates
  // the one reference to it (the root, or its parent's child entry found by searching from
  // the root with the page's first header). kCheckParentMissing when it cannot be found.
  Status UpdateReference(Page* page, int32_t old_number);

  // Depth-first check of the whole tree: levels, order within and across pages, and that
  // every separator equals its child's first header. For tests and the check tool.
  Status Verify(uint64_t* record_count = nullptr);

 private:
  Result<Page*> Child(Page* parent, Page::Node node);
  Result<Page*> Descend(std::string_view header, int level);
  // Descend to the leaf of `header`, noting the range of headers that leaf takes.
  Result<Page*> DescendToLeafBounded(std::string_view header, SortedCursor* cursor);
  // The leaf the cursor names when it is still that leaf and its range holds `header`.
  Page* CursorLeaf(const SortedCursor& cursor, std::string_view header);
  Status EnsureRoot();
  Status InsertAtLevel(Record record, int level, int32_t child);
  Status SplitIfNeeded(Page* page);
  // Where a descent found its record: the leaf and the record's node there.
  struct Reached {
    Page* leaf = nullptr;
    Page::Node node = Page::kNil;
  };
  Result<bool> NextIn(Page* page, std::string_view header, Reached* out);
  Result<bool> PrevIn(Page* page, std::string_view header, Record* out);
  Result<bool> FirstIn(Page* page, Reached* out);
  Page* HintPage(const Hint& hint);
  Status VerifyPage(Page* page, std::string* last, bool* have_last, uint64_t* count,
                    std::unordered_set<int32_t>* seen);

  // Leaves lately answered from, so that a step next to a record of a cached leaf is
  // answered without a descent. A scan in key order interleaves key entries, data records
  // and memo segments, each in leaves of their own, so a few are remembered, the one used
  // least lately giving way (the key's leaf, used at every step, outlives the leaves
  // of data records and memos met once each). A leaf counts only while its version is the one
  // remembered (the stamp is unique to the page's present content, so a page dropped, reloaded,
  // split or changed by an erase since is never taken for the one remembered; an insertion keeps
  // it, and the leaf then still holds one contiguous range of headers). The leaf's first and last
  // records, taken when it is reached a second time, are kept as node indices (an entry without
  // them yet answers nothing): they stay valid while the version does, and since only an insertion
  // keeps the version, the range they span lies within the leaf's present range. The first 16 bytes
  // of those two headers, packed big-endian with zeros past the end, let a search that lies outside
  // every remembered range (the usual case for the record a key entry names) find so without
  // touching a page: packed bytes that differ order two headers as their whole bytes would. Only a
  // tie needs the page's headers.
  struct Packed {
    uint64_t high = 0, low = 0;
    friend auto operator<=>(const Packed&, const Packed&) = default;
  };
  static Packed Pack(std::string_view header);
  struct KnownLeaf {
    int32_t page = 0;
    uint64_t version = 0;
    Page::Node first = Page::kNil;
    Page::Node last = Page::kNil;
    Packed first_packed;
    Packed last_packed;
    // The page's modification when the ends were taken: unchanged, they still hold.
    uint64_t modification = 0;
    // The node of the record last answered from this leaf: the next step of a scan
    // searches from the record it just returned, whose successor is its next node.
    Page::Node answered = Page::kNil;
    // The successor in the leaf of the node `next_of`, taken when a scan's step answered
    // with that node, good while the page's modification is still `next_modification`
    // (the scan's next step needs it again).
    Page::Node next_of = Page::kNil;
    Page::Node next = Page::kNil;
    uint64_t next_modification = 0;
    // The leaf's position in the leaf list when a scan reached it through the list.
    size_t listed = ~size_t{0};
    // When it was last reached (from known_clock_): the entry used least lately gives way.
    uint64_t used = 0;
  };
  static constexpr int kKnownLeaves = 4;
  // The first non-empty leaf after `leaf` in the list when the list holds and places
  // `last_header`, the last record of `leaf`, there; else nullptr (the descent decides).
  // `listed`: the position of `leaf` in the list if known (it is checked), and on return
  // that of the leaf returned.
  Page* NextListedLeaf(const Page& leaf, std::string_view last_header, size_t* listed);
  // Makes `node` of `leaf` the record a scan's next step goes on from, and starts
  // bringing it and its successor into the processor's cache.
  void AnsweredStep(Page* leaf, KnownLeaf* known, Page::Node node);
  // A remembered leaf, cached and unchanged, whose first header is not greater and whose
  // last header is not smaller than `header`: the neighbours of `header`, if the leaf
  // holds them, are those of the whole tree. nullptr when there is none.
  // `which`, when given, receives the remembered entry of the leaf returned.
  Page* KnownLeafAround(std::string_view header, KnownLeaf** which = nullptr);
  // The entry now remembering `page` (nullptr for an empty page).
  KnownLeaf* RememberLeaf(const Page* page);

  // The leaves in order, each with the least header a descent takes to it: a lookup of a
  // record anywhere in the file (the data record or memo a key entry names) then costs a
  // binary search over one array instead of a search in every index page on the way
  // down. Made from the index pages once the tree's index has stayed unchanged for a few
  // lookups, and dropped whenever an index page changes, the root moves or the store
  // reads its pages afresh. It only ever proposes a leaf: a record is answered from it
  // when that leaf holds it, so a leaf list that is out of date costs a descent, never a
  // wrong answer (a page got by its number is that page of the present tree). A scan's
  // step past the last record of a leaf takes the next leaf from it only while it is up
  // to date: it then holds every leaf in order, so the first record of the next leaf
  // that is not empty is the successor.
  struct FlatLeaf {
    int32_t page = 0;
    uint32_t offset = 0;  // of the bound in flat_bounds_
    uint32_t length = 0;
  };
  // The first 16 bytes of a header as Pack gives them, in one integer: the searches over
  // the list compare keys with one instruction pair and read them from an array of their
  // own, a quarter of a cache line each.
  using FlatKey = unsigned __int128;
  static FlatKey KeyOf(std::string_view header) {
    const Packed p = Pack(header);
    return (static_cast<FlatKey>(p.high) << 64) | p.low;
  }
  // The leaf the list proposes for `header`, nullptr when there is no list (yet).
  Page* FlatLeafFor(std::string_view header);
  // Which fingers a search over the list tries and moves: those of the lookups, those of
  // a scan's look-ahead (which runs some records before the lookups, in the same
  // streams), or none.
  enum class Fingers { kLookups, kAhead, kNone };
  // The positions in the (valid) list of the leaves proposed for `headers`.
  template <size_t N>
  void FlatPositions(const std::string_view (&headers)[N], size_t (&positions)[N],
                     Fingers which = Fingers::kLookups);
  bool FlatLeavesValid() const {
    return flat_structure_ == structure_ && flat_epoch_ == store_->Epoch() &&
           flat_root_ == store_->RootNumber();
  }
  // Positions in the list answered from lately, the one used least lately (among those
  // of its slot, see FingersOf) giving way.
  struct FlatFinger {
    size_t leaf = 0;
    uint64_t used = 0;
  };
  FlatFinger fingers_[4];
  FlatFinger ahead_fingers_[4];
  // The leaves the look-ahead found for the paired lookups it ran ahead of, in their
  // order: a lookup that comes as foreseen takes its positions from here instead of
  // searching the list again, and its pages' lines are in the processor's cache already.
  // A position is only ever a proposal (see above), so one that the list has moved on
  // from since costs a search, never a wrong answer.
  struct Foreseen {
    char header[2][16];  // headers of up to 16 bytes (a record's and a memo segment's)
    size_t length[2];
    size_t position[2];
  };
  Foreseen foreseen_[kMostAhead / 2];
  size_t foreseen_count_ = 0, foreseen_next_ = 0;
  // The positions foreseen for the lookup of `headers`, if it is the next one foreseen.
  bool TakeForeseen(const std::string_view (&headers)[2], size_t (&positions)[2]);
  // The fingers slot `slot` of a search of N headers tries and moves: a paired search's
  // slots (a record and its memo, each following a scan of its own) have two each, a
  // single search all four.
  template <size_t N>
  std::span<FlatFinger> FingersOf(Fingers which, size_t slot) {
    static_assert(N == 1 || N == 2);
    FlatFinger* set = which == Fingers::kAhead ? ahead_fingers_ : fingers_;
    return N == 2 ? std::span<FlatFinger>(set + 2 * slot, 2) : std::span<FlatFinger>(set, 4);
  }
  // Makes the list; false when the index cannot be flattened (bounds out of order, a
  // damaged index page) or is too small to be worth it.
  bool BuildFlatLeaves();
  Status CollectLeaves(Page* page, std::string_view bound);
  void IndexChanged() { ++structure_; }

  PageStore* store_;
  std::vector<FlatLeaf> flat_;
  // The key of each leaf's bound, and one more above every key (so that each position
  // has a next key to compare with).
  std::vector<FlatKey> flat_keys_;
  std::string flat_bounds_;
  uint64_t structure_ = 1;       // changes with every change of an index page
  uint64_t flat_structure_ = 0;  // what the list was made for (0: none)
  uint64_t flat_epoch_ = 0;
  int32_t flat_root_ = 0;
  // The state of the index lookups have waited in, and how many did.
  uint64_t wait_structure_ = 0, wait_epoch_ = 0;
  int32_t wait_root_ = 0;
  uint32_t flat_wait_ = 0;
  static constexpr uint32_t kFlatWait = 64;
  KnownLeaf known_[kKnownLeaves];
  // The entry NextAfterInPlace answered from last (kKnownLeaves: none yet).
  size_t last_step_ = kKnownLeaves;
  uint64_t known_clock_ = 0;
  // Page visits left for the current search: a damaged file whose index pages share
  // children cannot make a search run away.
  uint64_t visits_left_ = 0;
  void StartSearch() { visits_left_ = kMaxVisits; }
  static constexpr uint64_t kMaxVisits = 1 << 16;
};

// Split rule: above 15094 accounted bytes, or above 4096 with more than 20 records.
inline bool NeedsSplit(const Page& page) {
  return page.accounted_size() > kSplitHard ||
         (page.accounted_size() > kSplitSoft && page.Count() > kSplitSoftRecords);
}

}  // namespace cantaro::vdb
