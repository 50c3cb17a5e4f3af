#include "vdb/storage/page_cache.h"

#include <algorithm>
#include <bit>

#include "platform/debug_assert.h"

namespace cantaro::vdb {

void PageCache::Ring::PushBack(Page* p) {
  p->ring_prev = tail;
  p->ring_next = nullptr;
  if (tail) tail->ring_next = p;
  else head = p;
  tail = p;
  ++size;
}

void PageCache::Ring::Remove(Page* p) {
  if (p->ring_prev) p->ring_prev->ring_next = p->ring_next;
  else head = p->ring_next;
  if (p->ring_next) p->ring_next->ring_prev = p->ring_prev;
  else tail = p->ring_prev;
  p->ring_prev = p->ring_next = nullptr;
  --size;
}

PageCache::Bucket::iterator PageCache::LowerBound(Bucket& bucket, int32_t number) {
  return std::lower_bound(bucket.begin(), bucket.end(), number,
                          [](const Slot& s, int32_t n) { return s.number < n; });
}

PageCache::Bucket::const_iterator PageCache::LowerBound(const Bucket& bucket, int32_t number) {
  return std::lower_bound(bucket.begin(), bucket.end(), number,
                          [](const Slot& s, int32_t n) { return s.number < n; });
}

Page* PageCache::NumberIndex::Find(int32_t number) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(number);; i = (i + 1) & mask) {
    const Entry& e = slots_[i];
    if (e.page == nullptr) return nullptr;
    if (e.number == number) return e.page;
  }
}

void PageCache::NumberIndex::Put(int32_t number, Page* page) {
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(number);; i = (i + 1) & mask) {
    Entry& e = slots_[i];
    if (e.page == nullptr) {
      e = Entry{number, page};
      ++size_;
      return;
    }
    if (e.number == number) {
      e.page = page;
      return;
    }
  }
}

void PageCache::NumberIndex::Erase(int32_t number) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(number);
  while (slots_[i].page != nullptr && slots_[i].number != number) i = (i + 1) & mask;
  if (slots_[i].page == nullptr) return;
  // Backward shift: every later entry of the run that may move into the hole does, so
  // that no probe ever stops short of its entry (no tombstones to clean up later).
  size_t hole = i;
  for (size_t j = (i + 1) & mask; slots_[j].page != nullptr; j = (j + 1) & mask) {
    const size_t home = SlotOf(slots_[j].number);
    // The entry at j may fill the hole when its home does not lie in (hole, j].
    const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (stays) continue;
    slots_[hole] = slots_[j];
    hole = j;
  }
  slots_[hole] = Entry();
  --size_;
}

void PageCache::NumberIndex::Clear() {
  slots_.clear();
  size_ = 0;
  shift_ = 64;
}

void PageCache::NumberIndex::Grow() {
  std::vector<Entry> old = std::move(slots_);
  const size_t capacity = old.empty() ? 64 : old.size() * 2;
  slots_.assign(capacity, Entry());
  shift_ = 64 - std::countr_zero(capacity);
  size_ = 0;
  for (const Entry& e : old)
    if (e.page != nullptr) Put(e.number, e.page);
}

void PageCache::Stamp(Page* page) {
  page->last_use = ++counter_;
  if (!page->dirty) {
    clean_.Remove(page);
    clean_.PushBack(page);
  }
}

Page* PageCache::Peek(int32_t number) const {
  Recent& recent = recent_[RecentOf(number)];
  if (recent.page && recent.number == number) return recent.page;
  Page* page = by_number_.Find(number);
  if (page == nullptr || page->reserved) return nullptr;
  recent = Recent{number, page};
  return page;
}

void PageCache::Prefetch(const int32_t* numbers, size_t count) const {
  constexpr size_t kMost = 4;
  Page* pages[kMost];
  count = count < kMost ? count : kMost;
  // The memo of lately found pages first: its few lines stay in the processor's cache,
  // where a probe of the index by number often waits for memory.
  for (size_t i = 0; i < count; ++i) {
    const Recent& recent = recent_[RecentOf(numbers[i])];
    pages[i] =
        recent.page && recent.number == numbers[i] ? recent.page : by_number_.Find(numbers[i]);
  }
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->PrefetchPage();
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->PrefetchSearch();
}

