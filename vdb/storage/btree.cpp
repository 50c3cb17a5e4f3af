#include "vdb/storage/btree.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/debug_assert.h"

namespace cantaro::vdb {

Result<Page*> BTree::Child(Page* parent, Page::Node node) {
  if (visits_left_ == 0) return Status::Internal(kCheckTreeShape);
  --visits_left_;
  int32_t number = parent->ChildAt(node);
  auto child = store_->GetPage(number);
  if (!child.ok()) return child.status();
  if ((*child)->level() + 1 != parent->level()) return Status::Internal(kCheckTreeShape);
  return *child;
}

Result<Page*> BTree::Descend(std::string_view header, int level) {
  auto page = store_->GetPage(store_->RootNumber());
  if (!page.ok()) return page.status();
  Page* p = *page;
  if (p->level() < level) return Status::Internal(kCheckTreeShape);
  while (p->level() > level) {
    Page::Node n = p->LastNotGreater(header);
    if (n == Page::kNil) n = p->First();
    if (n == Page::kNil) return Status::Internal(kCheckTreeShape);
    auto child = Child(p, n);
    if (!child.ok()) return child.status();
    p = *child;
  }
  return p;
}

Status BTree::EnsureRoot() {
  if (store_->HasRoot()) return Status::Ok();
  Page* root = store_->NewPage(0);
  root->Insert(Record());
  store_->SetRoot(root->number());
  return Status::Ok();
}

Result<const Record*> BTree::FindInPlace(std::string_view header) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->HasRoot() || header.empty()) return nullptr;
  KnownLeaf* known = nullptr;
  // With the leaf list at hand, the list (and the leaves it answered from lately) finds
  // the leaf: the remembered leaves, which need their ends and catch fewer lookups of
  // records lying apart, are then left to the steps of scans.
  Page* p = FlatLeavesValid() ? nullptr : KnownLeafAround(header, &known);
  if (!p) {
    if (Page* leaf = FlatLeafFor(header)) {
      Page::Node n = leaf->Find(header);
      if (n != Page::kNil) {
        if (KnownLeaf* remembered = RememberLeaf(leaf)) remembered->answered = n;
        return &leaf->RecordAt(n);
      }
      StartSearch();  // not there: the descent decides
    }
    auto leaf = Descend(header, 0);
    if (!leaf.ok()) return leaf.status();
    p = *leaf;
    known = RememberLeaf(p);
  }
  Page::Node n = p->Find(header);
  if (n == Page::kNil) return nullptr;
  if (known) known->answered = n;
  return &p->RecordAt(n);
}

Result<bool> BTree::Find(std::string_view header, Record* out) {
  Result<const Record*> found = FindInPlace(header);
  if (!found.ok()) return found.status();
  if (*found == nullptr) return false;
  *out = **found;
  return true;
}

BTree::Packed BTree::Pack(std::string_view header) {
  static_assert(std::endian::native == std::endian::little, "Pack reads words as little-endian");
  const size_t n = header.size();
  uint64_t high, low;
  if (n >= 16) {
    std::memcpy(&high, header.data(), 8);
    std::memcpy(&low, header.data() + 8, 8);
    return Packed{__builtin_bswap64(high), __builtin_bswap64(low)};
  }
  if (n > 8) {
    // The second word is read ending at the header's end (overlapping the first) and
    // shifted past the bytes both hold: no copy of a length known only now. Data record
    // and memo segment headers are of this size.
    std::memcpy(&high, header.data(), 8);
    std::memcpy(&low, header.data() + n - 8, 8);
    return Packed{__builtin_bswap64(high), __builtin_bswap64(low) << ((16 - n) * 8)};
  }
  unsigned char bytes[8] = {};
  if (n > 0) std::memcpy(bytes, header.data(), n);
  std::memcpy(&high, bytes, 8);
  return Packed{__builtin_bswap64(high), 0};
}

Page* BTree::FlatLeafFor(std::string_view header) {
  if (!FlatLeavesValid()) {
    const uint64_t epoch = store_->Epoch();
    const int32_t root = store_->RootNumber();
    // Not while the index keeps changing (a batch of insertions): only once it has stayed
    // as it is for a while is the list worth making, and it is tried once for each state.
    if (wait_structure_ != structure_ || wait_epoch_ != epoch || wait_root_ != root) {
      wait_structure_ = structure_;
      wait_epoch_ = epoch;
      wait_root_ = root;
      flat_wait_ = 0;
    }
    if (flat_wait_ < kFlatWait) {
      ++flat_wait_;
      return nullptr;
    }
    if (flat_wait_ > kFlatWait) return nullptr;
    ++flat_wait_;
    if (!BuildFlatLeaves()) return nullptr;
  }
  const std::string_view headers[1] = {header};
  size_t position[1];
  FlatPositions(headers, position);
  auto page = store_->GetPage(flat_[position[0]].page);
  if (!page.ok() || (*page)->IsIndex()) return nullptr;
  return *page;
}

