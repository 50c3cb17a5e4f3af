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
// between calls (hints and cursors keep a page number and a version stamp and are
// re-checked). What it keeps between calls is its leaf list (leaf_list.h), which it makes
// once the index has kept its shape for a while; the state of a scan is the scan's own,
// a TreeCursor (tree_cursor.h) handed to each step, and that of a look-ahead a
// LookupsAhead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vdb/storage/leaf_list.h"
#include "vdb/storage/page_store.h"
#include "vdb/storage/record.h"
#include "vdb/storage/status.h"
#include "vdb/storage/tree_cursor.h"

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

  // The plain searches take an optional cursor (tree_cursor.h), the scan state of the
  // caller that steps through the records: a step whose header is the cursor's record
  // goes on from there without a search, an exact lookup of the record after it (or of
  // one its leaf's range holds) is answered from its leaf, and every search that answers
  // places the cursor on its answer. Without a cursor nothing is remembered between calls.

  // The record with exactly `header` (false when there is none). The empty header finds
  // nothing.
  Result<bool> Find(std::string_view header, Record* out, TreeCursor* cursor = nullptr);
  // The first record whose header is greater than `header`.
  Result<bool> NextAfter(std::string_view header, Record* out, TreeCursor* cursor = nullptr);
  // The last record whose header is smaller than `header`, the empty record excepted.
  Result<bool> PreviousBefore(std::string_view header, Record* out, TreeCursor* cursor = nullptr);
  // Find and NextAfter without the copy: the record where the tree holds it (nullptr when
  // there is none), valid until the next call on this tree or a change of its pages.
  Result<const Record*> FindInPlace(std::string_view header, TreeCursor* cursor = nullptr);
  Result<const Record*> NextAfterInPlace(std::string_view header, TreeCursor* cursor = nullptr);
  // Two records at once (a record and its memo lie in leaves of their own), found through
  // the leaf list with the two searches run side by side, so that each waits for memory
  // while the other does. True when both are found so: they stay where the tree holds
  // them, as FindInPlace's, until the next call on this tree or a change of its pages.
  // False when either is not (no leaf list, a record absent, a page not read): the one
  // found so, if any, is given all the same (the other nullptr), and the caller looks up
  // with FindInPlace what it was not given.
  // `ahead`, when given, holds the lookups a look-ahead foresaw (see PrefetchFinds).
  Result<bool> FindBothInPlace(std::string_view a, std::string_view b, const Record** found_a,
                               const Record** found_b, LookupsAhead* ahead = nullptr);
  // A scan's look-ahead: the records after the cursor's record, which must be `header`'s,
  // in its leaf, at most `count` of them, where the tree holds them (valid as
  // FindInPlace's); fewer at the leaf's end, none when the cursor is stale. Their bytes have been
  // read (Page::LoadLines), so they are in the processor's cache.
  size_t Following(const TreeCursor& cursor, std::string_view header, const Record** out,
                   size_t count);
  // A hint that exact lookups of `headers` come soon (FindBothInPlace's pairs, a record's
  // header and its memo's, when `paired`): starts bringing what they will read into the
  // processor's cache, all of them together, and keeps the leaves found for the pairs in
  // `ahead` for their lookups. Changes nothing a lookup answers. At most kMostAhead
  // headers are looked at.
  static constexpr size_t kMostAhead = 2 * LookupsAhead::kMost;
  void PrefetchFinds(const std::string_view* headers, size_t count, bool paired,
                     LookupsAhead* ahead);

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
  // The same for a page that is not in the cache, known by its first header and its
  // level (a changed page kept as its image by the store).
  Status UpdateReference(std::string_view first_header, int level, int32_t old_number,
                         int32_t new_number);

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
  Result<bool> PrevIn(Page* page, std::string_view header, Reached* out);
  Result<bool> FirstIn(Page* page, Reached* out);
  Page* HintPage(const Hint& hint);
  Status VerifyPage(Page* page, std::string* last, bool* have_last, uint64_t* count,
                    std::unordered_set<int32_t>* seen);

  // The leaf and node of the cursor's record when the cursor is fresh for a step from
  // `header` (see tree_cursor.h), else nullptr.
  Page* CursorLeaf(const TreeCursor& cursor, std::string_view header);
  // Places `cursor` on `node` of `leaf` (`listed`: the leaf's position in the list, if
  // known), and starts bringing the record and its successor into the processor's cache:
  // the caller copies the record next, and a forward scan asks for the successor.
  static void Place(TreeCursor* cursor, const Page* leaf, Page::Node node,
                    size_t listed = ~size_t{0});
  // The first non-empty leaf after `leaf` (before it, when not `forwards`) in the list when
  // the list holds and places `edge_header`, the last (first) record of `leaf`, there; else
  // nullptr (the descent decides). `listed`: the position of `leaf` in the list if known
  // (it is checked), and on return that of the leaf returned.
  Page* ListedNeighbour(const Page& leaf, std::string_view edge_header, bool forwards,
                        size_t* listed);

  // The tree's leaves in order (leaf_list.h), made once the index has kept its shape for
  // a while; CurrentList gives it while it is fresh, else nullptr.
  TreeShape Shape() const { return TreeShape{structure_, store_->Epoch(), store_->RootNumber()}; }
  LeafList* CurrentList() { return leaves_.FreshFor(Shape()) ? &leaves_ : nullptr; }
  // The leaf the list proposes for `header`, nullptr when there is no list (yet).
  Page* ListedLeafFor(std::string_view header);
  // Makes the list; false when the index cannot be listed (bounds out of order, a
  // damaged index page) or is too small to be worth it.
  bool MakeLeafList();
  Status CollectLeaves(Page* page, std::string_view bound);
  // The positions foreseen in `ahead` for the lookup of `headers`, if it is the next one
  // foreseen.
  static bool TakeForeseen(LookupsAhead* ahead, const LeafList& list,
                           const std::string_view (&headers)[2], size_t (&positions)[2]);
  void IndexChanged() { ++structure_; }

  PageStore* store_;
  LeafList leaves_;
  uint64_t structure_ = 1;  // changes with every change of an index page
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
