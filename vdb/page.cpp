/*
 * Keeps a page's records in header order in a binary tree whose nodes sit in one vector and refer
 * to each other by index, with a sentinel standing for no node. The bytes shared by all headers
 * are held in prefix_, and each node caches the eight bytes after them, so most search steps
 * compare two integers. Whoever changes prefix_ while nodes exist must renew those cached values.
 * Subtree counts steer the rotations, and accounted_ follows the records' size. Touch gives the
 * page a new version, whereas Insert and SetChild raise just the modification count.
 */
#include "vdb/page.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

namespace cantaro::vdb {

namespace {
// One counter serves all pages, so two pages never receive the same version. Relaxed order is
// enough because the number only has to be unique.
std::atomic<uint64_t> next_version{1};

// CompareHeaders' order (its sign only), eight bytes at a time: searches in a page compare
// short headers that mostly share their first bytes, where a call per comparison costs
// more than the comparing.
static_assert(std::endian::native == std::endian::little, "Compare reads words as little-endian");
inline int Compare(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const char* x = a.data();
  const char* y = b.data();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    // The swap makes the first byte the most significant one. Read as little-endian words, 01 02
    // would be 0x0201 and sort after 02 01, which is 0x0102.
    if (u != v) return __builtin_bswap64(u) < __builtin_bswap64(v) ? -1 : 1;
  }
  for (; i < n; ++i) {
    if (x[i] != y[i]) return static_cast<uint8_t>(x[i]) < static_cast<uint8_t>(y[i]) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The length of the prefix `a` and `b` share.
size_t CommonLength(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
}  // namespace

// Gives the eight bytes after the prefix as a number that compares like the bytes, padded with
// zeros. With a prefix of 5, a 7-byte header ending in 41 42 gives 0x4142000000000000.
uint64_t Page::Pack(std::string_view header) const {
  const size_t from = prefix_.size();
  uint64_t v = 0;
  if (header.size() >= from + 8) {
    std::memcpy(&v, header.data() + from, 8);
  } else if (header.size() > from) {
    std::memcpy(&v, header.data() + from, header.size() - from);
  }
  return __builtin_bswap64(v);
}

void Page::Repack() {
  for (NodeData& d : nodes_) {
    // A count of 0 marks the sentinel and freed nodes, which have no header to pack.
    if (d.count != 0) d.packed = Pack(d.record.Header());
  }
}

// Makes the prefix longer, never shorter, so that the packed bytes cover the part where headers
// differ. With a single record the whole header becomes the prefix.
void Page::ExtendPrefix() {
  if (root_ == kNil) return;
  // The headers are in order, so what the first and the last share, all share.
  std::string_view first = HeaderAt(First());
  size_t n = CommonLength(first, HeaderAt(Last()));
  if (n <= prefix_.size()) return;
  prefix_.assign(first.substr(0, n));
  Repack();
}

// Sets side to -1 or 1 when the header sorts before or after all headers with the prefix. Then
// packed is not filled in, so callers must look at side before using CompareTo. The probe keeps a
// view of the header, which has to outlive it.
Page::Probe Page::MakeProbe(std::string_view header) const {
  Probe probe{header};
  const size_t p = prefix_.size();
  const size_t n = header.size() < p ? header.size() : p;
  int c = n == 0 ? 0 : std::memcmp(header.data(), prefix_.data(), n);
  if (c != 0) {
    probe.side = c < 0 ? -1 : 1;
  } else if (header.size() < p) {
    probe.side = -1;  // a proper prefix of every header
  } else {
    probe.packed = Pack(header);
  }
  return probe;
}

int Page::CompareTo(const Probe& probe, Node n) const {
  const NodeData& d = nodes_[n];
  if (probe.packed != d.packed) return probe.packed < d.packed ? -1 : 1;
  // The same bytes (or padding) up to `end`: a header that ends by then is a prefix of
  // the other, or equal to it.
  const size_t end = prefix_.size() + 8;
  const size_t a = probe.header.size(), b = d.length;
  // Padding can make different headers pack alike. After a prefix of 5, endings 41 and 41 00 give
  // the same number, and the lengths 6 and 7 put the shorter one first.
  if (a <= end || b <= end) return a < b ? -1 : (a > b ? 1 : 0);
  return Compare(probe.header.substr(end), std::string_view(d.record.bytes).substr(end, b - end));
}

void Page::Touch() {
  version_ = next_version.fetch_add(1, std::memory_order_relaxed);
  ++modification_;
}

Page::Page(int32_t number, uint8_t level) : number_(number), level_(level) {
  nodes_.emplace_back();  // the sentinel
  Touch();
}

// Growing the vector can move the nodes, so code that calls this keeps indices, not references,
// across the call.
Page::Node Page::Alloc(Record record, int32_t child, uint64_t packed) {
  Node n;
  if (!free_.empty()) {
    n = free_.back();
    free_.pop_back();
    nodes_[n] = NodeData{};
  } else {
    n = static_cast<Node>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n].packed = packed;
  nodes_[n].length = record.header_length;
  nodes_[n].record = std::move(record);
  nodes_[n].child = child;
  nodes_[n].count = 1;
  return n;
}

void Page::Free(Node n) {
  // Resetting the node brings its count back to 0, which is how Repack knows to pass over it.
  nodes_[n] = NodeData{};
  free_.push_back(n);
}

Page::Node Page::First() const {
  Node n = root_;
  if (n == kNil) return kNil;
  while (nodes_[n].left != kNil) n = nodes_[n].left;
  return n;
}

Page::Node Page::Last() const {
  Node n = root_;
  if (n == kNil) return kNil;
  while (nodes_[n].right != kNil) n = nodes_[n].right;
  return n;
}

// The successor is the leftmost node of the right subtree or, without one, the first ancestor
// reached from its left side. After the last record this gives kNil.
Page::Node Page::Next(Node n) const {
  if (nodes_[n].right != kNil) {
    n = nodes_[n].right;
    while (nodes_[n].left != kNil) n = nodes_[n].left;
    return n;
  }
  Node p = nodes_[n].parent;
  while (p != kNil && nodes_[p].right == n) {
    n = p;
    p = nodes_[p].parent;
  }
  return p;
}

Page::Node Page::Prev(Node n) const {
  if (nodes_[n].left != kNil) {
    n = nodes_[n].left;
    while (nodes_[n].right != kNil) n = nodes_[n].right;
    return n;
  }
  Node p = nodes_[n].parent;
  while (p != kNil && nodes_[p].left == n) {
    n = p;
    p = nodes_[p].parent;
  }
  return p;
}

Page::Node Page::Find(std::string_view header) const {
  if (root_ == kNil) return kNil;
  const Probe probe = MakeProbe(header);
  if (probe.side != 0) return kNil;
  Node n = root_;
  while (n != kNil) {
    int c = CompareTo(probe, n);
    if (c == 0) return n;
    n = c < 0 ? nodes_[n].left : nodes_[n].right;
  }
  return kNil;
}

// Each step to the right leaves behind a candidate, and the last one is the answer. With headers
// A, C and E, searching C gives C here, A from LastLess and E from FirstGreater.
Page::Node Page::LastNotGreater(std::string_view header) const {
  const Probe probe = MakeProbe(header);
  if (probe.side != 0) return probe.side < 0 ? kNil : Last();
  Node n = root_, best = kNil;
  while (n != kNil) {
    int c = CompareTo(probe, n);
    if (c >= 0) {
      best = n;
      if (c == 0) return n;
      n = nodes_[n].right;
    } else {
      n = nodes_[n].left;
    }
  }
  return best;
}

Page::Node Page::LastLess(std::string_view header) const {
  const Probe probe = MakeProbe(header);
  if (probe.side != 0) return probe.side < 0 ? kNil : Last();
  Node n = root_, best = kNil;
  while (n != kNil) {
    // An equal header goes left, which keeps it out of the result.
    if (CompareTo(probe, n) > 0) {
      best = n;
      n = nodes_[n].right;
    } else {
      n = nodes_[n].left;
    }
  }
  return best;
}

Page::Node Page::FirstGreater(std::string_view header) const {
  const Probe probe = MakeProbe(header);
  if (probe.side != 0) return probe.side < 0 ? First() : kNil;
  Node n = root_, best = kNil;
  while (n != kNil) {
    if (CompareTo(probe, n) < 0) {
      best = n;
      n = nodes_[n].left;
    } else {
      n = nodes_[n].right;
    }
  }
  return best;
}

void Page::SetChild(Node n, int32_t child) {
  nodes_[n].child = child;
  ++modification_;
}

// Changes the link from above and new_node's parent, nothing else; the callers set the remaining
// links. The test for kNil keeps the sentinel unwritten.
void Page::ReplaceInParent(Node old_node, Node new_node) {
  Node p = nodes_[old_node].parent;
  if (p == kNil) {
    root_ = new_node;
  } else if (nodes_[p].left == old_node) {
    nodes_[p].left = new_node;
  } else {
    nodes_[p].right = new_node;
  }
  if (new_node != kNil) nodes_[new_node].parent = p;
}

Page::Node Page::RotateLeft(Node x) {
  Node r = nodes_[x].right;
  Node rl = nodes_[r].left;
  ReplaceInParent(x, r);
  nodes_[x].right = rl;
  if (rl != kNil) nodes_[rl].parent = x;
  nodes_[r].left = x;
  nodes_[x].parent = r;
  // x is now below r, so its count must be right before r's is added up from it.
  Recount(x);
  Recount(r);
  return r;
}

Page::Node Page::RotateRight(Node x) {
  Node l = nodes_[x].left;
  Node lr = nodes_[l].right;
  ReplaceInParent(x, l);
  nodes_[x].left = lr;
  if (lr != kNil) nodes_[lr].parent = x;
  nodes_[l].right = x;
  nodes_[x].parent = l;
  Recount(x);
  Recount(l);
  return l;
}

// Rotates when the heavier side exceeds the other by more than its inner subtree's count. With 0
// on the left and a chain of two on the right it turns to one on each side. With 1 on the left, 3
// on the right and 2 of those inner, it stays, since a rotation would give 4 and 0. Returns the
// subtree's top node.
Page::Node Page::Balance(Node x) {
  uint32_t l = nodes_[nodes_[x].left].count;
  uint32_t r = nodes_[nodes_[x].right].count;
  if (r > l && r - l > nodes_[nodes_[nodes_[x].right].left].count) return RotateLeft(x);
  if (l > r && l - r > nodes_[nodes_[nodes_[x].left].right].count) return RotateRight(x);
  return x;
}

// Returns kNil and adds nothing when the header is already present, so replacing a record takes an
// Erase first.
Page::Node Page::Insert(Record record, int32_t child) {
  const std::string_view header = record.Header();
  if (root_ == kNil) {
    prefix_.assign(header);
  } else if (size_t common = CommonLength(prefix_, header); common < prefix_.size()) {
    // The prefix must shrink and the nodes be repacked before the probe is made: ABCD meeting a
    // header ABX becomes AB. After that the new header has the prefix too, so side needs no test
    // below.
    prefix_.resize(common);  // rare: an insert at the page's edge
    Repack();
  }
  const Probe probe = MakeProbe(header);
  Node parent = kNil, cur = root_;
  bool left = false;
  while (cur != kNil) {
    int c = CompareTo(probe, cur);
    if (c == 0) return kNil;
    parent = cur;
    left = c < 0;
    cur = left ? nodes_[cur].left : nodes_[cur].right;
  }
  accounted_ += Share(record);
  // Both header and the probe view the record's bytes, so neither may be read after this move. The
  // size was added beforehand for the same reason.
  Node n = Alloc(std::move(record), child, probe.packed);
  nodes_[n].parent = parent;
  if (parent == kNil) {
    root_ = n;
  } else if (left) {
    nodes_[parent].left = n;
  } else {
    nodes_[parent].right = n;
  }
  for (Node x = parent; x != kNil;) {
    ++nodes_[x].count;
    // After a rotation x lies deeper, and its parent is a node already counted. Going on from the
    // node Balance returns reaches the next ancestor and counts each one once.
    x = nodes_[Balance(x)].parent;
  }
  ++modification_;
  return n;
}

void Page::Erase(Node z) {
  accounted_ -= Share(nodes_[z].record);
  // With two children, z takes over the successor's record and the successor's node is freed
  // instead. Afterwards index z holds the next record, and an index kept for that successor is no
  // longer valid.
  if (nodes_[z].left != kNil && nodes_[z].right != kNil) {
    Node y = nodes_[z].right;
    while (nodes_[y].left != kNil) y = nodes_[y].left;
    nodes_[z].record = std::move(nodes_[y].record);
    nodes_[z].child = nodes_[y].child;
    nodes_[z].packed = nodes_[y].packed;
    nodes_[z].length = nodes_[y].length;
    z = y;
  }
  Node c = nodes_[z].left != kNil ? nodes_[z].left : nodes_[z].right;
  Node p = nodes_[z].parent;
  ReplaceInParent(z, c);
  // Counts are corrected without rotating. The prefix stays as well, since the remaining headers
  // still share it.
  for (Node x = p; x != kNil; x = nodes_[x].parent) --nodes_[x].count;
  Free(z);
  Touch();
}

// Takes the middle record as the top, so five records give a root with two on either side. prefix_
// must be set already, because each header is packed here. Records beyond the end of children get
// child 0.
Page::Node Page::Build(std::vector<Record>& records, std::vector<int32_t>& children, size_t lo,
                       size_t hi, Node parent) {
  if (lo >= hi) return kNil;
  size_t mid = lo + (hi - lo) / 2;
  uint64_t packed = Pack(records[mid].Header());
  Node n = Alloc(std::move(records[mid]), mid < children.size() ? children[mid] : 0, packed);
  nodes_[n].parent = parent;
  nodes_[n].left = Build(records, children, lo, mid, n);
  nodes_[n].right = Build(records, children, mid + 1, hi, n);
  nodes_[n].count = static_cast<uint32_t>(hi - lo);
  return n;
}

// The records must come in header order without duplicates, as nothing here compares them. For an
// empty list the old prefix remains, and the next Insert replaces it.
void Page::Load(std::vector<Record> records, std::vector<int32_t> children) {
  nodes_.clear();
  nodes_.emplace_back();
  free_.clear();
  accounted_ = kAccountedBase;
  for (const Record& r : records) accounted_ += Share(r);
  nodes_.reserve(records.size() + 1);
  if (!records.empty()) {
    std::string_view first = records.front().Header();
    prefix_.assign(first.substr(0, CommonLength(first, records.back().Header())));
  }
  root_ = Build(records, children, 0, records.size(), kNil);
  Touch();
}

// Moves the records out, leaving nodes without content that the caller must free.
Page::Node Page::CopySubtree(Page* to, Node from, Node parent) {
  if (from == kNil) return kNil;
  Node n = to->Alloc(std::move(nodes_[from].record), nodes_[from].child, nodes_[from].packed);
  to->nodes_[n].parent = parent;
  to->nodes_[n].count = nodes_[from].count;
  // The result waits in a local because the recursive call may enlarge the target's vector and
  // move its nodes.
  Node l = CopySubtree(to, nodes_[from].left, n);
  to->nodes_[n].left = l;
  Node r = CopySubtree(to, nodes_[from].right, n);
  to->nodes_[n].right = r;
  return n;
}

void Page::FreeSubtree(Node n) {
  if (n == kNil) return;
  // Children go first, since Free wipes the links that lead to them.
  FreeSubtree(nodes_[n].left);
  FreeSubtree(nodes_[n].right);
  Free(n);
}

// Splits at the root, so this page must not be empty, and right must be, because its root is
// replaced without freeing anything.
void Page::SplitInto(Page* right) {
  Node divide = root_;
  Node l = nodes_[divide].left, r = nodes_[divide].right;
  uint32_t left_count = nodes_[l].count, right_count = nodes_[r].count;
  right->prefix_ = prefix_;  // the nodes' packed bytes move as they are
  right->root_ = CopySubtree(right, r, kNil);
  FreeSubtree(r);
  Record dividing = std::move(nodes_[divide].record);
  int32_t dividing_child = nodes_[divide].child;
  Free(divide);
  root_ = l;
  if (l != kNil) nodes_[l].parent = kNil;
  // Recompute both sizes from their records.
  accounted_ = kAccountedBase;
  right->accounted_ = kAccountedBase;
  for (Node n = First(); n != kNil; n = Next(n)) accounted_ += Share(nodes_[n].record);
  for (Node n = right->First(); n != kNil; n = right->Next(n))
    right->accounted_ += right->Share(right->nodes_[n].record);
  // The old root fits at the end of the left half or the start of the right one, so the smaller
  // half gets it: 3 and 4 become 4 and 4. On a tie it goes right.
  if (left_count < right_count) {
    Insert(std::move(dividing), dividing_child);
  } else {
    right->Insert(std::move(dividing), dividing_child);
  }
  // Each half may share more bytes than the whole page did, which is known once the dividing
  // record has its place.
  ExtendPrefix();
  right->ExtendPrefix();
  Touch();
  right->Touch();
}

// Hands all records to other and leaves this page empty one level higher, under its own number.
// What other held before is dropped, and its level is not changed here.
void Page::MoveAllInto(Page* other) {
  std::swap(nodes_, other->nodes_);
  std::swap(free_, other->free_);
  std::swap(root_, other->root_);
  std::swap(prefix_, other->prefix_);
  other->accounted_ = accounted_;
  nodes_.clear();
  nodes_.emplace_back();
  free_.clear();
  root_ = kNil;
  ++level_;
  accounted_ = kAccountedBase;
  Touch();
  other->Touch();
}

void Page::Collect(std::vector<const Record*>* records, std::vector<int32_t>* children) const {
  records->clear();
  if (children) children->clear();
  records->reserve(Count());
  for (Node n = First(); n != kNil; n = Next(n)) {
    // The pointers lead into the page's nodes, so they hold only until the page is next changed.
    // Entry i of children belongs to entry i of records.
    records->push_back(&nodes_[n].record);
    if (children) children->push_back(nodes_[n].child);
  }
}

}  // namespace cantaro::vdb