template <size_t N>
void BTree::FlatPositions(const std::string_view (&headers)[N], size_t (&positions)[N],
                          Fingers which) {
  const bool use_fingers = which != Fingers::kNone;
  const size_t count = flat_.size();
  const FlatKey* keys = flat_keys_.data();
  FlatKey key[N];
  // Lookups near one another (the records of a scan in an order close to theirs, each
  // record's data and memo in their own ranges) land in the leaves answered lately:
  // tried first, each with two comparisons of keys. Keys that differ order two headers
  // as their whole bytes would, so a key strictly between a leaf's and the next one's
  // settles it.
  size_t open[N];
  size_t searches = 0;
  auto bound = [&](size_t n) {
    return std::string_view(flat_bounds_).substr(flat_[n].offset, flat_[n].length);
  };
  // Whether leaf `n`'s bound is not greater than the header with key `k`. A key equal to
  // the bound's is settled by the whole bound: a leaf's first record has its bound's
  // header, so a scan meets such a tie at every leaf it enters.
  auto starts = [&](size_t n, FlatKey k, std::string_view header) {
    return keys[n] < k || (keys[n] == k && CompareHeaders(bound(n), header) <= 0);
  };
  for (size_t i = 0; i < N; ++i) {
    key[i] = KeyOf(headers[i]);
    positions[i] = count;
    if (!use_fingers) {
      open[searches++] = i;
      continue;
    }
    const std::span<FlatFinger> fingers = FingersOf<N>(which, i);
    for (FlatFinger& finger : fingers) {
      if (keys[finger.leaf] < key[i] && key[i] < keys[finger.leaf + 1]) {
        positions[i] = finger.leaf;
        finger.used = ++known_clock_;
        break;
      }
    }
    // A scan moves on through its records' leaves: a key past a finger's leaf is most
    // often in the next one or the one after (a leaf the scan's records skip), where the
    // finger then moves.
    for (size_t ahead = 1; ahead <= 2 && positions[i] == count; ++ahead) {
      for (FlatFinger& finger : fingers) {
        const size_t next = finger.leaf + ahead;
        if (next < count && key[i] < keys[next + 1] && starts(next, key[i], headers[i])) {
          positions[i] = finger.leaf = next;
          finger.used = ++known_clock_;
          break;
        }
      }
    }
    if (positions[i] == count) open[searches++] = i;
  }
  if (searches == 0) return;
  // The last leaf whose bound is not greater than the header; the first bound is the
  // empty header, which every header reaches. The search runs over the keys (the
  // searches of several headers step by step together, each one's reads under way while
  // the others wait for theirs), and only a bound whose key equals the header's is
  // compared whole. (The bounds of one key's entries can share their first 16 bytes over
  // many leaves: a search that walked over those would take as many steps.)
  size_t lo[N] = {};
  for (size_t n = count; n > 1;) {
    const size_t half = n / 2;
    for (size_t j = 0; j < searches; ++j) {
      const size_t i = open[j];
      const size_t mid = lo[j] + half;
      const bool up = keys[mid] < key[i] ||
                      (keys[mid] == key[i] && CompareHeaders(bound(mid), headers[i]) <= 0);
      lo[j] = up ? mid : lo[j];
    }
    n -= half;
  }
  for (size_t j = 0; j < searches; ++j) {
    const size_t i = open[j];
    const size_t at = lo[j];
    positions[i] = at;
    if (!use_fingers) continue;
    const std::span<FlatFinger> fingers = FingersOf<N>(which, i);
    FlatFinger* oldest = &fingers.front();
    for (FlatFinger& finger : fingers)
      if (finger.used < oldest->used) oldest = &finger;
    *oldest = FlatFinger{at, ++known_clock_};
  }
}

Result<bool> BTree::FindBothInPlace(std::string_view a, std::string_view b, const Record** found_a,
                                    const Record** found_b) {
  CANTARO_ASSERT(found_a != nullptr && found_b != nullptr);
  *found_a = *found_b = nullptr;
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  if (!store_->HasRoot() || a.empty() || b.empty() || !FlatLeavesValid()) return false;
  const std::string_view headers[2] = {a, b};
  size_t positions[2];
  const bool foreseen = TakeForeseen(headers, positions);
  if (!foreseen) FlatPositions(headers, positions);
  const int32_t numbers[2] = {flat_[positions[0]].page, flat_[positions[1]].page};
  if (!foreseen) store_->Prefetch(numbers, 2);
  auto first = store_->GetPage(numbers[0]);
  if (!first.ok() || (*first)->IsIndex()) return false;
  // The first leaf stays while the second is got.
  PagePin pin(*first);
  auto second = store_->GetPage(numbers[1]);
  if (!second.ok() || (*second)->IsIndex()) return false;
  const Page* pages[2] = {*first, *second};
  Page::Node nodes[2];
  Page::FindEach(pages, headers, nodes);
  // The leaves are not remembered: lookups take the list while it holds, and the
  // remembered leaves are kept for the steps of scans (a key's leaf would give way to
  // two leaves at every record).
  if (nodes[0] != Page::kNil) *found_a = &pages[0]->RecordAt(nodes[0]);
  if (nodes[1] != Page::kNil) *found_b = &pages[1]->RecordAt(nodes[1]);
  return *found_a != nullptr && *found_b != nullptr;
}

