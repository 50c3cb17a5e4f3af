// A page's exact table: the slots an exact search of the page's present content answers
// from without a walk down the page's tree (see page.h for when a page has one).
//
// The table is made at the second exact search of the same content, so that a page
// changed between searches (a counter's, at every add) never makes one; a page one of
// whose headers runs past the packed bytes refuses one until it changes. It has twice as
// many slots as the page has records, each the node of a header or kNil (0), found by
// linear probing from the slot its packed bytes and length hash to; any change of the
// page drops it. A table of up to 64 slots lies in the type's own lines, so that a
// search's first reads of it need nothing read before them but the page's address; a
// larger one is allocated, and its memory kept for the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cantaro::vdb {

class ExactTable {
 public:
  // What an exact search of the present content does: search the tree (no table, or not
  // yet), make the table now (the second search) and answer from it, or answer from it.
  enum class Use { kTree, kMake, kTable };
  // Notes an exact search and says what it does.
  Use Note() {
    switch (bits_) {
      case kNone: bits_ = kSeen; return Use::kTree;
      case kSeen: return Use::kMake;
      case kRefused: return Use::kTree;
      default: return Use::kTable;
    }
  }
  // The table answers exact searches of the present content.
  bool Ready() const { return bits_ >= kLeast; }
  // The content changed, or the bytes the slots hash.
  void Drop() { bits_ = kNone; }
  // No table for this content: a header runs past the packed bytes.
  void Refuse() { bits_ = kRefused; }
  // Makes an empty table for `count` records and returns its slots; Ready afterwards.
  uint16_t* Prepare(size_t count);

  // While Ready: the slots, the slot (head, length) hashes to, and the mask of a probe.
  const uint16_t* Slots() const { return bits_ <= kInlineBits ? inline_ : large_.get(); }
  size_t SlotOf(uint64_t head, size_t length) const { return Hash(head, length, bits_); }
  size_t Mask() const { return (size_t{1} << bits_) - 1; }
  static size_t Hash(uint64_t head, size_t length, uint8_t bits) {
    uint64_t h = (head ^ (head >> 29) ^ length) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> (64 - bits));
  }

  // Starts bringing what a search reads of the table first into the processor's cache:
  // its own lines, and a larger table's first line.
  void Prefetch() const {
    __builtin_prefetch(inline_);
    __builtin_prefetch(inline_ + 32);
    __builtin_prefetch(&bits_);
  }
  void PrefetchLarge() const {
    if (bits_ > kInlineBits) __builtin_prefetch(large_.get());
  }

 private:
  // bits_ below kLeast: no table (yet) for the present content; else its size as a power
  // of two.
  static constexpr uint8_t kNone = 0;     // not searched exactly since the last change
  static constexpr uint8_t kSeen = 1;     // searched exactly once
  static constexpr uint8_t kRefused = 2;  // a header runs past the packed bytes
  static constexpr uint8_t kLeast = 3;    // 8 slots and more
  static constexpr uint8_t kInlineBits = 6;

  alignas(64) uint16_t inline_[size_t{1} << kInlineBits];
  uint8_t bits_ = kNone;
  uint8_t capacity_bits_ = 0;  // of large_'s memory
  std::unique_ptr<uint16_t[]> large_;
};

}  // namespace cantaro::vdb
