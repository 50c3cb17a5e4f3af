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

Result<const Record*> BTree::FindInPlace(std::string_view header, TreeCursor* cursor) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->HasRoot() || header.empty()) return nullptr;
  Page* p = nullptr;
  Page::Node n = Page::kNil;
  // A lookup that goes on from the cursor's record (a scan of the records' memos in their
  // order): most often the record after it in its leaf; else, when the leaf's range holds
  // the header, the leaf decides, for leaves hold consecutive ranges of headers.
  if (Page* c = cursor && cursor->placed() ? store_->PeekPage(cursor->page_) : nullptr;
      c && c->version() == cursor->version_ && !c->IsIndex()) {
    const Page::Node next =
        cursor->modification_ == c->modification() ? cursor->next_ : c->Next(cursor->node_);
    if (next != Page::kNil && c->HeaderAt(next) == header) {
      Place(cursor, c, next, cursor->listed_);
      return &c->RecordAt(next);
    }
    if (CompareHeaders(c->HeaderAt(c->First()), header) <= 0 &&
        CompareHeaders(header, c->HeaderAt(c->Last())) <= 0) {
      n = c->Find(header);
      if (n == Page::kNil) return nullptr;
      Place(cursor, c, n, cursor->listed_);
      return &c->RecordAt(n);
    }
  }
  if (Page* leaf = ListedLeafFor(header)) {
    n = leaf->Find(header);
    if (n != Page::kNil) p = leaf;
    else StartSearch();  // not there: the descent decides
  }
  if (p == nullptr) {
    auto leaf = Descend(header, 0);
    if (!leaf.ok()) return leaf.status();
    p = *leaf;
    n = p->Find(header);
    if (n == Page::kNil) return nullptr;
  }
  if (cursor) Place(cursor, p, n);
  return &p->RecordAt(n);
}

Result<bool> BTree::Find(std::string_view header, Record* out, TreeCursor* cursor) {
  Result<const Record*> found = FindInPlace(header, cursor);
  if (!found.ok()) return found.status();
  if (*found == nullptr) return false;
  *out = **found;
  return true;
}

Page* BTree::ListedLeafFor(std::string_view header) {
  LeafList* list = CurrentList();
  if (list == nullptr) {
    if (!leaves_.WorthMaking(Shape()) || !MakeLeafList()) return nullptr;
    list = &leaves_;
  }
  const std::string_view headers[1] = {header};
  size_t position[1];
  list->Locate(headers, position, &list->lookups());
  auto page = store_->GetPage(list->PageAt(position[0]));
  if (!page.ok() || (*page)->IsIndex()) return nullptr;
  return *page;
}

Result<bool> BTree::FindBothInPlace(std::string_view a, std::string_view b, const Record** found_a,
                                    const Record** found_b, LookupsAhead* ahead) {
  CANTARO_ASSERT(found_a != nullptr && found_b != nullptr);
  *found_a = *found_b = nullptr;
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  LeafList* list = store_->HasRoot() ? CurrentList() : nullptr;
  if (list == nullptr || a.empty() || b.empty()) return false;
  const std::string_view headers[2] = {a, b};
  size_t positions[2];
  const bool foreseen = ahead && TakeForeseen(ahead, *list, headers, positions);
  if (!foreseen) list->Locate(headers, positions, &list->lookups());
  const int32_t numbers[2] = {list->PageAt(positions[0]), list->PageAt(positions[1])};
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
  if (nodes[0] != Page::kNil) *found_a = &pages[0]->RecordAt(nodes[0]);
  if (nodes[1] != Page::kNil) *found_b = &pages[1]->RecordAt(nodes[1]);
  return *found_a != nullptr && *found_b != nullptr;
}

bool BTree::MakeLeafList() {
  leaves_.Clear();
  StartSearch();
  auto root = store_->GetPage(store_->RootNumber());
  if (!root.ok() || !(*root)->IsIndex()) return false;
  if (!CollectLeaves(*root, std::string_view()).ok() || leaves_.size() == 0) {
    leaves_.Clear();
    return false;
  }
  leaves_.Finish(Shape());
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
      if (!leaves_.Add(page->ChildAt(e), child_bound)) return Status::Internal(kCheckTreeShape);
      continue;
    }
    // The bound lives in this page, which stays pinned while its children are read.
    auto child = Child(page, e);
    if (!child.ok()) return child.status();
    VDB_RETURN_IF_ERROR(CollectLeaves(*child, child_bound));
  }
  return Status::Ok();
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