bool BTree::BuildFlatLeaves() {
  flat_.clear();
  flat_keys_.clear();
  flat_bounds_.clear();
  StartSearch();
  auto root = store_->GetPage(store_->RootNumber());
  if (!root.ok() || !(*root)->IsIndex()) return false;
  if (!CollectLeaves(*root, std::string_view()).ok() || flat_.empty()) {
    flat_.clear();
    flat_keys_.clear();
    flat_bounds_.clear();
    return false;
  }
  flat_keys_.push_back(~FlatKey{0});
  flat_structure_ = structure_;
  flat_epoch_ = store_->Epoch();
  flat_root_ = store_->RootNumber();
  // Positions in the list made before mean nothing in this one.
  for (FlatFinger& finger : fingers_) finger = FlatFinger{};
  for (FlatFinger& finger : ahead_fingers_) finger = FlatFinger{};
  foreseen_count_ = foreseen_next_ = 0;
  return true;
}

// A descent takes a header to the child of the last separator not greater than it, or to
// the first child when there is none: so a page's first child is reached from the page's
// own bound on, and every other child from its separator on. The bounds must rise
// strictly from leaf to leaf for one search over them to choose as the descent does.
Status BTree::CollectLeaves(Page* page, std::string_view bound) {
  PagePin pin(page);
  for (Page::Node e = page->First(); e != Page::kNil; e = page->Next(e)) {
    std::string_view child_bound = e == page->First() ? bound : page->HeaderAt(e);
    if (page->level() == 1) {
      if (!flat_.empty()) {
        const FlatLeaf& last = flat_.back();
        if (CompareHeaders(std::string_view(flat_bounds_).substr(last.offset, last.length),
                           child_bound) >= 0)
          return Status::Internal(kCheckTreeShape);
      }
      FlatLeaf leaf;
      flat_keys_.push_back(KeyOf(child_bound));
      leaf.page = page->ChildAt(e);
      leaf.offset = static_cast<uint32_t>(flat_bounds_.size());
      leaf.length = static_cast<uint32_t>(child_bound.size());
      flat_bounds_.append(child_bound);
      flat_.push_back(leaf);
      continue;
    }
    // The bound lives in this page, which stays pinned while its children are read.
    auto child = Child(page, e);
    if (!child.ok()) return child.status();
    VDB_RETURN_IF_ERROR(CollectLeaves(*child, child_bound));
  }
  return Status::Ok();
}

Page* BTree::KnownLeafAround(std::string_view header, KnownLeaf** which) {
  const Packed packed = Pack(header);
  for (KnownLeaf& known : known_) {
    if (known.version == 0 || known.first == Page::kNil) continue;
    if (packed < known.first_packed || packed > known.last_packed) continue;
    Page* p = store_->PeekPage(known.page);
    if (!p || p->version() != known.version || p->IsIndex()) continue;
    if ((packed == known.first_packed && CompareHeaders(p->HeaderAt(known.first), header) > 0) ||
        (packed == known.last_packed && CompareHeaders(p->HeaderAt(known.last), header) < 0))
      continue;
    known.used = ++known_clock_;
    if (which) *which = &known;
    return p;
  }
  return nullptr;
}

BTree::KnownLeaf* BTree::RememberLeaf(const Page* page) {
  if (page->Empty()) return nullptr;
  for (KnownLeaf& known : known_) {
    if (known.page == page->number() && known.version == page->version()) {
      // Reached again: worth the ends now, or again when insertions may have widened them.
      if (known.first == Page::kNil || known.modification != page->modification()) {
        const Page::Node first = page->First(), last = page->Last();
        if (known.first != first) known.first_packed = Pack(page->HeaderAt(first));
        if (known.last != last) known.last_packed = Pack(page->HeaderAt(last));
        known.first = first;
        known.last = last;
        known.modification = page->modification();
      }
      known.used = ++known_clock_;
      return &known;
    }
  }
  // A leaf reached once may never be asked again (the record a key entry names); taking
  // its ends would read two records lying anywhere in memory, so that waits until the
  // leaf is reached a second time. The entry used least lately gives way.
  KnownLeaf* victim = &known_[0];
  for (KnownLeaf& known : known_)
    if (known.used < victim->used) victim = &known;
  *victim = KnownLeaf{};
  victim->page = page->number();
  victim->version = page->version();
  victim->used = ++known_clock_;
  return victim;
}

Result<bool> BTree::FirstIn(Page* page, Reached* out) {
  PagePin pin(page);
  if (!page->IsIndex()) {
    Page::Node n = page->First();
    if (n == Page::kNil) return false;
    *out = Reached{page, n};
    return true;
  }
  for (Page::Node e = page->First(); e != Page::kNil; e = page->Next(e)) {
    auto child = Child(page, e);
    if (!child.ok()) return child.status();
    auto found = FirstIn(*child, out);
    if (!found.ok() || *found) return found;
  }
  return false;
}

