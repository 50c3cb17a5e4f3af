// A page in memory: its records as a weight-balanced search tree (each node knows the size
// of its subtree), the child page of each record of an index page, the accounted size, and
// the bookkeeping the page cache keeps.
//
// The tree's shape decides where a page splits (the record at the root divides it), so
// the balancing rule is part of the file format's behaviour: after an insertion, at each
// node on the way back up with left count L and right count R, the right child is rotated
// up when R > L and R - L exceeds the size of its left subtree, and the left child when
// L > R and L - R exceeds the size of its right subtree. A page read from disk is rebuilt
// perfectly balanced (the record at position n/2 of n is the root, recursively).
//
// Nodes are indices into the page's own pool; index 0 (kNil) is the empty sentinel that
// ends every branch. A node index stays valid until the record is erased or the page is
// split or reloaded; `version()` changes whenever that may have happened.
//
// Searches rarely read the records' own bytes. The page keeps a prefix common to all its
// headers (not necessarily the longest one); a searched header that differs from it lies
// before or after the whole page. Each node keeps its header's length and the 8 header
// bytes after the prefix, big-endian in an integer and zero-padded past the end, which
// decide most comparisons. For headers alike in those bytes (key values of one artist),
// each node also keeps how many leading bytes its header shares with its parent's and
// the 8 bytes from there on; a search carries how many bytes it shares with the node it
// just left, and when that differs from what the next node shares with the same header,
// the order is known without bytes. Only two headers that agree on both sets of 8 bytes
// and go on past them are compared byte by byte. Rotations and erases recompute the
// shared lengths of the few nodes whose parent changed. The prefix is exact after Load
// and SplitInto, shrinks when an insert needs it (the nodes are re-packed then), and
// stays as it is on Erase.
//
// An exact search (Find) of a page that has not changed since the one before answers from
// a small table when every header of the page ends within the 8 bytes after the prefix, as
// a data record's and a memo segment's do (a table, a kind, a record number and a few
// bytes more): a node's packed bytes and its header's length then say all of the header
// past the prefix, so the slot the two hash to leads to the node without a walk down the
// tree, one cache line a level. The record's own first bytes, which the caller copies
// next, confirm the prefix; no other node can match. The table is made at the second exact
// search of the same content, so that a page changed between searches (a counter's, at
// every add) never makes one; it has twice as many slots as the page has records, and
// any change of the page drops it.
//
// The page keeps the record stream it produced last for its next encoding (KeptStream,
// page_stream.h), with the encodings a change may have altered marked stale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug_assert.h"
#include "vdb/storage/format.h"
#include "vdb/storage/page_exact.h"
#include "vdb/storage/page_stream.h"
#include "vdb/storage/record.h"

namespace cantaro::vdb {

class alignas(128) Page {
 public:
  using Node = int32_t;
  static constexpr Node kNil = 0;

  Page(int32_t number, uint8_t level);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  int32_t number() const { return number_; }
  void set_number(int32_t number) { number_ = number; }
  uint8_t level() const { return level_; }
  bool IsIndex() const { return level_ > 0; }
  size_t Count() const { return nodes_[root_].count; }
  bool Empty() const { return root_ == kNil; }
  // 13 + (record length + 5, + 4 in an index page) per record.
  uint32_t accounted_size() const { return accounted_; }
  // Changes whenever node indices may have changed meaning; unique across all pages, so
  // a (number, version) pair never names another page's node.
  uint64_t version() const { return version_; }
  // Changes on every modification (records or children).
  uint64_t modification() const { return modification_; }

