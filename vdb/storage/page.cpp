#include "vdb/storage/page.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/debug_assert.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::vdb {

namespace {
std::atomic<uint64_t> next_version{1};

// Headers are compared eight bytes at a time, read as little-endian words.
static_assert(std::endian::native == std::endian::little,
              "CommonLength reads words as little-endian");

// The length of the prefix `a` and `b` share, from `from` on (which they share).
inline size_t CommonLength(std::string_view a, std::string_view b, size_t from = 0) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = from;
  for (; i + 8 <= n; i += 8) {
    uint64_t u, v;
    std::memcpy(&u, a.data() + i, 8);
    std::memcpy(&v, b.data() + i, 8);
    if (u != v) return i + static_cast<size_t>(std::countr_zero(u ^ v)) / 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The 8 bytes of `header` from `at` on, big-endian, zero-padded past its end.
inline uint64_t Pack(std::string_view header, size_t at) {
  uint64_t v = 0;
  const size_t n = header.size();
  if (n >= at + 8) {
    std::memcpy(&v, header.data() + at, 8);
  } else if (n > at && n >= 8) {
    // The word ending at the header's end, shifted past the bytes before `at`: no copy of
    // a length known only now (a data record's header ends a few bytes past its page's
    // prefix).
    std::memcpy(&v, header.data() + n - 8, 8);
    return __builtin_bswap64(v) << ((8 - (n - at)) * 8);
  } else if (n > at) {
    std::memcpy(&v, header.data() + at, n - at);
  }
  return __builtin_bswap64(v);
}
}  // namespace

void Page::Rebase(Node n, size_t from) {
  if (n == kNil) return;
  NodeData& d = nodes_[n];
  std::string_view header = d.record.Header();
  Node p = d.parent;
  size_t shared = p == kNil ? prefix_.size() : CommonLength(header, HeaderAt(p), from);
  d.shared = static_cast<uint16_t>(shared);
  d.packed = Pack(header, shared);
}

void Page::SetPrefix(std::string_view header, size_t length) {
  std::string prefix(header.substr(0, length));  // `header` may be the prefix itself
  prefix_ = std::move(prefix);
  exact_.Drop();  // the exact table's slots hash the bytes packed before
  for (NodeData& d : nodes_) {
    if (d.count != 0) d.head = Pack(d.record.Header(), length);
  }
  Rebase(root_);
}

Page::Probe Page::MakeProbe(std::string_view header) const {
  Probe probe{header};
  const size_t p = prefix_.size();
  const size_t n = CommonLength(header, prefix_);
  if (n < p) {
    // Before every header when it ends there or has the smaller byte.
    probe.side =
        n == header.size() || static_cast<uint8_t>(header[n]) < static_cast<uint8_t>(prefix_[n])
            ? -1
            : 1;
  }
  probe.shared = p;
  probe.head = Pack(header, p);
  return probe;
}

// A step first compares the 8 bytes after the prefix (with zero padding, a header that
// ends inside them is a prefix of the other when they agree). Past them, with `k` the
// bytes the probe shares with the parent P of node X and `s` those X shares with P (the
// probe went down from P to X's side): when k < s, X agrees with P past the probe's
// difference, so the probe lies on the same side of X as of P; when k > s, X differs
// from P where the probe agrees with P (or equals it), so the probe lies on the side of X
// towards P. Only k == s needs X's 8 bytes from s, and rarely its record.
inline int Page::Step(Probe* probe, Node n) const {
  CANTARO_ASSERT(probe->side == 0 && n != kNil);
  const NodeData& x = nodes_[n];
  if (probe->head != x.head) {
    // Zero padding can match real zero bytes of the longer header: never past the shorter.
    const size_t shorter = std::min<size_t>(probe->header.size(), x.record.header_length);
    size_t common =
        prefix_.size() + static_cast<size_t>(std::countl_zero(probe->head ^ x.head)) / 8;
    probe->shared = common < shorter ? common : shorter;
    return probe->head < x.head ? -1 : 1;
  }
  return StepPast(probe, x);
}

int Page::StepPast(Probe* probe, const NodeData& x) const {
  const size_t a = probe->header.size(), b = x.record.header_length;
  const size_t shorter = a < b ? a : b;
  if (shorter <= prefix_.size() + 8) {
    probe->shared = shorter;
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  const size_t k = probe->shared;
  if (k < x.shared) return probe->went;
  if (k > x.shared) {
    probe->shared = x.shared;
    return -probe->went;
  }
  if (probe->packed_at != k) {
    probe->packed = Pack(probe->header, k);
    probe->packed_at = k;
  }
  int c;
  size_t common;
  if (probe->packed != x.packed) {
    c = probe->packed < x.packed ? -1 : 1;
    common = k + static_cast<size_t>(std::countl_zero(probe->packed ^ x.packed)) / 8;
    if (common > shorter) common = shorter;
  } else if (shorter <= k + 8) {
    c = a < b ? -1 : (a > b ? 1 : 0);
    common = shorter;
  } else {
    std::string_view other(x.record.bytes.data(), b);
    common = CommonLength(probe->header, other, k + 8);
    if (common < shorter) {
      c = static_cast<uint8_t>(probe->header[common]) < static_cast<uint8_t>(other[common]) ? -1
                                                                                            : 1;
    } else {
      c = a < b ? -1 : (a > b ? 1 : 0);
    }
  }
  probe->shared = common;
  return c;
}

void Page::ExtendPrefix() {
  if (root_ == kNil) return;
  // The headers are in order, so what the first and the last share, all share.
  std::string_view first = HeaderAt(First());
  size_t n = CommonLength(first, HeaderAt(Last()));
  if (n <= prefix_.size()) return;
  SetPrefix(first, n);
}

void Page::Touch() {
  version_ = next_version.fetch_add(1, std::memory_order_relaxed);
  Modified();
}

bool Page::UseExactTable() const {
  switch (exact_.Note()) {
    case ExactTable::Use::kTree: return false;
    case ExactTable::Use::kMake: MakeExactTable(); return exact_.Ready();
    case ExactTable::Use::kTable: return true;
  }
  return false;
}

void Page::MakeExactTable() const {
  const size_t limit = prefix_.size() + 8;
  for (size_t n = 1; n < nodes_.size(); ++n) {
    if (nodes_[n].count != 0 && nodes_[n].record.header_length > limit) {
      exact_.Refuse();
      return;
    }
  }
  uint16_t* table = exact_.Prepare(Count());
  const size_t mask = exact_.Mask();
  for (size_t n = 1; n < nodes_.size(); ++n) {
    const NodeData& d = nodes_[n];
    if (d.count == 0) continue;  // a free node
    size_t slot = exact_.SlotOf(d.head, d.record.header_length);
    while (table[slot] != kNil) slot = (slot + 1) & mask;
    table[slot] = static_cast<uint16_t>(n);
  }
}

Page::Node Page::FindExact(std::string_view header) const {
  CANTARO_ASSERT(exact_.Ready());
  const size_t length = header.size(), p = prefix_.size();
  // Every header starts with the prefix and ends within the packed bytes after it.
  if (length < p || length > p + 8) return kNil;
  const uint64_t head = Pack(header, p);
  const size_t mask = exact_.Mask();
  const uint16_t* table = exact_.Slots();
  for (size_t slot = exact_.SlotOf(head, length);; slot = (slot + 1) & mask) {
    const Node n = table[slot];
    if (n == kNil) return kNil;
    const NodeData& x = nodes_[n];
    if (x.head != head || x.record.header_length != length) continue;
    // The same bytes after the prefix and the same length: the same header when it has
    // the prefix too, which the record's own bytes tell (the caller reads them next).
    // No other node can match: they all have the prefix.
    const char* bytes = x.record.bytes.data();
    if (length >= 8 && length <= 16) {
      uint64_t a, b, c, d;
      std::memcpy(&a, header.data(), 8);
      std::memcpy(&b, bytes, 8);
      std::memcpy(&c, header.data() + length - 8, 8);
      std::memcpy(&d, bytes + length - 8, 8);
      return a == b && c == d ? n : kNil;  // the two words cover the header
    }
    return std::memcmp(header.data(), bytes, length) == 0 ? n : kNil;
  }
}

void Page::AimExact(std::string_view header, Ahead* a) const {
  a->slot = nullptr;
  a->node = kNil;
  if (!exact_.Ready()) return;
  const size_t length = header.size(), p = prefix_.size();
  if (length < p || length > p + 8) return;
  a->head = Pack(header, p);
  a->length = length;
  a->slot = exact_.Slots() + exact_.SlotOf(a->head, length);
  __builtin_prefetch(a->slot);
}

Page::Page(int32_t number, uint8_t level) : number_(number), level_(level) {
  nodes_.emplace_back();  // the sentinel
  Touch();
}

Page::Node Page::Alloc(Record record, int32_t child) {
  Node n;
  if (!free_.empty()) {
    n = free_.back();
    free_.pop_back();
    nodes_[n] = NodeData{};
  } else {
    n = static_cast<Node>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n].record = std::move(record);
  nodes_[n].child = child;
  nodes_[n].count = 1;
  return n;
}

void Page::Free(Node n) {
  nodes_[n] = NodeData{};
  free_.push_back(n);
}

void Page::FindEnds() {
  first_ = last_ = root_;
  if (root_ == kNil) return;
  while (nodes_[first_].left != kNil) first_ = nodes_[first_].left;
  while (nodes_[last_].right != kNil) last_ = nodes_[last_].right;
}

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
  if (exact_.Ready()) return FindExact(header);
  Probe probe = MakeProbe(header);
  if (probe.side != 0) return kNil;
  if (UseExactTable()) return FindExact(header);
  Node n = root_;
  while (n != kNil) {
    int c = Step(&probe, n);
    if (c == 0) return n;
    n = probe.Go(nodes_[n], c > 0);
  }
  return kNil;
}

template <size_t N>
void Page::FindEach(const Page* const (&pages)[N], const std::string_view (&headers)[N],
                    Node (&found)[N]) {
  // Pages with a table of their present content answer at once (the check of the header
  // reads the record's first bytes; the rest is on its way while the other search runs).
  bool searched = true;
  for (size_t i = 0; i < N; ++i) {
    found[i] = kNil;
    if (pages[i]->root_ == kNil) continue;
    if (pages[i]->exact_.Ready()) {
      found[i] = pages[i]->FindExact(headers[i]);
      if (found[i] != kNil) pages[i]->PrefetchRecord(found[i]);
    } else {
      searched = false;
    }
  }
  if (!searched) SearchEach(pages, headers, found);
}

template <size_t N>
void Page::SearchEach(const Page* const (&pages)[N], const std::string_view (&headers)[N],
                      Node (&found)[N]) {
  Probe probes[N];
  Node at[N];
  size_t open = 0;
  for (size_t i = 0; i < N; ++i) {
    at[i] = kNil;
    if (pages[i]->root_ == kNil || pages[i]->exact_.Ready()) continue;
    probes[i] = pages[i]->MakeProbe(headers[i]);
    if (probes[i].side != 0) continue;
    if (pages[i]->UseExactTable()) {
      found[i] = pages[i]->FindExact(headers[i]);
      if (found[i] != kNil) pages[i]->PrefetchRecord(found[i]);
      continue;
    }
    at[i] = pages[i]->root_;
    ++open;
  }
  // One step of each search in turn: their nodes are read while the others' are.
  while (open > 0) {
    for (size_t i = 0; i < N; ++i) {
      if (at[i] == kNil) continue;
      const Page& page = *pages[i];
      const int c = page.Step(&probes[i], at[i]);
      if (c == 0) {
        found[i] = at[i];
        // The caller copies the records found: each one's bytes come in while the other
        // searches go on.
        page.PrefetchRecord(found[i]);
        at[i] = kNil;
      } else {
        at[i] = probes[i].Go(page.nodes_[at[i]], c > 0);
      }
      if (at[i] == kNil) --open;
    }
  }
}

template void Page::FindEach<2>(const Page* const (&)[2], const std::string_view (&)[2],
                                Node (&)[2]);

Page::Node Page::LastNotGreater(std::string_view header) const {
  Probe probe = MakeProbe(header);
  if (probe.side != 0) return probe.side < 0 ? kNil : Last();
  Node n = root_, best = kNil;
  while (n != kNil) {
    int c = Step(&probe, n);
    if (c == 0) return n;
    if (c > 0) best = n;
    n = probe.Go(nodes_[n], c > 0);
  }
  return best;
}

Page::Node Page::LastLess(std::string_view header) const {
  Probe probe = MakeProbe(header);
  if (probe.side != 0) return probe.side < 0 ? kNil : Last();
  Node n = root_, best = kNil;
  while (n != kNil) {
    bool right = Step(&probe, n) > 0;
    if (right) best = n;
    n = probe.Go(nodes_[n], right);
  }
  return best;
}

Page::Node Page::FirstGreater(std::string_view header) const {
  Probe probe = MakeProbe(header);
  if (probe.side != 0) return probe.side < 0 ? First() : kNil;
  Node n = root_, best = kNil;
  while (n != kNil) {
    bool right = Step(&probe, n) >= 0;
    if (!right) best = n;
    n = probe.Go(nodes_[n], right);
  }
  return best;
}

void Page::SetChild(Node n, int32_t child) {
  nodes_[n].child = child;
  Modified();
}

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

// A rotation knows most of what the moved nodes share with their new parents. Of three
// headers in order, the outer two share the lesser of what each shares with the middle
// one. Rotating x (parent p) with its child c (c's inner child i, which moves to x):
// - x and c share what c shared with x;
// - c and p share at least the lesser of what x shared with p and c with x (p lies
//   beyond both x and c);
// - i and x share at least what c shared with x (i lies between them).
// So only the bytes past those lengths are compared.
Page::Node Page::RotateLeft(Node x) {
  Node r = nodes_[x].right;
  Node rl = nodes_[r].left;
  const size_t x_shared = nodes_[x].shared, r_shared = nodes_[r].shared;
  ReplaceInParent(x, r);
  nodes_[x].right = rl;
  if (rl != kNil) nodes_[rl].parent = x;
  nodes_[r].left = x;
  nodes_[x].parent = r;
  Recount(x);
  Recount(r);
  Rebase(r, std::min(x_shared, r_shared));
  Rebase(x, r_shared);
  Rebase(rl, r_shared);
  return r;
}

Page::Node Page::RotateRight(Node x) {
  Node l = nodes_[x].left;
  Node lr = nodes_[l].right;
  const size_t x_shared = nodes_[x].shared, l_shared = nodes_[l].shared;
  ReplaceInParent(x, l);
  nodes_[x].left = lr;
  if (lr != kNil) nodes_[lr].parent = x;
  nodes_[l].right = x;
  nodes_[x].parent = l;
  Recount(x);
  Recount(l);
  Rebase(l, std::min(x_shared, l_shared));
  Rebase(x, l_shared);
  Rebase(lr, l_shared);
  return l;
}

Page::Node Page::Balance(Node x) {
  uint32_t l = nodes_[nodes_[x].left].count;
  uint32_t r = nodes_[nodes_[x].right].count;
  if (r > l && r - l > nodes_[nodes_[nodes_[x].right].left].count) return RotateLeft(x);
  if (l > r && l - r > nodes_[nodes_[nodes_[x].left].right].count) return RotateRight(x);
  return x;
}

Page::Node Page::Insert(Record record, int32_t child) {
  const std::string_view header = record.Header();
  if (root_ == kNil) {
    prefix_.assign(header);
  } else if (size_t common = CommonLength(prefix_, header); common < prefix_.size()) {
    SetPrefix(prefix_, common);  // rare: an insert at the page's edge
  }
  Probe probe = MakeProbe(header);
  Node parent = kNil, cur = root_;
  bool left = false;
  size_t rank = 0;  // the new record's position: the records passed on the way down
  while (cur != kNil) {
    int c = Step(&probe, cur);
    if (c == 0) return kNil;
    parent = cur;
    left = c < 0;
    if (!left) rank += nodes_[nodes_[cur].left].count + 1;
    cur = probe.Go(nodes_[cur], !left);
  }
  accounted_ += Share(record);
  Node n = Alloc(std::move(record), child);
  nodes_[n].parent = parent;
  if (parent == kNil) {
    root_ = n;
    first_ = last_ = n;
  } else if (left) {
    nodes_[parent].left = n;
    if (parent == first_) first_ = n;
  } else {
    nodes_[parent].right = n;
    if (parent == last_) last_ = n;
  }
  // What the new header shares with its parent's is where the descent left off.
  nodes_[n].shared = static_cast<uint16_t>(probe.shared);
  nodes_[n].packed = Pack(nodes_[n].record.Header(), probe.shared);
  nodes_[n].head = probe.head;
  // The new record's encoding is to be made, and its successor's now follows it.
  stream_.Inserted(rank);
  for (Node x = parent; x != kNil;) {
    ++nodes_[x].count;
    x = nodes_[Balance(x)].parent;
  }
  Modified();
  return n;
}

void Page::Erase(Node z) {
  accounted_ -= Share(nodes_[z].record);
  // The successor's record now follows z's predecessor (and takes z's position).
  const size_t rank = RankOf(z);
  stream_.Erased(rank);
  // The ends have at most one child, so they are the node freed when they are erased.
  if (z == first_) first_ = Next(z);
  if (z == last_) last_ = Prev(z);
  Node moved_into = kNil;
  if (nodes_[z].left != kNil && nodes_[z].right != kNil) {
    Node y = nodes_[z].right;
    while (nodes_[y].left != kNil) y = nodes_[y].left;
    if (y == last_) last_ = z;  // its record moves into z
    nodes_[z].record = std::move(nodes_[y].record);
    nodes_[z].child = nodes_[y].child;
    nodes_[z].head = nodes_[y].head;
    moved_into = z;
    z = y;
  }
  Node c = nodes_[z].left != kNil ? nodes_[z].left : nodes_[z].right;
  Node p = nodes_[z].parent;
  ReplaceInParent(z, c);
  for (Node x = p; x != kNil; x = nodes_[x].parent) --nodes_[x].count;
  Free(z);
  // The nodes whose own header or whose parent's header changed.
  Rebase(c);
  if (moved_into != kNil) {
    Rebase(moved_into);
    Rebase(nodes_[moved_into].left);
    Rebase(nodes_[moved_into].right);
  }
  Touch();
}

Page::Node Page::Build(std::vector<Record>& records, std::vector<int32_t>& children, size_t lo,
                       size_t hi, Node parent) {
  if (lo >= hi) return kNil;
  size_t mid = lo + (hi - lo) / 2;
  Node n = Alloc(std::move(records[mid]), mid < children.size() ? children[mid] : 0);
  nodes_[n].parent = parent;
  nodes_[n].head = Pack(nodes_[n].record.Header(), prefix_.size());
  Rebase(n);
  nodes_[n].left = Build(records, children, lo, mid, n);
  nodes_[n].right = Build(records, children, mid + 1, hi, n);
  nodes_[n].count = static_cast<uint16_t>(hi - lo);
  return n;
}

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
  stream_.Reset(records.size());
  root_ = Build(records, children, 0, records.size(), kNil);
  FindEnds();
  Touch();
}

