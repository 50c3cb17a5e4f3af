// The leaves of a B-tree in order, each with the least header a descent takes to it: a
// lookup of a record anywhere in the file (the data record or memo a key entry names)
// then costs a binary search over one array instead of a search in every index page on
// the way down, and a scan's step past the last record of a leaf finds the next leaf
// without a descent.
//
// The list is made for one shape of the tree's index (TreeShape: index changes, the root,
// the store's reads afresh) and is used only while the tree has that shape: FreshFor is
// the one check. Even so it only ever proposes a leaf: a record is answered from it when
// the page got by that number holds it (a page got by its number is that page of the
// present tree), so a proposal that is wrong costs a descent, never a wrong answer. While
// it is fresh it holds every leaf in order, so the first record of the next leaf that is
// not empty is the successor of the last one of a leaf.
//
// Made by BTree (Clear, Add for each leaf in order, Finish); BTree owns its list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::vdb {

// What the shape of a tree's index depends on: a count of its index changes, the store's
// epoch (Clear of its cache) and the root's number.
struct TreeShape {
  uint64_t structure = 0;
  uint64_t epoch = 0;
  int32_t root = 0;
  friend bool operator==(const TreeShape&, const TreeShape&) = default;
};

class LeafList {
 public:
  // The first 16 bytes of a header, big-endian in one integer with zeros past the end:
  // keys that differ order two headers as their whole bytes would. The searches over the
  // list compare keys with one instruction pair and read them from an array of their
  // own, a quarter of a cache line each.
  using Key = unsigned __int128;
  static Key KeyOf(std::string_view header);

  // Positions in the list answered from lately, for searches that come in streams (the
  // records of a scan in an order close to theirs, each record's data and memo in their
  // own ranges): tried first, the one used least lately (among those of its slot) giving
  // way. A finger is only a proposal checked against the keys, so fingers taken from a
  // list made before are harmless.
  struct Fingers {
    struct Finger {
      size_t leaf = 0;
      uint64_t used = 0;
    };
    Finger at[4];
    uint64_t clock = 0;
  };

  // The one freshness check: the list is made, for the tree's present shape.
  bool FreshFor(const TreeShape& shape) const { return made_ && shape_ == shape; }
  // Whether a lookup in a tree of `shape` should make the list now. Not while the index
  // keeps changing (a batch of insertions): only once it has stayed as it is for
  // kWait lookups is the list worth making, and it is tried once for each shape.
  bool WorthMaking(const TreeShape& shape);

  // Making: Clear, then Add for every leaf in order with its bound, then Finish. Add
  // refuses (false) a bound not above the one before: one search over the bounds could
  // not choose as the descent does.
  void Clear();
  bool Add(int32_t page, std::string_view bound);
  void Finish(const TreeShape& shape);

  size_t size() const { return leaves_.size(); }
  int32_t PageAt(size_t position) const { return leaves_[position].page; }

  // The positions of the leaves proposed for `headers` (a fresh list required; N is 1
  // or 2). `fingers` (may be null) are tried first and moved: a paired search's slots
  // (a record and its memo, each following a stream of its own) have two each, a single
  // search all four.
  template <size_t N>
  void Locate(const std::string_view (&headers)[N], size_t (&positions)[N], Fingers* fingers);

  // The lookups' own fingers.
  Fingers& lookups() { return lookups_; }

 private:
  struct Leaf {
    int32_t page = 0;
    uint32_t offset = 0;  // of the bound in bounds_
    uint32_t length = 0;
  };
  std::string_view Bound(size_t n) const {
    return std::string_view(bounds_).substr(leaves_[n].offset, leaves_[n].length);
  }
  template <size_t N>
  static std::span<Fingers::Finger> SlotOf(Fingers* fingers, size_t slot) {
    static_assert(N == 1 || N == 2);
    return N == 2 ? std::span<Fingers::Finger>(fingers->at + 2 * slot, 2)
                  : std::span<Fingers::Finger>(fingers->at, 4);
  }

  std::vector<Leaf> leaves_;
  // The key of each leaf's bound, and one more above every key (so that each position
  // has a next key to compare with).
  std::vector<Key> keys_;
  std::string bounds_;
  bool made_ = false;
  TreeShape shape_;
  Fingers lookups_;
  // The shape lookups have waited in, and how many did.
  TreeShape waited_;
  uint32_t waits_ = 0;
  static constexpr uint32_t kWait = 64;
};

}  // namespace cantaro::vdb