  // Navigation; kNil when there is no such record.
  Node Root() const { return root_; }
  Node First() const { return first_; }
  Node Last() const { return last_; }
  Node Next(Node n) const;
  Node Prev(Node n) const;
  Node Find(std::string_view header) const;
  // Find for each header in its page, the searches stepping down their trees together.
  template <size_t N>
  static void FindEach(const Page* const (&pages)[N], const std::string_view (&headers)[N],
                       Node (&found)[N]);
  Node LastNotGreater(std::string_view header) const;
  Node LastLess(std::string_view header) const;
  Node FirstGreater(std::string_view header) const;
  size_t SubtreeCount(Node n) const { return nodes_[n].count; }
  // Starts bringing the page's first lines and its own exact table into the processor's
  // cache, without reading the page.
  void PrefetchPage() const {
    __builtin_prefetch(this);
    exact_.Prefetch();
  }
  // Then what else a search reads first: the root node when there is no exact table, or
  // a table too large for the page's own.
  void PrefetchSearch() const {
    if (!exact_.Ready()) {
      __builtin_prefetch(&nodes_[root_]);
    } else {
      exact_.PrefetchLarge();
    }
  }
  // Starts bringing the bytes of the record at `n` into the processor's cache (a record
  // about to be copied, or the next one a scan will ask for). Past its first few lines a
  // long record's copy brings in the rest itself.
  void PrefetchRecord(Node n) const {
    const std::string& bytes = nodes_[n].record.bytes;
    const char* at = bytes.data();
    // One prefetch per line, entered at the record's line count instead of a loop.
    switch ((std::min<size_t>(bytes.size(), 512) + 63) / 64) {
      case 8: __builtin_prefetch(at + 448); [[fallthrough]];
      case 7: __builtin_prefetch(at + 384); [[fallthrough]];
      case 6: __builtin_prefetch(at + 320); [[fallthrough]];
      case 5: __builtin_prefetch(at + 256); [[fallthrough]];
      case 4: __builtin_prefetch(at + 192); [[fallthrough]];
      case 3: __builtin_prefetch(at + 128); [[fallthrough]];
      case 2: __builtin_prefetch(at + 64); [[fallthrough]];
      default: __builtin_prefetch(at);
    }
  }
  // The look-ahead of an exact search through the page's table, in stages that each read
  // only what the one before started to bring in, so that the stages of many searches
  // overlap where each search would wait for its reads in turn: AimExact (which reads
  // the page's first lines) finds the slot of `header` and starts bringing it in,
  // ReachExact reads the slot and starts bringing in its node, LandExact reads the node
  // and, when it is the header's, the record's bytes (see LoadLines). Nothing
  // happens for a page without a table of its present content. Changes nothing.
  struct Ahead {
    const uint16_t* slot = nullptr;
    uint64_t head = 0;
    size_t length = 0;
    Node node = kNil;
  };
  void AimExact(std::string_view header, Ahead* a) const;
  void ReachExact(Ahead* a) const {
    a->node = a->slot ? *a->slot : kNil;
    if (a->node != kNil) __builtin_prefetch(&nodes_[a->node]);
  }
  void LandExact(const Ahead& a) const {
    if (a.node == kNil) return;
    const NodeData& x = nodes_[a.node];
    if (x.head == a.head && x.record.header_length == a.length) LoadLines(x.record.bytes);
  }
  // Reads one byte of each line of `bytes` (the first 512), so that the lines are in the
  // processor's cache when the bytes are used. Loads, not prefetches: the look-ahead's
  // reads go to memory nothing has touched lately, and a prefetch there is often dropped
  // (measured: with prefetches the scan still waited for most of these lines when copying
  // the record). The loads are independent of one another and of what follows, so they
  // are under way together.
  static void LoadLines(std::string_view bytes) {
    const size_t size = std::min<size_t>(bytes.size(), 512);
    for (size_t at = 0; at < size; at += 64) LoadLine(bytes.data() + at);
  }
  static void LoadLine(const void* at) {
    const char byte = *static_cast<const volatile char*>(at);
    asm volatile("" : : "r"(byte));
  }
  Node LeftOf(Node n) const { return nodes_[n].left; }
  Node RightOf(Node n) const { return nodes_[n].right; }

  const Record& RecordAt(Node n) const { return nodes_[n].record; }
  std::string_view HeaderAt(Node n) const { return nodes_[n].record.Header(); }
  int32_t ChildAt(Node n) const { return nodes_[n].child; }
  void SetChild(Node n, int32_t child);

  // Inserts `record` (with `child` for an index page). Returns kNil, changing nothing,
  // when a record with the same header is present.
  Node Insert(Record record, int32_t child = 0);
  // Removes the record at `n`.
  void Erase(Node n);

