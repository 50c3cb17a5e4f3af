/*
 * Pages live in one owning map, and each page in it is also linked into exactly one ring between
 * calls: clean, dirty or reserve. The links and flags sit in the page itself, so a change of state
 * means unlinking, setting the flag and linking again, always with the ring that matches the
 * flags. Add and Revive bring pages into use, Stamp moves a used clean page to the back, and Trim
 * takes from the front and hands to Retire. The reserve's byte total must stay the sum of the
 * shares recorded in its pages.
 */
#include "vdb/storage/page_cache.h"

#include <algorithm>
#include <bit>

#include "platform/debug_assert.h"

namespace cantaro::vdb {

// The page must be in no ring, since its links are overwritten. The back is the most recent end.
void PageCache::Ring::PushBack(Page* p) {
  p->cache.ring_prev = tail;
  p->cache.ring_next = nullptr;
  if (tail) tail->cache.ring_next = p;
  else head = p;
  tail = p;
  ++size;
}

// The ring does not check membership: the page must be linked in this very ring, or the head, tail
// and size of two rings go wrong.
void PageCache::Ring::Remove(Page* p) {
  Page::CacheEntry& e = p->cache;
  if (e.ring_prev) e.ring_prev->cache.ring_next = e.ring_next;
  else head = e.ring_next;
  if (e.ring_next) e.ring_next->cache.ring_prev = e.ring_prev;
  else tail = e.ring_prev;
  e.ring_prev = e.ring_next = nullptr;
  --size;
}

Page* PageCache::PageMap::Find(int32_t number) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  // The probe ends because Put keeps at least half the slots free.
  for (size_t i = SlotOf(number);; i = (i + 1) & mask) {
    const Entry& e = slots_[i];
    if (e.page == nullptr) return nullptr;
    if (e.number == number) return e.page.get();
  }
}

std::unique_ptr<Page> PageCache::PageMap::Put(std::unique_ptr<Page> page) {
  // With 64 slots the 32nd page still fits (64 > 64 is false) and the 33rd doubles the array. The
  // test comes before the search, so a mere replacement may grow it too.
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  const int32_t number = page->number();
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(number);; i = (i + 1) & mask) {
    Entry& e = slots_[i];
    if (e.page == nullptr) {
      e.number = number;
      e.page = std::move(page);
      ++size_;
      return nullptr;
    }
    if (e.number == number) {
      // The number and the page count stay as they are; only the owner changes hands.
      std::swap(e.page, page);
      return page;
    }
  }
}

std::unique_ptr<Page> PageCache::PageMap::Take(int32_t number) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(number);
  while (slots_[i].page != nullptr && slots_[i].number != number) i = (i + 1) & mask;
  if (slots_[i].page == nullptr) return nullptr;
  std::unique_ptr<Page> taken = std::move(slots_[i].page);
  // Backward shift: every later entry of the run that may move into the hole does, so
  // that no probe ever stops short of its entry (no tombstones to clean up later).
  size_t hole = i;
  for (size_t j = (i + 1) & mask; slots_[j].page != nullptr; j = (j + 1) & mask) {
    // With the hole at 5 and j at 7, an entry with home 6 stays, while one with home 5 moves.
    // Across the end of 64 slots, with the hole at 62 and j at 1, homes 63, 0 and 1 stay and home
    // 62 moves.
    const size_t home = SlotOf(slots_[j].number);
    // The entry at j may fill the hole when its home does not lie in (hole, j].
    const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (stays) continue;
    slots_[hole] = std::move(slots_[j]);
    hole = j;
  }
  slots_[hole] = Entry();
  --size_;
  return taken;
}

void PageCache::PageMap::Clear() {
  slots_.clear();
  size_ = 0;
  // Shifting a 64-bit value by 64 is undefined, so SlotOf must not run while the array is empty;
  // its callers test for that or grow first.
  shift_ = 64;
}

void PageCache::PageMap::ReleaseAll() {
  // Ownership has to go before Clear, which would otherwise destroy the pages with their slots.
  for (Entry& e : slots_) (void)e.page.release();
  Clear();
}

void PageCache::PageMap::Grow() {
  std::vector<Entry> old = std::move(slots_);
  const size_t capacity = old.empty() ? 64 : old.size() * 2;
  slots_.clear();
  slots_.resize(capacity);
  // SlotOf keeps the top bits of the product: 64 slots give a shift of 58, which leaves six bits,
  // 0 to 63.
  shift_ = 64 - std::countr_zero(capacity);
  // Put counts the pages again, and cannot grow here because the new array is at most a quarter
  // full.
  size_ = 0;
  for (Entry& e : old)
    if (e.page != nullptr) Put(std::move(e.page));
}