Page::Node Page::Link(Node lo, Node hi, Node parent) {
  if (lo >= hi) return kNil;
  const Node mid = lo + (hi - lo) / 2;
  NodeData& x = nodes_[mid];
  x.parent = static_cast<uint16_t>(parent);
  x.head = Pack(x.record.Header(), prefix_.size());
  Rebase(mid);
  x.left = static_cast<uint16_t>(Link(lo, mid, mid));
  x.right = static_cast<uint16_t>(Link(mid + 1, hi, mid));
  x.count = static_cast<uint16_t>(hi - lo);
  return mid;
}

void Page::LoadFrom(std::vector<Record>* records, const std::vector<uint32_t>& children) {
  const size_t count = records->size();
  stream_.Reset(count);
  free_.clear();
  // Node i + 1 takes record i; the nodes already there keep their buffers, which the
  // records' swap hands on to `records`. A page Reset has its nodes put aside.
  if (spare_nodes_.size() > nodes_.size()) std::swap(nodes_, spare_nodes_);
  nodes_.resize(count + 1);
  nodes_[kNil] = NodeData{};
  accounted_ = kAccountedBase;
  for (size_t i = 0; i < count; ++i) {
    Record& from = (*records)[i];
    NodeData& x = nodes_[i + 1];
    x.record.bytes.swap(from.bytes);
    x.record.header_length = from.header_length;
    x.child = i < children.size() ? static_cast<int32_t>(children[i]) : 0;
    x.shared = 0;
    accounted_ += Share(x.record);
  }
  if (count > 0) {
    std::string_view first = nodes_[1].record.Header();
    prefix_.assign(first.substr(0, CommonLength(first, nodes_[count].record.Header())));
  } else {
    prefix_.clear();
  }
  root_ = Link(1, static_cast<Node>(count + 1), kNil);
  FindEnds();
  Touch();
}