  // Replaces the content by `records` (increasing order) and their children, perfectly
  // balanced; the accounted size is recomputed.
  void Load(std::vector<Record> records, std::vector<int32_t> children);
  // The same for a page read from the file, without allocating where the page has room
  // from its content before: each record's bytes are swapped with those of a node of
  // the page (`records` keeps the nodes' old buffers, to be decoded into again).
  void LoadFrom(std::vector<Record>* records, const std::vector<uint32_t>& children);
  // Makes a page the cache no longer needs a new, empty page with `number` and `level`,
  // as the constructor would, keeping the memory it holds for its next content.
  void Reset(int32_t number, uint8_t level);
  // Splits at the record at the root of the tree: the right subtree moves to `right`
  // (an empty page of the same level), and the dividing record joins the side with fewer
  // records (the left when it has fewer). Requires at least two records.
  void SplitInto(Page* right);
  // Moves every record into `other` (an empty page of this level) and makes this page an
  // empty page one level higher (the root split).
  void MoveAllInto(Page* other);

  // The records and children in order.
  void Collect(std::vector<const Record*>* records, std::vector<int32_t>* children) const;
  // The children in record order.
  void CollectChildren(std::vector<int32_t>* children) const;

  // The record stream of the page's records (EncodeRecordStream over Collect's records,
  // byte for byte), made from the kept stream and the encodings of the records changed
  // since; it becomes the kept stream. The reference stays valid until the page changes.
  const std::string& RecordStream();
  // Gives back the kept stream's memory (the next encoding makes every record afresh).
  void DropKeptStream() { stream_.Drop(); }
  bool HasKeptStream() const { return stream_.HasStream(); }
  // The memory the kept stream and its slots take.
  size_t KeptStreamBytes() const { return stream_.Bytes(); }

  // What a lookup reads of a page, of its own and of the cache's bookkeeping, lies in the
  // page's first two cache lines (the page is aligned to the pair), which the processor
  // fetches together, and in the lines of the exact table, which begin with its slots and
  // end with its state and the page's prefix (see PrefetchPage).
 private:
  struct NodeData;
  std::vector<NodeData> nodes_;
  Node root_ = kNil;
  int32_t number_;
  Node first_ = kNil, last_ = kNil;  // kept up to date: scans ask for them often
  uint8_t level_;
  uint64_t version_ = 0;
  uint64_t modification_ = 0;

 public:
  // The page cache's bookkeeping of the page (page_cache.h), all in one place; what a
  // lookup's stamp reads and writes (last use, ring links) lies in the page's first
  // lines. Nothing but the cache and PagePin touches it.
  struct CacheEntry {
    Page* ring_prev = nullptr;
    Page* ring_next = nullptr;
    uint64_t last_use = 0;
    uint64_t load_stamp = 0;
    uint32_t reserve_share = 0;  // what the reserve counts for it while it is there
    int16_t pins = 0;
    bool dirty = false;
    bool reserved = false;  // dropped by the trim, kept in the cache's reserve
  };
  CacheEntry cache;

 private:
  uint32_t accounted_ = kAccountedBase;
  mutable ExactTable exact_;
  std::string prefix_;  // common to every header of the page; meaningless when empty

 public:
  // Encoded image kept by write-back for the modification it was made from.
  std::string encoded;
  uint64_t encoded_modification = ~uint64_t{0};

 private:
  // A node is one cache line, aligned to one: a step down the tree reads a single line,
  // which holds what the search compares (the header's length is the record's own) and
  // the record's place, so that the node found leads to the record bytes without
  // another read. The fields after the record fill the tail the record leaves unused.
  // Node indices and counts are 16 bits: a page's stream (at most 15 KB, two bytes or
  // more per record) holds far fewer than 65,536 records, and a page splits long before.
  struct alignas(64) NodeData {
    [[no_unique_address]] Record record;
    uint16_t shared = 0;  // bytes in common with the parent's header (the root: prefix)
    uint16_t left = kNil, right = kNil;
    uint64_t head = 0;    // the 8 header bytes after the prefix (see above)
    uint64_t packed = 0;  // the 8 header bytes from `shared` on
    uint16_t parent = kNil;
    uint16_t count = 0;
    int32_t child = 0;
  };
  static_assert(sizeof(NodeData) == 64, "a node takes one cache line");