Result<bool> BTree::NextIn(Page* page, std::string_view header, Reached* out) {
  PagePin pin(page);
  if (!page->IsIndex()) {
    Page::Node n = page->FirstGreater(header);
    if (n == Page::kNil) return false;
    *out = Reached{page, n};
    return true;
  }
  Page::Node e = page->LastNotGreater(header);
  if (e != Page::kNil) {
    auto child = Child(page, e);
    if (!child.ok()) return child.status();
    auto found = NextIn(*child, header, out);
    if (!found.ok() || *found) return found;
    e = page->Next(e);
  } else {
    e = page->First();
  }
  for (; e != Page::kNil; e = page->Next(e)) {
    auto child = Child(page, e);
    if (!child.ok()) return child.status();
    auto found = FirstIn(*child, out);
    if (!found.ok() || *found) return found;
  }
  return false;
}

size_t BTree::Following(std::string_view header, const Record** out, size_t count) {
  CANTARO_ASSERT(out != nullptr || count == 0);
  if (last_step_ >= kKnownLeaves) return 0;
  const KnownLeaf& last = known_[last_step_];
  if (last.answered == Page::kNil) return 0;
  const Page* p = store_->PeekPage(last.page);
  if (p == nullptr || p->version() != last.version || p->IsIndex() ||
      p->HeaderAt(last.answered) != header)
    return 0;
  // The nodes first, then every record's bytes on their way (Page::LoadLines), and only
  // then are they taken apart.
  constexpr size_t kMost = 32;
  Page::Node nodes[kMost];
  size_t n = 0;
  for (Page::Node at = p->Next(last.answered); at != Page::kNil && n < std::min(count, kMost);
       at = p->Next(at))
    nodes[n++] = at;
  for (size_t i = 0; i < n; ++i) Page::LoadLines(p->RecordAt(nodes[i]).bytes);
  for (size_t i = 0; i < n; ++i) out[i] = &p->RecordAt(nodes[i]);
  return n;
}

bool BTree::TakeForeseen(const std::string_view (&headers)[2], size_t (&positions)[2]) {
  if (foreseen_next_ >= foreseen_count_) return false;
  const Foreseen& f = foreseen_[foreseen_next_];
  for (size_t i = 0; i < 2; ++i) {
    if (f.length[i] != headers[i].size() ||
        std::memcmp(f.header[i], headers[i].data(), headers[i].size()) != 0 ||
        f.position[i] >= flat_.size())
      return false;
  }
  ++foreseen_next_;
  positions[0] = f.position[0];
  positions[1] = f.position[1];
  return true;
}

void BTree::PrefetchFinds(const std::string_view* headers, size_t count, bool paired) {
  // Lookups foreseen before and still to come (the one due at this very step) stay.
  std::copy(foreseen_ + foreseen_next_, foreseen_ + foreseen_count_, foreseen_);
  foreseen_count_ -= foreseen_next_;
  foreseen_next_ = 0;
  if (!store_->HasRoot() || !FlatLeavesValid()) return;
  count = std::min(count, kMostAhead);
  int32_t numbers[kMostAhead];
  if (paired) {
    count &= ~size_t{1};
    for (size_t i = 0; i < count; i += 2) {
      const std::string_view pair[2] = {headers[i], headers[i + 1]};
      size_t positions[2];
      FlatPositions(pair, positions, Fingers::kAhead);
      numbers[i] = flat_[positions[0]].page;
      numbers[i + 1] = flat_[positions[1]].page;
      if (pair[0].size() > 16 || pair[1].size() > 16) continue;
      if (foreseen_count_ == std::size(foreseen_)) continue;
      Foreseen& f = foreseen_[foreseen_count_++];
      for (size_t j = 0; j < 2; ++j) {
        std::memcpy(f.header[j], pair[j].data(), pair[j].size());
        f.length[j] = pair[j].size();
        f.position[j] = positions[j];
      }
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      const std::string_view one[1] = {headers[i]};
      size_t position[1];
      FlatPositions(one, position, Fingers::kAhead);
      numbers[i] = flat_[position[0]].page;
    }
  }
  store_->PrefetchFinds(numbers, headers, count);
}

Page* BTree::NextListedLeaf(const Page& leaf, std::string_view last_header, size_t* listed) {
  if (!FlatLeavesValid()) return nullptr;
  size_t from = *listed;
  if (from >= flat_.size() || flat_[from].page != leaf.number()) {
    const std::string_view headers[1] = {last_header};
    size_t position[1];
    // The fingers are left to the lookups of records, which follow streams of their own.
    FlatPositions(headers, position, Fingers::kNone);
    from = position[0];
    if (flat_[from].page != leaf.number()) return nullptr;
  }
  for (size_t at = from + 1; at < flat_.size(); ++at) {
    auto page = store_->GetPage(flat_[at].page);
    if (!page.ok() || (*page)->IsIndex()) return nullptr;  // the descent decides
    if ((*page)->Empty()) continue;
    // The list's order is the tree's; a first record not past `last_header` would mean
    // a damaged index, which the descent reports.
    if (CompareHeaders((*page)->HeaderAt((*page)->First()), last_header) <= 0) return nullptr;
    *listed = at;
    return *page;
  }
  return nullptr;
}

