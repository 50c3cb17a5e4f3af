// The page cache of one VdbFile: 100 hash buckets (page number modulo 100), clean pages
// in a least-recently-used ring, dirty pages in a dirty ring in the order they became
// dirty, and an access counter that stamps every use.
//
// Trimming (before every page read): while at least 20 clean pages are cached, look at
// the least recently used one; when fewer than 100 clean pages are cached and its idle
// time (counter - last use) is less than 4 x floor((counter - load stamp) / clean pages),
// stop; otherwise drop it. Dirty and pinned pages are never dropped. VdbFile also trims
// after each write-back, when the pages it wrote have become clean. ("Cached" in the
// 100-page bound counts clean pages: dirty pages cannot be dropped, so counting them
// would only make a large batch of changes evict every clean page.)
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vdb/format.h"
#include "vdb/page.h"

namespace cantaro::vdb {

class PageCache {
 public:
  PageCache() = default;
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;
  ~PageCache() { Clear(); }

  // The cached page with `number`, stamped as used; nullptr when absent.
  Page* Find(int32_t number);
  // The cached page without stamping it.
  Page* Peek(int32_t number) const;
  // Adds a page (clean unless `dirty`), stamped as loaded and used; returns it.
  Page* Add(std::unique_ptr<Page> page, bool dirty);
  // Gives a cached page another number.
  void Renumber(Page* page, int32_t number);
  void MarkDirty(Page* page);
  void MarkClean(Page* page);
  // Removes one page (its pointer becomes invalid).
  void Drop(Page* page);
  // Removes every page / every dirty page.
  void Clear();
  void DropDirty();
  // Applies the trimming rule.
  void Trim();

  size_t CleanCount() const { return clean_.size; }
  size_t DirtyCount() const { return dirty_.size; }
  // Dirty pages in dirty-ring order; pages added to the ring while walking are reached too.
  Page* FirstDirty() const { return dirty_.head; }
  static Page* NextInRing(const Page* page) { return page->ring_next; }
  // Every cached page (for tests and checks).
  std::vector<Page*> AllPages() const;

 private:
  struct Ring {
    Page* head = nullptr;
    Page* tail = nullptr;
    size_t size = 0;
    void PushBack(Page* p);
    void Remove(Page* p);
  };
  static size_t Bucket(int32_t number) {
    return static_cast<size_t>(((number % kCacheBuckets) + kCacheBuckets) % kCacheBuckets);
  }
  void Stamp(Page* page);
  std::unique_ptr<Page> Unlink(Page* page);

  std::array<std::vector<std::unique_ptr<Page>>, kCacheBuckets> buckets_;
  Ring clean_;
  Ring dirty_;
  uint64_t counter_ = 0;
};

}  // namespace cantaro::vdb