void Page::Reset(int32_t number, uint8_t level) {
  number_ = number;
  level_ = level;
  cache = CacheEntry();
  encoded.clear();
  encoded_modification = ~uint64_t{0};
  root_ = first_ = last_ = kNil;
  free_.clear();
  accounted_ = kAccountedBase;
  stream_.Reset(0);
  prefix_.clear();
  // The nodes, with their records' buffers, are put aside for LoadFrom without being
  // touched (they are cold by now, and LoadFrom reads them anyway).
  std::swap(nodes_, spare_nodes_);
  nodes_.clear();
  nodes_.emplace_back();  // the sentinel
  Touch();
}

Page::Node Page::CopySubtree(Page* to, Node from, Node parent) {
  if (from == kNil) return kNil;
  Node n = to->Alloc(std::move(nodes_[from].record), nodes_[from].child);
  to->nodes_[n].parent = parent;
  to->nodes_[n].shared = nodes_[from].shared;  // the same parent, or the root (rebased after)
  to->nodes_[n].packed = nodes_[from].packed;
  to->nodes_[n].head = nodes_[from].head;
  to->nodes_[n].count = nodes_[from].count;
  Node l = CopySubtree(to, nodes_[from].left, n);
  to->nodes_[n].left = l;
  Node r = CopySubtree(to, nodes_[from].right, n);
  to->nodes_[n].right = r;
  return n;
}