Page* BTree::CursorLeaf(const TreeCursor& cursor, std::string_view header) {
  if (!cursor.placed()) return nullptr;
  Page* p = store_->PeekPage(cursor.page_);
  if (p == nullptr || p->version() != cursor.version_ || p->IsIndex() ||
      p->HeaderAt(cursor.node_) != header)
    return nullptr;
  return p;
}

void BTree::Place(TreeCursor* cursor, const Page* leaf, Page::Node node, size_t listed) {
  cursor->page_ = leaf->number();
  cursor->version_ = leaf->version();
  cursor->node_ = node;
  cursor->listed_ = listed;
  // The caller copies this record next, and a scan asks for its successor at the
  // following step: both are brought into the processor's cache while the caller works
  // (the successor's during the whole step, its record and memo lookups).
  leaf->PrefetchRecord(node);
  const Page::Node after = leaf->Next(node);
  if (after != Page::kNil) leaf->PrefetchRecord(after);
  cursor->next_ = after;
  cursor->modification_ = leaf->modification();
}

size_t BTree::Following(const TreeCursor& cursor, std::string_view header, const Record** out,
                        size_t count) {
  CANTARO_ASSERT(out != nullptr || count == 0);
  const Page* p = CursorLeaf(cursor, header);
  if (p == nullptr) return 0;
  // The nodes first, then every record's bytes on their way (Page::LoadLines), and only
  // then are they taken apart.
  constexpr size_t kMost = 32;
  Page::Node nodes[kMost];
  size_t n = 0;
  for (Page::Node at = p->Next(cursor.node_); at != Page::kNil && n < std::min(count, kMost);
       at = p->Next(at))
    nodes[n++] = at;
  for (size_t i = 0; i < n; ++i) Page::LoadLines(p->RecordAt(nodes[i]).bytes);
  for (size_t i = 0; i < n; ++i) out[i] = &p->RecordAt(nodes[i]);
  return n;
}

bool BTree::TakeForeseen(LookupsAhead* ahead, const LeafList& list,
                         const std::string_view (&headers)[2], size_t (&positions)[2]) {
  if (ahead->next_ >= ahead->count_) return false;
  const LookupsAhead::Foreseen& f = ahead->foreseen_[ahead->next_];
  for (size_t i = 0; i < 2; ++i) {
    if (f.length[i] != headers[i].size() ||
        std::memcmp(f.header[i], headers[i].data(), headers[i].size()) != 0 ||
        f.position[i] >= list.size())
      return false;
  }
  ++ahead->next_;
  positions[0] = f.position[0];
  positions[1] = f.position[1];
  return true;
}

void BTree::PrefetchFinds(const std::string_view* headers, size_t count, bool paired,
                          LookupsAhead* ahead) {
  CANTARO_ASSERT(ahead != nullptr);
  // Lookups foreseen before and still to come (the one due at this very step) stay.
  std::copy(ahead->foreseen_ + ahead->next_, ahead->foreseen_ + ahead->count_, ahead->foreseen_);
  ahead->count_ -= ahead->next_;
  ahead->next_ = 0;
  LeafList* list = store_->HasRoot() ? CurrentList() : nullptr;
  if (list == nullptr) return;
  count = std::min(count, kMostAhead);
  int32_t numbers[kMostAhead];
  if (paired) {
    count &= ~size_t{1};
    for (size_t i = 0; i < count; i += 2) {
      const std::string_view pair[2] = {headers[i], headers[i + 1]};
      size_t positions[2];
      list->Locate(pair, positions, &ahead->fingers_);
      numbers[i] = list->PageAt(positions[0]);
      numbers[i + 1] = list->PageAt(positions[1]);
      if (pair[0].size() > 16 || pair[1].size() > 16) continue;
      if (ahead->count_ == LookupsAhead::kMost) continue;
      LookupsAhead::Foreseen& f = ahead->foreseen_[ahead->count_++];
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
      list->Locate(one, position, &ahead->fingers_);
      numbers[i] = list->PageAt(position[0]);
    }
  }
  store_->PrefetchFinds(numbers, headers, count);
}

