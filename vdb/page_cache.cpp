/*
 * Owns pages through hash buckets and links each into the clean or the dirty ring, the page's
 * dirty flag telling which. Lookups and additions stamp pages from one shared counter, which moves
 * clean ones to the tail, so trimming starts at the head. Flag and ring must change together,
 * since dropping a page picks its ring by the flag.
 */
#include "vdb/page_cache.h"

namespace cantaro::vdb {

void PageCache::Ring::PushBack(Page* p) {
  p->ring_prev = tail;
  p->ring_next = nullptr;
  if (tail) tail->ring_next = p; else head = p;
  tail = p;
  ++size;
}

// The page must be in this ring: one with both links null is taken for the sole member, which
// empties head and tail.
void PageCache::Ring::Remove(Page* p) {
  if (p->ring_prev) p->ring_prev->ring_next = p->ring_next; else head = p->ring_next;
  if (p->ring_next) p->ring_next->ring_prev = p->ring_prev; else tail = p->ring_prev;
  p->ring_prev = p->ring_next = nullptr;
  --size;
}

void PageCache::Stamp(Page* page) {
  page->last_use = ++counter_;
  if (!page->dirty) {
    clean_.Remove(page);
    clean_.PushBack(page);
  }
}

Page* PageCache::Peek(int32_t number) const {
  for (const auto& p : buckets_[Bucket(number)])
    if (p->number() == number) return p.get();
  return nullptr;
}

Page* PageCache::Find(int32_t number) {
  Page* p = Peek(number);
  if (p) Stamp(p);
  return p;
}

Page* PageCache::Add(std::unique_ptr<Page> page, bool dirty) {
  Page* p = page.get();
  buckets_[Bucket(p->number())].push_back(std::move(page));
  p->dirty = dirty;
  (dirty ? dirty_ : clean_).PushBack(p);
  // Stamp adds one to the counter, so load_stamp and last_use start out equal.
  p->load_stamp = counter_ + 1;
  Stamp(p);
  return p;
}

std::unique_ptr<Page> PageCache::Unlink(Page* page) {
  auto& bucket = buckets_[Bucket(page->number())];
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i].get() == page) {
      std::unique_ptr<Page> owned = std::move(bucket[i]);
      bucket[i] = std::move(bucket.back());
      bucket.pop_back();
      return owned;
    }
  }
  return nullptr;
}

void PageCache::Renumber(Page* page, int32_t number) {
  // Unlinked before the number changes, as the old number picks the bucket: 105 to 207 moves the
  // page from bucket 5 to 7, its ring place unchanged.
  std::unique_ptr<Page> owned = Unlink(page);
  page->set_number(number);
  buckets_[Bucket(number)].push_back(std::move(owned));
}

void PageCache::MarkDirty(Page* page) {
  if (page->dirty) return;
  clean_.Remove(page);
  page->dirty = true;
  dirty_.PushBack(page);
}

void PageCache::MarkClean(Page* page) {
  if (!page->dirty) return;
  dirty_.Remove(page);
  page->dirty = false;
  clean_.PushBack(page);
}

void PageCache::Drop(Page* page) {
  (page->dirty ? dirty_ : clean_).Remove(page);
  Unlink(page);
}

void PageCache::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
  clean_ = Ring();
  dirty_ = Ring();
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
      // With counter 1000, load stamp 500 and 50 clean pages the average is 10: a page idle for 30
      // stays, one idle for 40 goes.
      auto average = static_cast<int64_t>((counter_ - p->load_stamp) / clean_.size);
      if (idle < static_cast<int64_t>(kCacheIdleFactor) * average) return;
    }
    Drop(p);
  }
}

std::vector<Page*> PageCache::AllPages() const {
  std::vector<Page*> out;
  for (const auto& bucket : buckets_)
    for (const auto& p : bucket) out.push_back(p.get());
  return out;
}

}  // namespace cantaro::vdb
