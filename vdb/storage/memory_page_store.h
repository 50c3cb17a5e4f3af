// A page store that keeps every page in memory and never writes: the home of the
// run-time indexes' trees (and of tests of the tree itself).
#pragma once

#include <map>
#include <memory>

#include "vdb/storage/page_store.h"

namespace cantaro::vdb {

class MemoryPageStore : public PageStore {
 public:
  bool HasRoot() const override { return has_root_; }
  int32_t RootNumber() const override { return root_; }
  void SetRoot(int32_t number) override {
    root_ = number;
    has_root_ = true;
  }
  Result<Page*> GetPage(int32_t number) override;
  Page* PeekPage(int32_t number) override;
  Page* NewPage(uint8_t level) override;
  void MarkDirty(Page*) override {}
  Status FreePage(Page* page) override;
  bool WriteMode() const override { return true; }
  void MarkChanged() override {}

  size_t PageCount() const { return pages_.size(); }
  // Drops every page (the tree becomes empty).
  void Clear() {
    pages_.clear();
    has_root_ = false;
    ++epoch_;
  }
  uint64_t Epoch() const override { return epoch_; }

 private:
  std::map<int32_t, std::unique_ptr<Page>> pages_;
  bool has_root_ = false;
  int32_t root_ = 0;
  int32_t next_ = -1;
  uint64_t epoch_ = 1;
};

}  // namespace cantaro::vdb