void Page::FreeSubtree(Node n) {
  if (n == kNil) return;
  FreeSubtree(nodes_[n].left);
  FreeSubtree(nodes_[n].right);
  Free(n);
}

void Page::SplitInto(Page* right) {
  CANTARO_ASSERT(Count() >= 2);
  CANTARO_ASSERT(right != nullptr && right->Count() == 0 && right->level_ == level_);
  Node divide = root_;
  Node l = nodes_[divide].left, r = nodes_[divide].right;
  uint32_t left_count = nodes_[l].count, right_count = nodes_[r].count;
  // Both parts keep their records in order, and so their encodings, but for the first
  // record of the right part, which now begins a page. The right part takes the piece of
  // the stream that holds its valid encodings (they lie in order).
  stream_.SplitInto(left_count, &right->stream_);
  right->prefix_ = prefix_;
  right->root_ = CopySubtree(right, r, kNil);
  right->Rebase(right->root_);
  FreeSubtree(r);
  Record dividing = std::move(nodes_[divide].record);
  int32_t dividing_child = nodes_[divide].child;
  Free(divide);
  root_ = l;
  if (l != kNil) nodes_[l].parent = kNil;
  Rebase(l);
  FindEnds();
  right->FindEnds();
  // Recompute both sizes from their records.
  accounted_ = kAccountedBase;
  right->accounted_ = kAccountedBase;
  for (Node n = First(); n != kNil; n = Next(n)) accounted_ += Share(nodes_[n].record);
  for (Node n = right->First(); n != kNil; n = right->Next(n))
    right->accounted_ += right->Share(right->nodes_[n].record);
  if (left_count < right_count) {
    Insert(std::move(dividing), dividing_child);
  } else {
    right->Insert(std::move(dividing), dividing_child);
  }
  ExtendPrefix();
  right->ExtendPrefix();
  Touch();
  right->Touch();
}

