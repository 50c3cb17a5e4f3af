// The page cache of one VdbFile: the pages by number (see below), clean pages in a
// least-recently-used ring, dirty pages in a dirty ring in the order they became
// dirty, and an access counter that stamps every use.
//
// Trimming (before every page read): while at least 20 clean pages are cached, look at
// the least recently used one; when fewer than 100 clean pages are cached and its idle
// time (counter - last use) is less than 4 x floor((counter - load stamp) / clean pages),
// stop; otherwise drop it. Dirty and pinned pages are never dropped. VdbFile also trims
// after each write-back, when the pages it wrote have become clean. ("Cached" in the
// 100-page bound counts clean pages: dirty pages cannot be dropped, so counting them
// would only make a large batch of changes evict every clean page.)
//
// A page the trim drops is not destroyed at once: it goes to a reserve of decoded pages,
// bounded by kReserveBytes of page content and the record streams the pages keep for
// their next encoding, from which a later read of the same page
// takes it back instead of reading and decoding it again (Revive). When it is full, its
// oldest pages give up their kept streams before any page is given up (a page without its
// stream is encoded afresh if it is ever written; one given up must be read and decoded
// again), each going on to the back of the reserve without it. The reserve only ever
// holds clean pages whose units nothing has written since, so its pages equal what the
// file holds: every change of a page goes through the cache (a reserved page is revived
// before it can be changed, moved or freed), and Clear, which runs whenever the file may
// have been changed from outside (another station's write-back, a recovery, discarded
// changes), empties the reserve too. The trimming rule above governs the cached pages;
// the reserve is what stands between the cache and the disk. VdbFile trims before the
// reads that go to the disk, not before a page comes back from the reserve: the pages
// the reserve gives back are bounded by it already, and a trim before each of them would
// only move one page out for every page that comes in (a tenth of the instructions of a
// scan over a file the reserve holds). Such pages are dropped again by the next trim.
//
// One map by number owns every page, cached or reserved (the reserved ones marked so, in
// a ring of their own), so that dropping a page to the reserve and reviving it moves no
// page between structures and a lookup is one probe: open addressing with linear probing
// in one flat array, which usually touches one cache line however many pages the reserve
// holds. (The file format's 100 hash buckets are a lookup structure only, not stored; the
// map answers what they would.)
//
// A page the cache gives up for good (the reserve's oldest, a page dropped) is not freed
// but kept among a few spares, and a page read next is decoded into a spare (Spare,
// Page::Reset, Page::LoadFrom) with the memory its nodes and records held: a scan over a
// file larger than the reserve reads a page for every page it gives up, and without the
// spares it would free and allocate every page and every record of it each time.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "vdb/storage/format.h"
#include "vdb/storage/page.h"

namespace cantaro::vdb {

class PageCache {
 public:
  // Page content (accounted bytes) and kept streams the reserve of dropped pages may
  // hold: about 48 MB of pages with their streams, or twice as many pages without them.
  static constexpr size_t kReserveBytes = size_t{96} << 20;

  explicit PageCache(size_t reserve_bytes = DefaultReserveBytes())
      : reserve_limit_(reserve_bytes) {}

  // The reserve of the caches made from now on (kReserveBytes until set; 0 sets it back):
  // a process's setting of how much memory its files may keep for pages read again, such
  // as a tool's that goes through a large file once and needs little.
  static void SetDefaultReserveBytes(size_t bytes);
  static size_t DefaultReserveBytes();
  // From now on a cache that is destroyed leaves its pages to the operating system instead
  // of freeing them one by one: for a process that ends once its files are closed (a
  // tool), where freeing a large cache's pages page by page takes a tenth of its run.
  // (Not under the address sanitizer, whose leak check would report the pages.)
  static void LeavePagesAtDestruction();
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;
  ~PageCache();