void BTree::AnsweredStep(Page* leaf, KnownLeaf* known, Page::Node node) {
  known->answered = node;
  last_step_ = static_cast<size_t>(known - known_);
  // The caller copies this record next, and a scan asks for its successor at the
  // following step: both are brought into the processor's cache while the caller works
  // (the successor's during the whole step, its record and memo lookups).
  leaf->PrefetchRecord(node);
  const Page::Node after = leaf->Next(node);
  if (after != Page::kNil) leaf->PrefetchRecord(after);
  known->next_of = node;
  known->next = after;
  known->next_modification = leaf->modification();
}

Result<const Record*> BTree::NextAfterInPlace(std::string_view header) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->HasRoot()) return nullptr;
  // The usual step of a scan goes on from the record this tree gave last: when `header`
  // is that record's, in its leaf as it was then, the leaf's next record is the answer.
  KnownLeaf* known = nullptr;
  Page* leaf = nullptr;
  Page::Node n = Page::kNil;
  if (last_step_ < kKnownLeaves) {
    KnownLeaf& last = known_[last_step_];
    Page* p = last.answered != Page::kNil ? store_->PeekPage(last.page) : nullptr;
    if (p && p->version() == last.version && !p->IsIndex() &&
        p->HeaderAt(last.answered) == header) {
      leaf = p;
      known = &last;
      known->used = ++known_clock_;
      n = last.next_of == last.answered && last.next_modification == p->modification()
              ? last.next
              : p->Next(last.answered);
      // Past the leaf's last record the scan goes on in the next leaf of the list.
      if (n == Page::kNil) {
        size_t listed = last.listed;
        if (Page* next = NextListedLeaf(*p, header, &listed)) {
          KnownLeaf* remembered = RememberLeaf(next);
          if (remembered) {
            remembered->listed = listed;
            AnsweredStep(next, remembered, next->First());
            return &next->RecordAt(next->First());
          }
        }
      }
    }
  }
  // Else a remembered leaf that holds a record not greater than `header` and one greater:
  // the first greater one there is the answer.
  if (n == Page::kNil && (leaf = KnownLeafAround(header, &known)) != nullptr) {
    // Stepping on from the record answered last needs no search at all.
    n = known->answered != Page::kNil && leaf->HeaderAt(known->answered) == header
            ? leaf->Next(known->answered)
            : leaf->FirstGreater(header);
  }
  if (n != Page::kNil) {
    AnsweredStep(leaf, known, n);
    return &leaf->RecordAt(n);
  }
  auto root = store_->GetPage(store_->RootNumber());
  if (!root.ok()) return root.status();
  Reached reached;
  auto found = NextIn(*root, header, &reached);
  if (!found.ok()) return found.status();
  if (!*found) return nullptr;
  const Record* record = &reached.leaf->RecordAt(reached.node);
  if (CompareHeaders(record->Header(), header) <= 0)
    return Status::Internal(kCheckRecordOrder);  // damaged separators
  // The scan goes on from here, most often in a leaf it has just entered: the next step
  // takes this record's successor without a search.
  if (KnownLeaf* remembered = RememberLeaf(reached.leaf))
    AnsweredStep(reached.leaf, remembered, reached.node);
  return record;
}

Result<bool> BTree::NextAfter(std::string_view header, Record* out) {
  Result<const Record*> found = NextAfterInPlace(header);
  if (!found.ok()) return found.status();
  if (*found == nullptr) return false;
  *out = **found;
  return true;
}

Result<bool> BTree::PrevIn(Page* page, std::string_view header, Record* out) {
  PagePin pin(page);
  if (!page->IsIndex()) {
    Page::Node n = page->LastLess(header);
    if (n == Page::kNil) return false;
    *out = page->RecordAt(n);
    RememberLeaf(page);
    return true;
  }
  for (Page::Node e = page->LastLess(header); e != Page::kNil; e = page->Prev(e)) {
    auto child = Child(page, e);
    if (!child.ok()) return child.status();
    auto found = PrevIn(*child, header, out);
    if (!found.ok() || *found) return found;
  }
  return false;
}

Result<bool> BTree::PreviousBefore(std::string_view header, Record* out) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->HasRoot()) return false;
  // A leaf holding a record smaller than `header` and one not smaller: the last smaller
  // one there is the answer.
  if (Page* leaf = KnownLeafAround(header)) {
    Page::Node n = leaf->LastLess(header);
    if (n != Page::kNil) {
      *out = leaf->RecordAt(n);
      return out->header_length != 0;
    }
  }
  auto root = store_->GetPage(store_->RootNumber());
  if (!root.ok()) return root.status();
  auto found = PrevIn(*root, header, out);
  if (!found.ok() || !*found) return found;
  if (CompareHeaders(out->Header(), header) >= 0) return Status::Internal(kCheckRecordOrder);
  return out->header_length != 0;
}