  // A searched header on its way down: `side` is -1 or 1 when it sorts before or after
  // every header of the page, else 0. `shared` is how many bytes it has in common with
  // the last node compared (at first, with the prefix) and `went` 1 or -1 when it went
  // on to that node's right or left child; `head` holds its 8 bytes after the prefix and
  // `packed` its 8 bytes from `packed_at`.
  struct Probe {
    std::string_view header;
    int side = 0;
    int went = 0;
    size_t shared = 0;
    uint64_t head = 0;
    size_t packed_at = ~size_t{0};
    uint64_t packed = 0;

    Node Go(const NodeData& from, bool right) {
      went = right ? 1 : -1;
      return right ? from.right : from.left;
    }
  };

  // Counts a change of the records or children (and drops the exact table).
  void Modified() {
    ++modification_;
    exact_.Drop();
  }
  // Whether an exact search of the present content answers from the table, which it
  // makes when this is the second.
  bool UseExactTable() const;
  void MakeExactTable() const;
  // The exact search through the table (which must be there).
  Node FindExact(std::string_view header) const;
  // FindEach for the pages without a table of their present content (the others' are
  // found already).
  template <size_t N>
  static void SearchEach(const Page* const (&pages)[N], const std::string_view (&headers)[N],
                         Node (&found)[N]);

  uint32_t Share(const Record& r) const {
    return static_cast<uint32_t>(r.Length()) + kAccountedPerRecord +
           (IsIndex() ? kAccountedPerChild : 0);
  }
  Probe MakeProbe(std::string_view header) const;
  // The sign of (probe's header - node's header) for `n`, a child of the node the probe
  // was last compared with (the root at first); moves the probe on to `n`. Requires
  // probe->side == 0.
  int Step(Probe* probe, Node n) const;
  // Step's comparison when the 8 bytes after the prefix are the same.
  int StepPast(Probe* probe, const NodeData& x) const;
  // Recomputes what `n` (kNil: nothing) shares with its parent, or with the prefix;
  // `from` is a length they are known to share.
  void Rebase(Node n, size_t from = 0);
  // Finds the first and the last node by walking the tree.
  void FindEnds();
  // Sets the prefix to the first `length` bytes of `header` and re-packs every node.
  void SetPrefix(std::string_view header, size_t length);
  // Lengthens the prefix to all that the page's headers share (after a split).
  void ExtendPrefix();
  Node Alloc(Record record, int32_t child);
  void Free(Node n);
  void Recount(Node n) {
    nodes_[n].count = nodes_[nodes_[n].left].count + nodes_[nodes_[n].right].count + 1;
  }
  void ReplaceInParent(Node old_node, Node new_node);
  Node RotateLeft(Node x);
  Node RotateRight(Node x);
  Node Balance(Node x);
  Node Build(std::vector<Record>& records, std::vector<int32_t>& children, size_t lo, size_t hi,
             Node parent);
  // Links nodes lo to hi - 1 (records in order) into a perfectly balanced subtree.
  Node Link(Node lo, Node hi, Node parent);
  Node CopySubtree(Page* to, Node from, Node parent);
  void FreeSubtree(Node n);
  void Touch();
  // The position of `n` in the page's order (0 for the first record).
  size_t RankOf(Node n) const;
  // The node at position `rank` (below Count()).
  Node NodeAt(size_t rank) const;

  std::vector<Node> free_;
  // The nodes of the page's content before Reset, kept for LoadFrom's records.
  std::vector<NodeData> spare_nodes_;
  KeptStream stream_;
};

// Scoped use of a page that must stay cached (the cache never drops a pinned page).
class PagePin {
 public:
  explicit PagePin(Page* page) : page_(page) {
    if (page_) ++page_->cache.pins;
  }
  ~PagePin() {
    if (page_) {
      CANTARO_ASSERT(page_->cache.pins > 0);
      --page_->cache.pins;
    }
  }
  PagePin(const PagePin&) = delete;
  PagePin& operator=(const PagePin&) = delete;

 private:
  Page* page_;
};

}  // namespace cantaro::vdb