  // The cached page with `number`, stamped as used; nullptr when absent.
  Page* Find(int32_t number);
  // The cached page without stamping it.
  Page* Peek(int32_t number) const;
  // Starts bringing the bookkeeping of the pages with `numbers` (at most 4), cached or
  // reserved, and what each one's search reads first (its exact table, or the first node)
  // into the processor's cache: their reads overlap, where looking the pages up one by one
  // waits for each in turn.
  void Prefetch(const int32_t* numbers, size_t count) const;
  // Starts bringing into the processor's cache what exact searches of `headers`, each in
  // the page with the number beside it (cached or reserved), are going to read: the
  // page's slot in the index by number, the page's first lines and its neighbours' in its
  // ring (which its stamp relinks), its exact table's slot, the node there and the
  // record's bytes. Each stage runs over all the searches before the next begins, so that
  // their reads overlap. At most kMostFinds; changes nothing.
  static constexpr size_t kMostFinds = 32;
  void PrefetchFinds(const int32_t* numbers, const std::string_view* headers, size_t count) const;
  // Adds a page (clean unless `dirty`), stamped as loaded and used; returns it.
  Page* Add(std::unique_ptr<Page> page, bool dirty);
  // An empty page object with `number` and `level` for a page about to be read: a spare
  // (Page::Reset) when one is at hand, so that its memory is used again, else a new one.
  std::unique_ptr<Page> Spare(int32_t number, uint8_t level);
  // Takes the page with `number` back from the reserve into the cache as a clean page,
  // stamped as loaded and used; nullptr when the reserve does not hold it.
  Page* Revive(int32_t number);
  // Gives a cached page another number.
  void Renumber(Page* page, int32_t number);
  // Move a cached page (not one in the reserve) between the clean and the dirty ring.
  void MarkDirty(Page* page);
  void MarkClean(Page* page);
  // Removes one page (its pointer becomes invalid).
  void Drop(Page* page);
  // Removes every page / every dirty page. Clear empties the reserve too.
  void Clear();
  // Counts the Clear calls: pages looked at before one may since have been read again.
  uint64_t epoch() const { return epoch_; }
  void DropDirty();
  // Applies the trimming rule; the pages dropped go to the reserve.
  void Trim();

  size_t CleanCount() const { return clean_.size; }
  size_t DirtyCount() const { return dirty_.size; }
  size_t ReserveCount() const { return reserve_ring_.size; }
  size_t ReserveBytes() const { return reserve_bytes_; }
  // Dirty pages in dirty-ring order; pages added to the ring while walking are reached too.
  Page* FirstDirty() const { return dirty_.head; }
  static Page* NextInRing(const Page* page) { return page->cache.ring_next; }
  // Every cached page (for tests and checks); the reserve is not included.
  std::vector<Page*> AllPages() const;

 private:
  struct Ring {
    Page* head = nullptr;
    Page* tail = nullptr;
    size_t size = 0;
    void PushBack(Page* p);
    void Remove(Page* p);
  };
  // Every page of the cache and the reserve by number, owning them.
  class PageMap {
   public:
    Page* Find(int32_t number) const;
    // Inserts `page` under its number; gives back the page it replaces, if any.
    std::unique_ptr<Page> Put(std::unique_ptr<Page> page);
    // Takes the page with `number` out (nullptr when there is none).
    std::unique_ptr<Page> Take(int32_t number);
    void Clear();
    template <typename Visit>
    void ForEach(Visit visit) const {
      for (const Entry& e : slots_)
        if (e.page) visit(e.page.get());
    }
    // Gives up ownership of every page without destroying it.
    void ReleaseAll();
    void PrefetchSlot(int32_t number) const {
      if (!slots_.empty()) __builtin_prefetch(&slots_[SlotOf(number)]);
    }

   private:
    struct Entry {
      int32_t number = 0;
      std::unique_ptr<Page> page;  // null: the slot is free
    };
    size_t SlotOf(int32_t number) const {
      return static_cast<size_t>((static_cast<uint32_t>(number) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Grow();
    std::vector<Entry> slots_;  // a power of two, at most half full
    size_t size_ = 0;
    int shift_ = 64;
  };

  void Stamp(Page* page);
  // Takes a page out of the map (it must be there) and keeps it as a spare.
  void GiveUp(Page* page);
  void KeepSpare(std::unique_ptr<Page> page);
  // Moves a clean, unpinned page from the cache to the reserve.
  void Retire(Page* page);
  // Gives up a reserved page.
  void RemoveReserved(Page* page);

  PageMap pages_;
  std::vector<std::unique_ptr<Page>> spares_;
  static constexpr size_t kSpares = 32;
  Ring clean_;
  Ring dirty_;
  uint64_t counter_ = 0;
  // The reserve's pages, oldest first.
  Ring reserve_ring_;
  size_t reserve_bytes_ = 0;
  size_t reserve_limit_;
  uint64_t epoch_ = 1;
};

}  // namespace cantaro::vdb