Status BTree::Insert(Record record) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  if (!store_->WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  if (record.Length() >= kSplitHard) return Status::Internal(kCheckRecordTooLong);
  store_->MarkChanged();
  VDB_RETURN_IF_ERROR(EnsureRoot());
  return InsertAtLevel(std::move(record), 0, 0);
}

Status BTree::InsertAtLevel(Record record, int level, int32_t child) {
  StartSearch();
  auto page = Descend(record.Header(), level);
  if (!page.ok()) return page.status();
  Page* p = *page;
  if (p->Insert(std::move(record), child) == Page::kNil)
    return Status::Internal(kCheckDuplicateInsert);
  if (level > 0) IndexChanged();
  store_->MarkDirty(p);
  return SplitIfNeeded(p);
}

// A page above the thresholds is split at the record at the root of its tree. The root
// page keeps its number: its records move to a new page one level down and it becomes an
// index page holding that page's separator.
Status BTree::SplitIfNeeded(Page* p) {
  if (!NeedsSplit(*p)) return Status::Ok();
  if (p->Count() < 2) return Status::Internal(kCheckSplitSmall);
  IndexChanged();
  PagePin pin(p);
  Page* right = store_->NewPage(p->level());
  PagePin pin_right(right);
  if (p->number() == store_->RootNumber()) {
    if (p->level() == 255) return Status::Internal(kCheckTreeShape);
    p->MoveAllInto(right);
    store_->MarkDirty(p);
    p->Insert(Record(right->HeaderAt(right->First()), {}), right->number());
    return SplitIfNeeded(right);
  }
  p->SplitInto(right);
  store_->MarkDirty(p);
  std::string separator(right->HeaderAt(right->First()));
  VDB_RETURN_IF_ERROR(InsertAtLevel(Record(separator, {}), p->level() + 1, right->number()));
  VDB_RETURN_IF_ERROR(SplitIfNeeded(p));
  return SplitIfNeeded(right);
}

// Deletion removes the record from its leaf, then walks up: an emptied page is freed and
// its separator removed from the parent; a page whose first record changed gets its
// separator replaced. Each level's parent is found again from the root (a replacement may
// split an index page), with the deleted header as the search key: it still leads to
// every page on the original path.
Result<bool> BTree::Delete(std::string_view header) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  if (!store_->HasRoot() || header.empty()) return false;
  auto leaf = Descend(header, 0);
  if (!leaf.ok()) return leaf.status();
  Page* child = *leaf;
  Page::Node n = child->Find(header);
  if (n == Page::kNil) return false;
  store_->MarkChanged();
  bool first_changed = n == child->First();
  child->Erase(n);
  store_->MarkDirty(child);
  // Emptied pages are freed only once the walk is done. Freeing a page moves the last page
  // of its class into its units, and that page's reference is found by a search with its
  // first header: an emptied parent still in the tree (its last child just removed) has
  // none, so it must be out of the tree before anything moves. Freed from the highest
  // number down, no page waiting to be freed is ever the one that moves.
  std::vector<Page*> emptied;
  while (child->number() != store_->RootNumber() && (child->Empty() || first_changed)) {
    // `child` is dirty, so the cache keeps it while the parent is looked up.
    StartSearch();
    auto found = Descend(header, child->level() + 1);
    if (!found.ok()) return found.status();
    Page* parent = *found;
    Page::Node e = parent->LastNotGreater(header);
    if (e == Page::kNil || parent->ChildAt(e) != child->number())
      return Status::Internal(kCheckParentMissing);
    bool entry_first = e == parent->First();
    IndexChanged();
    if (child->Empty()) {
      parent->Erase(e);
      store_->MarkDirty(parent);
      emptied.push_back(child);
      first_changed = entry_first;
    } else {
      std::string first(child->HeaderAt(child->First()));
      if (CompareHeaders(first, parent->HeaderAt(e)) > 0) {
        int32_t number = child->number();
        parent->Erase(e);
        parent->Insert(Record(first, {}), number);
        store_->MarkDirty(parent);
        VDB_RETURN_IF_ERROR(SplitIfNeeded(parent));
        first_changed = entry_first;
      } else {
        first_changed = false;
      }
    }
    child = parent;
  }
  std::sort(emptied.begin(), emptied.end(),
            [](const Page* a, const Page* b) { return a->number() > b->number(); });
  for (Page* page : emptied) VDB_RETURN_IF_ERROR(store_->FreePage(page));
  return true;
}

void BTree::SetHint(Hint* hint, std::string_view header) {
  hint->header.assign(header);
  hint->page_known = false;
}

Page* BTree::HintPage(const Hint& hint) {
  if (!hint.page_known) return nullptr;
  Page* p = store_->PeekPage(hint.page);
  if (!p || p->version() != hint.page_version || p->IsIndex()) return nullptr;
  if (p->RecordAt(hint.node).Header() != hint.header) return nullptr;
  return p;
}