void Page::MoveAllInto(Page* other) {
  CANTARO_ASSERT(other != nullptr && other->Count() == 0 && other->level_ == level_);
  std::swap(nodes_, other->nodes_);
  std::swap(free_, other->free_);
  std::swap(root_, other->root_);
  std::swap(prefix_, other->prefix_);
  // The same records in the same order: the same stream.
  stream_.Swap(other->stream_);
  stream_.Reset(0);
  other->first_ = first_;
  other->last_ = last_;
  first_ = last_ = kNil;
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
    records->push_back(&nodes_[n].record);
    if (children) children->push_back(nodes_[n].child);
  }
}

void Page::CollectChildren(std::vector<int32_t>* children) const {
  children->clear();
  children->reserve(Count());
  for (Node n = First(); n != kNil; n = Next(n)) children->push_back(nodes_[n].child);
}

size_t Page::RankOf(Node n) const {
  size_t rank = nodes_[nodes_[n].left].count;
  for (Node p = nodes_[n].parent; p != kNil; n = p, p = nodes_[p].parent) {
    if (nodes_[p].right == n) rank += nodes_[nodes_[p].left].count + 1;
  }
  return rank;
}

Page::Node Page::NodeAt(size_t rank) const {
  CANTARO_ASSERT(rank < Count());
  Node n = root_;
  while (true) {
    const size_t left = nodes_[nodes_[n].left].count;
    if (rank == left) return n;
    if (rank < left) {
      n = nodes_[n].left;
    } else {
      rank -= left + 1;
      n = nodes_[n].right;
    }
  }
}