void PageCache::PrefetchFinds(const int32_t* numbers, const std::string_view* headers,
                              size_t count) const {
  count = std::min(count, kMostFinds);
  const Page* pages[kMostFinds];
  Page::Ahead ahead[kMostFinds];
  for (size_t i = 0; i < count; ++i) {
    const Recent& recent = recent_[RecentOf(numbers[i])];
    pages[i] = recent.page && recent.number == numbers[i] ? recent.page : nullptr;
    if (pages[i] == nullptr) by_number_.PrefetchSlot(numbers[i]);
  }
  for (size_t i = 0; i < count; ++i) {
    if (pages[i] == nullptr) {
      Page* page = by_number_.Find(numbers[i]);
      // The memo then names it for the lookup to come (if it is not in the reserve).
      if (page && !page->reserved) recent_[RecentOf(numbers[i])] = Recent{numbers[i], page};
      pages[i] = page;
    }
    if (pages[i]) pages[i]->PrefetchPage();
  }
  for (size_t i = 0; i < count; ++i) {
    if (pages[i] == nullptr) continue;
    pages[i]->AimExact(headers[i], &ahead[i]);
    // The stamp of the lookup relinks the page's neighbours in its ring.
    for (const Page* neighbour : {pages[i]->ring_prev, pages[i]->ring_next})
      if (neighbour) Page::LoadLine(&neighbour->ring_prev);
  }
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->ReachExact(&ahead[i]);
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->LandExact(ahead[i]);
}

namespace {
size_t default_reserve_bytes = PageCache::kReserveBytes;
bool leave_pages = false;
}  // namespace

void PageCache::SetDefaultReserveBytes(size_t bytes) {
  default_reserve_bytes = bytes ? bytes : kReserveBytes;
}

size_t PageCache::DefaultReserveBytes() { return default_reserve_bytes; }

void PageCache::LeavePagesAtDestruction() { leave_pages = true; }

PageCache::~PageCache() {
#ifndef __SANITIZE_ADDRESS__
  if (leave_pages) {
    for (auto& bucket : buckets_)
      for (Slot& slot : bucket) (void)slot.page.release();
    return;
  }
#endif
  Clear();
}

Page* PageCache::Find(int32_t number) {
  Page* p = Peek(number);
  if (p) Stamp(p);
  return p;
}

void PageCache::Insert(std::unique_ptr<Page> page) {
  int32_t number = page->number();
  by_number_.Put(number, page.get());
  Bucket& bucket = buckets_[BucketOf(number)];
  auto it = LowerBound(bucket, number);
  if (it != bucket.end() && it->number == number) {
    // Only a reserved page can hold the number of a page coming in: it is out of date.
    Page* old = it->page.get();
    CANTARO_ASSERT(old->reserved);
    reserve_ring_.Remove(old);
    reserve_bytes_ -= old->reserve_share;
    it->page = std::move(page);
    return;
  }
  bucket.insert(it, Slot{number, std::move(page)});
}

Page* PageCache::Add(std::unique_ptr<Page> page, bool dirty) {
  CANTARO_ASSERT(page != nullptr);
  Page* p = page.get();
  Insert(std::move(page));
  p->dirty = dirty;
  (dirty ? dirty_ : clean_).PushBack(p);
  p->load_stamp = counter_ + 1;
  Stamp(p);
  return p;
}

Page* PageCache::Revive(int32_t number) {
  Page* p = by_number_.Find(number);
  if (p == nullptr || !p->reserved) return nullptr;
  reserve_ring_.Remove(p);
  reserve_bytes_ -= p->reserve_share;
  p->reserved = false;
  p->dirty = false;
  clean_.PushBack(p);
  p->load_stamp = counter_ + 1;
  Stamp(p);
  return p;
}

