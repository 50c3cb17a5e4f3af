#include "vdb/storage/page_stream.h"

#include <cstring>

namespace cantaro::vdb {

void KeptStream::Inserted(size_t rank) {
  slots_.insert(slots_.begin() + static_cast<ptrdiff_t>(rank), Slot{});
  Stale(rank + 1);
}

void KeptStream::Erased(size_t rank) {
  slots_.erase(slots_.begin() + static_cast<ptrdiff_t>(rank));
  Stale(rank);
}

void KeptStream::Reset(size_t count) {
  std::string().swap(stream_);
  slots_.assign(count, Slot{});
  current_ = false;
}

void KeptStream::Drop() {
  std::string().swap(stream_);
  for (Slot& slot : slots_) slot = Slot{};
  current_ = false;
}

void KeptStream::SplitInto(size_t left, KeptStream* right) {
  auto from = slots_.begin() + static_cast<ptrdiff_t>(left) + 1;
  right->Reset(0);
  right->slots_.assign(from, slots_.end());
  slots_.resize(left);
  if (!right->slots_.empty()) right->slots_.front().size = 0;
  size_t begin = SIZE_MAX, end = 0;
  for (const Slot& slot : right->slots_) {
    if (slot.size == 0) continue;
    if (begin == SIZE_MAX) begin = slot.at;
    end = slot.at + slot.size;
  }
  if (begin != SIZE_MAX) {
    right->stream_.assign(stream_, begin, end - begin);
    for (Slot& slot : right->slots_) slot.at -= static_cast<uint32_t>(begin);
  }
  current_ = false;
}

void KeptStream::Swap(KeptStream& other) {
  std::swap(stream_, other.stream_);
  std::swap(slots_, other.slots_);
  std::swap(current_, other.current_);
}

void KeptStream::Fit() {
  // Half again as much is kept: the room a stream made afresh was given for the worst case
  // of its records is mostly used, while the left part of a split, which keeps the whole
  // page's buffer, gives half of it back.
  if (stream_.capacity() > stream_.size() + stream_.size() / 2 + 256) stream_.shrink_to_fit();
}

const std::string& KeptStream::Make(Encoder& encoder) {
  if (current_) return stream_;
  // First the stale encodings are made, into `fresh` (their slots marked so).
  constexpr uint32_t kFresh = 0x80000000u;
  const size_t count = slots_.size();
  // The thread's own buffers, used again for every page of a write-back.
  thread_local std::string fresh;
  fresh.clear();
  size_t total = 0;
  bool any_kept = false;
  for (size_t rank = 0; rank < count; ++rank) {
    Slot& slot = slots_[rank];
    if (slot.size != 0) {
      total += slot.size;
      any_kept = true;
      continue;
    }
    const size_t at = fresh.size();
    encoder.Encode(rank, &fresh);
    slot = {kFresh | static_cast<uint32_t>(at), static_cast<uint32_t>(fresh.size() - at)};
    total += slot.size;
  }
  if (!any_kept) {
    // Every encoding was made now, in order: the stream gets its size and room to grow
    // by a few records, in one allocation.
    for (Slot& slot : slots_) slot.at &= ~kFresh;
    if (stream_.capacity() < fresh.size() ||
        stream_.capacity() > fresh.size() + fresh.size() / 2 + 256) {
      std::string().swap(stream_);
      stream_.reserve(fresh.size() + fresh.size() / 16);
    }
    stream_.assign(fresh);
    current_ = true;
    return stream_;
  }
  // Then the stream is put together in place, one move per run of encodings that lie
  // back to back in `stream_` or in `fresh`: a write-back then neither allocates nor frees
  // a page's worth of memory per page. Old and new places of the kept runs both increase
  // with the position, so a run moving towards the start can only overlap runs before it,
  // which have moved already when those are moved first to last, and a run moving towards
  // the end only runs after it, which have moved when those are moved last to first. The
  // new encodings are copied in once the kept ones are in place.
  struct Run {
    uint32_t from;  // as the slots' `at`, with kFresh
    uint32_t to;
    uint32_t size;
  };
  thread_local std::vector<Run> runs;
  runs.clear();
  uint32_t placed = 0;
  for (Slot& slot : slots_) {
    if (runs.empty() || slot.at != runs.back().from + runs.back().size) {
      runs.push_back({slot.at, placed, 0});
    }
    runs.back().size += slot.size;
    slot.at = placed;
    placed += slot.size;
  }
  if (total > stream_.capacity()) stream_.reserve(total + total / 16);  // room for a few more
  if (total > stream_.size()) stream_.resize(total);
  char* const base = stream_.data();
  for (const Run& run : runs) {
    if (!(run.from & kFresh) && run.to < run.from)
      std::memmove(base + run.to, base + run.from, run.size);
  }
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (!(run->from & kFresh) && run->to > run->from)
      std::memmove(base + run->to, base + run->from, run->size);
  }
  for (const Run& run : runs) {
    if (run.from & kFresh)
      std::memcpy(base + run.to, fresh.data() + (run.from & ~kFresh), run.size);
  }
  stream_.resize(total);
  Fit();
  current_ = true;
  return stream_;
}

}  // namespace cantaro::vdb