Page* BTree::ListedNeighbour(const Page& leaf, std::string_view edge_header, bool forwards,
                             size_t* listed) {
  LeafList* list = CurrentList();
  if (list == nullptr) return nullptr;
  size_t from = *listed;
  if (from >= list->size() || list->PageAt(from) != leaf.number()) {
    const std::string_view headers[1] = {edge_header};
    size_t position[1];
    // The fingers are left to the lookups of records, which follow streams of their own.
    list->Locate(headers, position, nullptr);
    from = position[0];
    if (list->PageAt(from) != leaf.number()) return nullptr;
  }
  for (size_t at = from; forwards ? at + 1 < list->size() : at > 0;) {
    at = forwards ? at + 1 : at - 1;
    auto page = store_->GetPage(list->PageAt(at));
    if (!page.ok() || (*page)->IsIndex()) return nullptr;  // the descent decides
    if ((*page)->Empty()) continue;
    // The list's order is the tree's; a neighbour's edge record not beyond `edge_header`
    // would mean a damaged index, which the descent reports.
    const Page::Node edge = forwards ? (*page)->First() : (*page)->Last();
    const int c = CompareHeaders((*page)->HeaderAt(edge), edge_header);
    if (forwards ? c <= 0 : c >= 0) return nullptr;
    *listed = at;
    return *page;
  }
  return nullptr;
}

Result<const Record*> BTree::NextAfterInPlace(std::string_view header, TreeCursor* cursor) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->HasRoot()) return nullptr;
  // The usual step of a scan goes on from the record its cursor stands at: the leaf's next
  // record is the answer, or past the leaf's last one the first of the next leaf.
  if (Page* p = cursor ? CursorLeaf(*cursor, header) : nullptr) {
    const Page::Node n =
        cursor->modification_ == p->modification() ? cursor->next_ : p->Next(cursor->node_);
    if (n != Page::kNil) {
      Place(cursor, p, n, cursor->listed_);
      return &p->RecordAt(n);
    }
    size_t listed = cursor->listed_;
    if (Page* next = ListedNeighbour(*p, header, true, &listed)) {
      Place(cursor, next, next->First(), listed);
      return &next->RecordAt(next->First());
    }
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
  if (cursor) Place(cursor, reached.leaf, reached.node);
  return record;
}

Result<bool> BTree::NextAfter(std::string_view header, Record* out, TreeCursor* cursor) {
  Result<const Record*> found = NextAfterInPlace(header, cursor);
  if (!found.ok()) return found.status();
  if (*found == nullptr) return false;
  *out = **found;
  return true;
}

Result<bool> BTree::PrevIn(Page* page, std::string_view header, Reached* out) {
  PagePin pin(page);
  if (!page->IsIndex()) {
    Page::Node n = page->LastLess(header);
    if (n == Page::kNil) return false;
    *out = Reached{page, n};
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

Result<bool> BTree::PreviousBefore(std::string_view header, Record* out, TreeCursor* cursor) {
  VDB_RETURN_IF_ERROR(store_->BeginUse());
  StartSearch();
  if (!store_->HasRoot()) return false;
  Reached reached;
  // A backward scan's step goes on from the record its cursor stands at: the one before
  // it in the leaf, or before the leaf's first one the last of the leaf before.
  if (Page* p = cursor ? CursorLeaf(*cursor, header) : nullptr) {
    size_t listed = cursor->listed_;
    if (const Page::Node n = p->Prev(cursor->node_); n != Page::kNil) {
      reached = Reached{p, n};
    } else if (Page* before = ListedNeighbour(*p, header, false, &listed)) {
      reached = Reached{before, before->Last()};
    }
    if (reached.leaf) {
      Place(cursor, reached.leaf, reached.node, listed);
      *out = reached.leaf->RecordAt(reached.node);
      return out->header_length != 0;
    }
  }
  auto root = store_->GetPage(store_->RootNumber());
  if (!root.ok()) return root.status();
  auto found = PrevIn(*root, header, &reached);
  if (!found.ok() || !*found) return found;
  *out = reached.leaf->RecordAt(reached.node);
  if (CompareHeaders(out->Header(), header) >= 0) return Status::Internal(kCheckRecordOrder);
  if (cursor) Place(cursor, reached.leaf, reached.node);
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
  return UpdateReference(std::string(page->HeaderAt(page->First())), page->level(), old_number,
                         page->number());
}

Status BTree::UpdateReference(std::string_view first_header, int level, int32_t old_number,
                              int32_t new_number) {
  StartSearch();
  IndexChanged();
  if (store_->RootNumber() == old_number) {
    store_->SetRoot(new_number);
    return Status::Ok();
  }
  std::string first(first_header);
  auto parent = Descend(first, level + 1);
  if (!parent.ok()) return parent.status();
  Page::Node e = (*parent)->LastNotGreater(first);
  if (e == Page::kNil || (*parent)->ChildAt(e) != old_number)
    return Status::Internal(kCheckParentMissing);
  (*parent)->SetChild(e, new_number);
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
