/*
 * Keeps each queue as a vector of byte vectors, found in a process-wide map by the address of its
 * declaration. Operations other than QueueFree enter through Begin, which finds or creates the
 * object. Entries pass in and out only through the declaration's buffer, so it must be filled
 * before an insert and is overwritten by a successful get.
 */
#include "access/record_queue.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "values/error.h"
#include "values/messages.h"

namespace cantaro::access {
namespace {

struct QueueObject {
  std::vector<std::vector<uint8_t>> entries;
  int32_t current = 0;
  uint32_t changes = 0;
};

std::map<const QueueDecl*, std::unique_ptr<QueueObject>>& Queues() {
  static std::map<const QueueDecl*, std::unique_ptr<QueueObject>> queues;
  return queues;
}

// Clears the error state and returns the queue object, creating it on first use.
QueueObject& Begin(QueueDecl* queue) {
  values::ClearError();
  auto& slot = Queues()[queue];
  if (!slot) slot = std::make_unique<QueueObject>();
  queue->queue_object = slot.get();
  return *slot;
}

std::vector<uint8_t> Copy(const QueueDecl* queue) {
  return std::vector<uint8_t>(queue->buffer, queue->buffer + queue->entry_size);
}

}  // namespace

void QueueGet(QueueDecl* queue, int32_t n) {
  QueueObject& q = Begin(queue);
  if (n == 0) q.current = 0;
  if (n <= 0 || n > static_cast<int32_t>(q.entries.size())) {
    values::PostError(values::kMsgEntryNotFound);
    return;
  }
  // Entries were stored at the entry_size of that moment, so entry_size must not grow while the
  // queue holds any.
  std::memcpy(queue->buffer, q.entries[n - 1].data(), queue->entry_size);
  q.current = n;
}

void QueueAppend(QueueDecl* queue) { QueueInsert(queue, 0); }

void QueueInsert(QueueDecl* queue, int32_t p) {
  QueueObject& q = Begin(queue);
  try {
    int32_t count = static_cast<int32_t>(q.entries.size());
    // With 3 entries, p = 2 moves entries 2 and 3 to 3 and 4, while p = 0 or p = 4 stores the new
    // one as entry 4.
    if (p <= 0 || p > count) {
      q.entries.push_back(Copy(queue));
      q.current = count + 1;
    } else {
      q.entries.insert(q.entries.begin() + (p - 1), Copy(queue));
      q.current = p;
    }
    ++q.changes;
  } catch (const std::bad_alloc&) {
    values::PostError(values::kMsgInsufficientMemory);
  }
}

void QueueDelete(QueueDecl* queue) {
  QueueObject& q = Begin(queue);
  if (q.current <= 0 || q.current > static_cast<int32_t>(q.entries.size())) {
    values::PostError(values::kMsgEntryNotFound);
    return;
  }
  // The pointer is left as it is, so it now names the entry that followed. After deleting the last
  // one it exceeds the count, and a second delete posts an error.
  q.entries.erase(q.entries.begin() + (q.current - 1));
  ++q.changes;
}

int32_t QueueCount(QueueDecl* queue) { return static_cast<int32_t>(Begin(queue).entries.size()); }

int32_t QueuePointer(QueueDecl* queue) { return Begin(queue).current; }

uint32_t QueueChanges(QueueDecl* queue) { return Begin(queue).changes; }

void QueueFree(QueueDecl* queue) {
  values::ClearError();
  Queues().erase(queue);
  queue->queue_object = nullptr;
}

}  // namespace cantaro::access