std::unique_ptr<Page> PageCache::Unlink(Page* page) {
  Bucket& bucket = buckets_[BucketOf(page->number())];
  auto it = LowerBound(bucket, page->number());
  if (it == bucket.end() || it->page.get() != page) return nullptr;
  Forget(page);
  by_number_.Erase(page->number());
  std::unique_ptr<Page> owned = std::move(it->page);
  bucket.erase(it);
  return owned;
}

void PageCache::Renumber(Page* page, int32_t number) {
  std::unique_ptr<Page> owned = Unlink(page);
  CANTARO_ASSERT(owned != nullptr);  // a page of this cache
  page->set_number(number);
  Insert(std::move(owned));
}

void PageCache::MarkDirty(Page* page) {
  CANTARO_ASSERT(!page->reserved);  // revived before it changes
  if (page->dirty) return;
  clean_.Remove(page);
  page->dirty = true;
  dirty_.PushBack(page);
}

void PageCache::MarkClean(Page* page) {
  CANTARO_ASSERT(!page->reserved);
  if (!page->dirty) return;
  dirty_.Remove(page);
  page->dirty = false;
  clean_.PushBack(page);
}

void PageCache::Drop(Page* page) {
  (page->dirty ? dirty_ : clean_).Remove(page);
  Unlink(page);
}

void PageCache::Retire(Page* page) {
  Forget(page);
  clean_.Remove(page);
  // The page's content and the stream it keeps for its next encoding.
  size_t bytes = page->accounted_size() + page->KeptStreamBytes();
  if (bytes > reserve_limit_) {
    Unlink(page);
    return;
  }
  // The encoded image is made again if the page is ever written.
  std::string().swap(page->encoded);
  page->encoded_modification = ~uint64_t{0};
  // Room is made from the oldest reserved pages: first by their kept streams, each such
  // page going on to the back of the reserve without its stream (encoding a page afresh,
  // should it ever be written, costs less than reading and decoding it again), then by
  // the pages themselves.
  while (reserve_bytes_ + bytes > reserve_limit_ && reserve_ring_.head) {
    Page* oldest = reserve_ring_.head;
    if (!oldest->HasKeptStream()) {
      RemoveReserved(oldest);
      continue;
    }
    const size_t kept = oldest->KeptStreamBytes();
    oldest->DropKeptStream();
    const size_t freed = kept - oldest->KeptStreamBytes();
    oldest->reserve_share -= freed;
    reserve_bytes_ -= freed;
    reserve_ring_.Remove(oldest);
    reserve_ring_.PushBack(oldest);
  }
  page->reserved = true;
  page->reserve_share = bytes;
  reserve_ring_.PushBack(page);
  reserve_bytes_ += bytes;
}

void PageCache::RemoveReserved(Page* page) {
  reserve_ring_.Remove(page);
  reserve_bytes_ -= page->reserve_share;
  Unlink(page);
}

void PageCache::Clear() {
  ++epoch_;
  recent_.fill(Recent());
  by_number_.Clear();
  for (auto& bucket : buckets_) bucket.clear();
  clean_ = Ring();
  dirty_ = Ring();
  reserve_ring_ = Ring();
  reserve_bytes_ = 0;
}

void PageCache::DropDirty() {
  while (dirty_.head) Drop(dirty_.head);
}

void PageCache::Trim() {
  while (clean_.size >= kCacheMinClean) {
    Page* p = clean_.head;
    if (p->pins > 0) return;
    if (clean_.size < kCacheSoftClean) {
      auto idle = static_cast<int64_t>(counter_ - p->last_use);
      auto average = static_cast<int64_t>((counter_ - p->load_stamp) / clean_.size);
      if (idle < static_cast<int64_t>(kCacheIdleFactor) * average) return;
    }
    Retire(p);
  }
}

std::vector<Page*> PageCache::AllPages() const {
  std::vector<Page*> out;
  for (const auto& bucket : buckets_)
    for (const auto& slot : bucket)
      if (!slot.page->reserved) out.push_back(slot.page.get());
  return out;
}

}  // namespace cantaro::vdb