Result<bool> BTree::RefreshHint(Hint* hint, Record* out) {
  CANTARO_ASSERT(hint != nullptr && out != nullptr);
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (Page* p = HintPage(*hint)) {
    *out = p->RecordAt(hint->node);
    return true;
  }
  if (!store_->HasRoot()) return false;
  // The leaf the hint knew may have changed since (a change anywhere in it makes its node
  // indices suspect); while it still spans the header, the record at or before the header
  // is in it, for leaves hold consecutive ranges. Spares the descent from the root when
  // records near the hint's come and go, as when the counters of one table are rewritten
  // one after another.
  Page* leaf_page = hint->page_known ? store_->PeekPage(hint->page) : nullptr;
  if (!leaf_page || leaf_page->IsIndex() || leaf_page->Empty() ||
      CompareHeaders(leaf_page->HeaderAt(leaf_page->First()), hint->header) > 0 ||
      CompareHeaders(leaf_page->HeaderAt(leaf_page->Last()), hint->header) < 0) {
    auto leaf = Descend(hint->header, 0);
    if (!leaf.ok()) return leaf.status();
    leaf_page = *leaf;
  }
  Page::Node n = leaf_page->LastNotGreater(hint->header);
  if (n == Page::kNil) {
    // Only a tree whose separators are not the first headers of their pages gets here.
    auto found = PreviousBefore(hint->header, out);
    if (!found.ok()) return found.status();
    if (!*found) *out = Record();
    hint->page_known = false;
    return true;
  }
  *out = leaf_page->RecordAt(n);
  hint->page = leaf_page->number();
  hint->page_version = leaf_page->version();
  hint->node = n;
  hint->page_known = true;
  return true;
}