const std::string& Page::RecordStream() {
  // The records to encode are reached from the one encoded before when they follow it,
  // else from the root.
  struct Walk final : KeptStream::Encoder {
    explicit Walk(const Page& page) : page(page) {}
    void Encode(size_t rank, std::string* out) override {
      Node previous;
      if (node != kNil && node_rank + 1 == rank) {
        previous = node;
        node = page.Next(node);
      } else {
        node = page.NodeAt(rank);
        previous = rank == 0 ? kNil : page.Prev(node);
      }
      node_rank = rank;
      EncodeRecord(previous == kNil ? nullptr : &page.nodes_[previous].record,
                   page.nodes_[node].record, out);
    }
    const Page& page;
    Node node = kNil;
    size_t node_rank = 0;
  } walk(*this);
  return stream_.Make(walk);
}

uint16_t* ExactTable::Prepare(size_t count) {
  uint8_t bits = kLeast;
  while ((size_t{1} << bits) < 2 * count) ++bits;
  const size_t slots = size_t{1} << bits;
  if (bits > kInlineBits && bits > capacity_bits_) {
    large_.reset(new uint16_t[slots]);
    capacity_bits_ = bits;
  }
  bits_ = bits;
  uint16_t* table = bits <= kInlineBits ? inline_ : large_.get();
  std::fill_n(table, slots, uint16_t{0});
  return table;
}

}  // namespace cantaro::vdb
