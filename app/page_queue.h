// The page queue a report hands to its preview: one 80-character entry per generated
// page, holding the name of the page's stored image (the report engine appends them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"

namespace cantaro::app {

inline constexpr uint32_t kPageNameSize = 80;

class PageQueue {
 public:
  PageQueue();
  // Frees the queue's entries (the names only; the page files are the report's).
  ~PageQueue();
  PageQueue(const PageQueue&) = delete;
  PageQueue& operator=(const PageQueue&) = delete;

  // The record-queue declaration the report engine fills; lives as long as this object.
  access::QueueDecl* decl() { return &decl_; }

  int32_t Count();
  // The name in entry n (1-based) without its trailing blanks; empty when there is no
  // such entry.
  std::string Name(int32_t n);
  // Appends a name (cut at 80 characters).
  void Add(std::string_view name);
  // Empties the queue.
  void Free();

 private:
  char buffer_[kPageNameSize] = {};
  std::vector<uint8_t> field_list_;
  access::QueueDecl decl_;
};

}  // namespace cantaro::app
