// Where a B-tree's pages live: the interface BTree works through. VdbFile implements it
// over a file with a page cache; MemoryPageStore keeps a tree in memory only (run-time
// indexes, tests).
#pragma once

#include <cstdint>

#include "vdb/storage/page.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

class PageStore {
 public:
  virtual ~PageStore() = default;

  // The root page number, when the tree has a page yet.
  virtual bool HasRoot() const = 0;
  virtual int32_t RootNumber() const = 0;
  virtual void SetRoot(int32_t number) = 0;

  // The page with `number`, read when it is not cached. The pointer stays valid while
  // the page is dirty or pinned, and otherwise until the next GetPage.
  virtual Result<Page*> GetPage(int32_t number) = 0;
  // The page when it is cached, else nullptr; never reads.
  virtual Page* PeekPage(int32_t number) = 0;
  // A hint that the pages with `numbers` are about to be got and searched: a store may
  // start bringing what that reads into the processor's cache, all of them at once.
  // Changes nothing.
  virtual void Prefetch(const int32_t* numbers, size_t count) { (void)numbers, (void)count; }
  // A hint that exact searches of `headers`, each in the page with the number beside it,
  // are coming soon: a store may start bringing what they read into the processor's
  // cache, in stages over all of them. Changes nothing.
  virtual void PrefetchFinds(const int32_t* numbers, const std::string_view* headers,
                             size_t count) {
    (void)numbers, (void)headers, (void)count;
  }
  // A new empty page of `level` with a provisional negative number; it is dirty.
  virtual Page* NewPage(uint8_t level) = 0;
  // Marks a page changed (it moves to the dirty pages).
  virtual void MarkDirty(Page* page) = 0;
  // Frees an empty page that no index page refers to any longer (its units are given
  // back). `page` is invalid afterwards.
  virtual Status FreePage(Page* page) = 0;

  // Called at the start of every tree operation, before the root is looked at: a file
  // shared between stations takes its access lock and refreshes its header here.
  virtual Status BeginUse() { return Status::Ok(); }

  // Changes whenever pages may have been replaced by others read afresh (the cache was
  // emptied): what was learnt of the tree's shape before may no longer hold.
  virtual uint64_t Epoch() const { return 0; }

  // Changes are allowed (the file is in write mode).
  virtual bool WriteMode() const = 0;
  // Notes that the tree changed (the file must be written back).
  virtual void MarkChanged() = 0;
};

}  // namespace cantaro::vdb
