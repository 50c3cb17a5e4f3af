// Record queues: in-memory lists of fixed-size entries copied to and from a buffer, used
// by list pages and the page list of the preview. Not shared between threads.
//
// Every operation clears a pending error first and creates the queue object on first use
// (owned by a process-wide registry; the declaration's slot points at it). The current
// pointer is the 1-based position of the last entry read or written (0 = none); every
// change adds 1 to the change count.
#pragma once

#include <cstdint>

#include "access/declarations.h"

namespace cantaro::access {

// Copies entry `n` into the buffer and makes it current. n = 0 (which also resets the
// current pointer) or beyond the count posts 30.
void QueueGet(QueueDecl* queue, int32_t n);

// Appends the buffer as the new last entry, which becomes current; 8 when out of memory.
void QueueAppend(QueueDecl* queue);

// Inserts the buffer before entry `p` (it becomes entry p and current); p = 0 or beyond
// the count appends.
void QueueInsert(QueueDecl* queue, int32_t p);

// Deletes the current entry; 30 when the pointer is 0 or beyond the count.
void QueueDelete(QueueDecl* queue);

int32_t QueueCount(QueueDecl* queue);
int32_t QueuePointer(QueueDecl* queue);
uint32_t QueueChanges(QueueDecl* queue);

// Discards all entries and the queue object.
void QueueFree(QueueDecl* queue);

}  // namespace cantaro::access
