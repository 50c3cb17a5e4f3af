/*
 * Pages are owned by one map keyed by number, so a pointer handed out stays valid until its own
 * entry is erased, whatever other pages come and go.
 */
#include "vdb/storage/memory_page_store.h"

namespace cantaro::vdb {

Result<Page*> MemoryPageStore::GetPage(int32_t number) {
  auto it = pages_.find(number);
  if (it == pages_.end()) return Status::Internal(kCheckPageClass);
  return it->second.get();
}

Page* MemoryPageStore::PeekPage(int32_t number) {
  auto it = pages_.find(number);
  return it == pages_.end() ? nullptr : it->second.get();
}

Page* MemoryPageStore::NewPage(uint8_t level) {
  // Numbers run down from -1 (-1, -2, ...); neither FreePage nor Clear gives one back for reuse.
  int32_t number = next_--;
  auto& slot = pages_[number];
  slot = std::make_unique<Page>(number, level);
  return slot.get();
}

Status MemoryPageStore::FreePage(Page* page) {
  pages_.erase(page->number());
  return Status::Ok();
}

}  // namespace cantaro::vdb