Status BTree::AppendAtHint(Hint* hint, Record record) {
  CANTARO_ASSERT(hint != nullptr);
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  if (!store_->WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  if (record.Length() >= kSplitHard) return Status::Internal(kCheckRecordTooLong);
  std::string header(record.Header());
  Page* p = HintPage(*hint);
  if (p) {
    Page::Node next = p->Next(hint->node);
    if (CompareHeaders(header, hint->header) <= 0 ||
        (next != Page::kNil && CompareHeaders(header, p->HeaderAt(next)) >= 0))
      p = nullptr;  // not directly after the hint: take the normal way
  }
  if (!p) {
    VDB_RETURN_IF_ERROR(Insert(std::move(record)));
    SetHint(hint, header);
    Record ignored;
    auto found = RefreshHint(hint, &ignored);
    return found.status();
  }
  store_->MarkChanged();
  Page::Node n = p->Insert(std::move(record));
  if (n == Page::kNil) return Status::Internal(kCheckDuplicateInsert);
  store_->MarkDirty(p);
  hint->header = header;
  hint->node = n;
  hint->page_version = p->version();
  if (NeedsSplit(*p)) {
    hint->page_known = false;
    return SplitIfNeeded(p);
  }
  return Status::Ok();
}

Status BTree::DeleteAtHint(Hint* hint) {
  CANTARO_ASSERT(hint != nullptr);
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  if (!store_->WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  Page* p = HintPage(*hint);
  if (p && p->Count() > 1 && hint->node != p->First()) {
    Page::Node prev = p->Prev(hint->node);
    hint->header.assign(p->HeaderAt(prev));
    store_->MarkChanged();
    // The predecessor keeps its node: an erase frees the erased node or its successor's.
    p->Erase(hint->node);
    store_->MarkDirty(p);
    hint->node = prev;
    hint->page_version = p->version();
    return Status::Ok();
  }
  std::string header = hint->header;
  auto deleted = Delete(header);
  if (!deleted.ok()) return deleted.status();
  Record prev;
  auto found = PreviousBefore(header, &prev);
  if (!found.ok()) return found.status();
  SetHint(hint, *found ? prev.Header() : std::string_view());
  return Status::Ok();
}

// The range a leaf takes is bounded below by the separator the descent followed into it
// at the deepest level that had one, and above by the separator after that one at the
// deepest level that had one (deeper levels only ever narrow what higher levels give).
Result<Page*> BTree::DescendToLeafBounded(std::string_view header, SortedCursor* cursor) {
  cursor->valid = false;
  cursor->bounded = false;
  cursor->lower.clear();
  auto page = store_->GetPage(store_->RootNumber());
  if (!page.ok()) return page.status();
  Page* p = *page;
  while (p->IsIndex()) {
    Page::Node n = p->LastNotGreater(header);
    if (n == Page::kNil) n = p->First();
    if (n == Page::kNil) return Status::Internal(kCheckTreeShape);
    if (CompareHeaders(p->HeaderAt(n), header) <= 0) cursor->lower.assign(p->HeaderAt(n));
    const Page::Node after = p->Next(n);
    if (after != Page::kNil) {
      cursor->upper.assign(p->HeaderAt(after));
      cursor->bounded = true;
    }
    auto child = Child(p, n);
    if (!child.ok()) return child.status();
    p = *child;
  }
  cursor->page = p->number();
  cursor->version = p->version();
  cursor->valid = true;
  return p;
}

Page* BTree::CursorLeaf(const SortedCursor& cursor, std::string_view header) {
  if (!cursor.valid) return nullptr;
  Page* p = store_->PeekPage(cursor.page);
  if (!p || p->version() != cursor.version || p->IsIndex() ||
      CompareHeaders(header, cursor.lower) < 0 ||
      (cursor.bounded && CompareHeaders(header, cursor.upper) >= 0))
    return nullptr;
  return p;
}

Result<bool> BTree::DeleteSorted(SortedCursor* cursor, std::string_view header) {
  CANTARO_ASSERT(cursor != nullptr);
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  if (!store_->WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  if (!store_->HasRoot() || header.empty()) return false;
  Page* p = CursorLeaf(*cursor, header);
  if (!p) {
    StartSearch();
    auto leaf = DescendToLeafBounded(header, cursor);
    if (!leaf.ok()) return leaf.status();
    p = *leaf;
  }
  const Page::Node n = p->Find(header);
  if (n == Page::kNil) return false;
  if (n == p->First()) {
    // The leaf's first record: its separator changes, or the leaf goes.
    cursor->Reset();
    const std::string copy(header);
    return Delete(copy);
  }
  store_->MarkChanged();
  p->Erase(n);
  store_->MarkDirty(p);
  cursor->version = p->version();
  return true;
}

Result<bool> BTree::InsertSorted(SortedCursor* cursor, Record record, const Record** present) {
  CANTARO_ASSERT(cursor != nullptr);
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  if (!store_->WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  if (record.Length() >= kSplitHard) return Status::Internal(kCheckRecordTooLong);
  VDB_RETURN_IF_ERROR(EnsureRoot());
  const std::string_view header = record.Header();
  Page* p = CursorLeaf(*cursor, header);
  if (!p) {
    StartSearch();
    auto leaf = DescendToLeafBounded(header, cursor);
    if (!leaf.ok()) return leaf.status();
    p = *leaf;
  }
  Page::Node n = p->Find(header);
  if (n != Page::kNil) {
    if (present) *present = &p->RecordAt(n);
    return false;
  }
  store_->MarkChanged();
  if (p->Insert(std::move(record)) == Page::kNil) return Status::Internal(kCheckDuplicateInsert);
  store_->MarkDirty(p);
  cursor->version = p->version();
  if (NeedsSplit(*p)) {
    cursor->valid = false;
    VDB_RETURN_IF_ERROR(SplitIfNeeded(p));
  }
  return true;
}

Status BTree::UpdateReference(Page* page, int32_t old_number) {
  CANTARO_ASSERT(page != nullptr);
  StartSearch();
  IndexChanged();
  if (store_->RootNumber() == old_number) {
    store_->SetRoot(page->number());
    return Status::Ok();
  }
  if (page->Empty()) return Status::Internal(kCheckParentMissing);
  PagePin pin(page);
  std::string first(page->HeaderAt(page->First()));
  auto parent = Descend(first, page->level() + 1);
  if (!parent.ok()) return parent.status();
  Page::Node e = (*parent)->LastNotGreater(first);
  if (e == Page::kNil || (*parent)->ChildAt(e) != old_number)
    return Status::Internal(kCheckParentMissing);
  (*parent)->SetChild(e, page->number());
  store_->MarkDirty(*parent);
  return Status::Ok();
}

Status BTree::VerifyPage(Page* page, std::string* last, bool* have_last, uint64_t* count,
                         std::unordered_set<int32_t>* seen) {
  PagePin pin(page);
  if (!seen->insert(page->number()).second) return Status::Internal(kCheckTreeShape);
  if (page->Empty()) return Status::Internal(kCheckPageFill);
  for (Page::Node n = page->First(); n != Page::kNil; n = page->Next(n)) {
    if (!page->IsIndex()) {
      std::string_view h = page->HeaderAt(n);
      if (*have_last && CompareHeaders(*last, h) >= 0) return Status::Internal(kCheckRecordOrder);
      last->assign(h);
      *have_last = true;
      ++*count;
      continue;
    }
    visits_left_ = 1;
    auto child = Child(page, n);
    if (!child.ok()) return child.status();
    if ((*child)->Empty() || (*child)->HeaderAt((*child)->First()) != page->HeaderAt(n))
      return Status::Internal(kCheckParentMissing);
    VDB_RETURN_IF_ERROR(VerifyPage(*child, last, have_last, count, seen));
  }
  return Status::Ok();
}

Status BTree::Verify(uint64_t* record_count) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  uint64_t count = 0;
  if (store_->HasRoot()) {
    auto root = store_->GetPage(store_->RootNumber());
    if (!root.ok()) return root.status();
    std::string last;
    bool have_last = false;
    std::unordered_set<int32_t> seen;
    VDB_RETURN_IF_ERROR(VerifyPage(*root, &last, &have_last, &count, &seen));
  }
  if (record_count) *record_count = count;
  return Status::Ok();
}

}  // namespace cantaro::vdb
