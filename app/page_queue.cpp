/*
 * Wraps a record queue of fixed-size page names. Entries travel through buffer_, which the queue
 * declaration points at: Add fills it and appends, Name fetches an entry into it and returns a
 * trimmed copy.
 */
#include "app/page_queue.h"

#include <algorithm>
#include <cstring>

#include "access/record_queue.h"
#include "values/error.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::app {

PageQueue::PageQueue()
    : field_list_(vdb::FieldListBuilder()
                      .Add(vdb::field_type::kString, "PREVIEW:PAGENAME", kPageNameSize)
                      .Finish(kPageNameSize)) {
  std::memset(buffer_, ' ', sizeof buffer_);
  // The declaration keeps the address of this object's own buffer, so a copied PageQueue would
  // work on the wrong one.
  decl_.buffer = reinterpret_cast<uint8_t*>(buffer_);
  decl_.field_list = field_list_.data();
  decl_.entry_size = kPageNameSize;
}

PageQueue::~PageQueue() { access::QueueFree(&decl_); }

int32_t PageQueue::Count() { return access::QueueCount(&decl_); }

std::string PageQueue::Name(int32_t n) {
  access::QueueGet(&decl_, n);
  if (values::GetErrorCode() != 0) {
    // Cleared so that asking for a missing entry leaves no error behind for a later check to find.
    values::ClearError();
    return {};
  }
  std::string name(buffer_, sizeof buffer_);
  const size_t end = name.find_last_not_of(' ');
  name.resize(end == std::string::npos ? 0 : end + 1);
  // A name shorter than the entry may end with NULs rather than blanks.
  name.resize(std::strlen(name.c_str()));
  return name;
}

void PageQueue::Add(std::string_view name) {
  // Blanks the whole entry first; otherwise a short name would keep the tail of the previous one.
  std::memset(buffer_, ' ', sizeof buffer_);
  std::memcpy(buffer_, name.data(), std::min<size_t>(name.size(), sizeof buffer_));
  access::QueueAppend(&decl_);
}

void PageQueue::Free() { access::QueueFree(&decl_); }

}  // namespace cantaro::app