// The page must be cached, not reserved. A dirty page gets the new stamp but keeps its place, so
// the dirty ring stays in the order pages became dirty.
void PageCache::Stamp(Page* page) {
  page->cache.last_use = ++counter_;
  if (!page->cache.dirty) {
    clean_.Remove(page);
    clean_.PushBack(page);
  }
}

Page* PageCache::Peek(int32_t number) const {
  Page* page = pages_.Find(number);
  return page == nullptr || page->cache.reserved ? nullptr : page;
}

void PageCache::Prefetch(const int32_t* numbers, size_t count) const {
  constexpr size_t kMost = 4;
  Page* pages[kMost];
  count = count < kMost ? count : kMost;
  for (size_t i = 0; i < count; ++i) pages_.PrefetchSlot(numbers[i]);
  for (size_t i = 0; i < count; ++i) pages[i] = pages_.Find(numbers[i]);
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->PrefetchPage();
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->PrefetchSearch();
}

void PageCache::PrefetchFinds(const int32_t* numbers, const std::string_view* headers,
                              size_t count) const {
  count = std::min(count, kMostFinds);
  const Page* pages[kMostFinds];
  // Filled only for the pages found; the later stages test the same pointer before using an entry.
  Page::Ahead ahead[kMostFinds];
  for (size_t i = 0; i < count; ++i) pages_.PrefetchSlot(numbers[i]);
  for (size_t i = 0; i < count; ++i) {
    pages[i] = pages_.Find(numbers[i]);
    if (pages[i]) pages[i]->PrefetchPage();
  }
  for (size_t i = 0; i < count; ++i) {
    if (pages[i] == nullptr) continue;
    pages[i]->AimExact(headers[i], &ahead[i]);
    // The stamp of the lookup relinks the page's neighbours in its ring.
    for (const Page* neighbour : {pages[i]->cache.ring_prev, pages[i]->cache.ring_next})
      if (neighbour) Page::LoadLine(&neighbour->cache);
  }
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->ReachExact(&ahead[i]);
  for (size_t i = 0; i < count; ++i)
    if (pages[i]) pages[i]->LandExact(ahead[i]);
}

namespace {
// Read when a cache is constructed, so a later change leaves existing caches as they are.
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
    pages_.ReleaseAll();
    for (auto& spare : spares_) (void)spare.release();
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

Page* PageCache::Add(std::unique_ptr<Page> page, bool dirty) {
  CANTARO_ASSERT(page != nullptr);
  Page* p = page.get();
  if (std::unique_ptr<Page> old = pages_.Put(std::move(page))) {
    // Only a reserved page can hold the number of a page coming in: it is out of date.
    CANTARO_ASSERT(old->cache.reserved);
    // Unlinking and accounting come before KeepSpare, which destroys the page when the spares are
    // full.
    reserve_ring_.Remove(old.get());
    reserve_bytes_ -= old->cache.reserve_share;
    KeepSpare(std::move(old));
  }
  p->cache.dirty = dirty;
  (dirty ? dirty_ : clean_).PushBack(p);
  // Stamp raises the counter next, so load stamp and last use start equal: a counter of 41 makes
  // both 42.
  p->cache.load_stamp = counter_ + 1;
  Stamp(p);
  return p;
}

std::unique_ptr<Page> PageCache::Spare(int32_t number, uint8_t level) {
  if (spares_.empty()) return std::make_unique<Page>(number, level);
  std::unique_ptr<Page> page = std::move(spares_.back());
  spares_.pop_back();
  page->Reset(number, level);
  return page;
}

void PageCache::KeepSpare(std::unique_ptr<Page> page) {
  if (spares_.size() < kSpares) spares_.push_back(std::move(page));
}

Page* PageCache::Revive(int32_t number) {
  Page* p = pages_.Find(number);
  if (p == nullptr || !p->cache.reserved) return nullptr;
  reserve_ring_.Remove(p);
  reserve_bytes_ -= p->cache.reserve_share;
  p->cache.reserved = false;
  p->cache.dirty = false;
  clean_.PushBack(p);
  p->cache.load_stamp = counter_ + 1;
  Stamp(p);
  return p;
}

// The caller unlinks the page from its ring first; afterwards the object may be gone or waiting
// for reuse.
void PageCache::GiveUp(Page* page) {
  std::unique_ptr<Page> owned = pages_.Take(page->number());
  CANTARO_ASSERT(owned.get() == page);  // a page of this cache
  KeepSpare(std::move(owned));
}

void PageCache::Renumber(Page* page, int32_t number) {
  // Taken out under the old number before the new one is set, because the map finds its slot by
  // number. Ring, flags and stamps are untouched.
  std::unique_ptr<Page> owned = pages_.Take(page->number());
  CANTARO_ASSERT(owned.get() == page);  // a page of this cache
  page->set_number(number);
  if (std::unique_ptr<Page> old = pages_.Put(std::move(owned))) {
    CANTARO_ASSERT(old->cache.reserved);  // as for Add
    reserve_ring_.Remove(old.get());
    reserve_bytes_ -= old->cache.reserve_share;
    KeepSpare(std::move(old));
  }
}

void PageCache::MarkDirty(Page* page) {
  CANTARO_ASSERT(!page->cache.reserved);  // revived before it changes
  if (page->cache.dirty) return;
  clean_.Remove(page);
  page->cache.dirty = true;
  dirty_.PushBack(page);
}

void PageCache::MarkClean(Page* page) {
  CANTARO_ASSERT(!page->cache.reserved);
  if (!page->cache.dirty) return;
  dirty_.Remove(page);
  page->cache.dirty = false;
  // The page joins at the recent end with its old last use, so the clean ring is not strictly
  // ordered by stamp.
  clean_.PushBack(page);
}

void PageCache::Drop(Page* page) {
  (page->cache.dirty ? dirty_ : clean_).Remove(page);
  GiveUp(page);
}

void PageCache::Retire(Page* page) {
  clean_.Remove(page);
  // The page's content and the stream it keeps for its next encoding.
  size_t bytes = page->accounted_size() + page->KeptStreamBytes();
  // A page larger than the whole limit would empty the reserve and still not fit.
  if (bytes > reserve_limit_) {
    GiveUp(page);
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
    // With a limit of 100, say the reserve holds A (60, of which 20 is stream) and then B (30, no
    // stream), and 40 comes in. A loses its stream and goes behind B, leaving 70; B is given up,
    // leaving 40; the new page then fits. Each turn removes a stream or a page, so the loop ends.
    Page* oldest = reserve_ring_.head;
    if (!oldest->HasKeptStream()) {
      RemoveReserved(oldest);
      continue;
    }
    const size_t kept = oldest->KeptStreamBytes();
    oldest->DropKeptStream();
    // Measured on both sides of the drop, so that share and total fall by the same amount.
    const size_t freed = kept - oldest->KeptStreamBytes();
    oldest->cache.reserve_share -= static_cast<uint32_t>(freed);
    reserve_bytes_ -= freed;
    reserve_ring_.Remove(oldest);
    reserve_ring_.PushBack(oldest);
  }
  page->cache.reserved = true;
  page->cache.reserve_share = static_cast<uint32_t>(bytes);
  reserve_ring_.PushBack(page);
  reserve_bytes_ += bytes;
}

void PageCache::RemoveReserved(Page* page) {
  reserve_ring_.Remove(page);
  reserve_bytes_ -= page->cache.reserve_share;
  GiveUp(page);
}

void PageCache::Clear() {
  // The counter of uses runs on, but every page pointer handed out before is invalid from here.
  ++epoch_;
  pages_.Clear();
  spares_.clear();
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
    // A pinned page at the front ends the trim, even if unpinned ones follow it.
    if (p->cache.pins > 0) return;
    if (clean_.size < kCacheSoftClean) {
      auto idle = static_cast<int64_t>(counter_ - p->cache.last_use);
      // With the counter at 1000, a load stamp of 200 and 40 clean pages, the average is 20 and,
      // at a factor of 4, the bound 80: last used at 930 the page stays, at 900 it goes. When
      // fewer uses than clean pages have passed since loading, the average is 0 and the page goes.
      auto average = static_cast<int64_t>((counter_ - p->cache.load_stamp) / clean_.size);
      if (idle < static_cast<int64_t>(kCacheIdleFactor) * average) return;
    }
    Retire(p);
  }
}

// The order is that of the map's slots, not of use.
std::vector<Page*> PageCache::AllPages() const {
  std::vector<Page*> out;
  pages_.ForEach([&](Page* p) {
    if (!p->cache.reserved) out.push_back(p);
  });
  return out;
}

}  // namespace cantaro::vdb
