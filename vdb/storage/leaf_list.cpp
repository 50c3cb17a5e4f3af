#include "vdb/storage/leaf_list.h"

#include <bit>
#include <cstring>

#include "vdb/storage/record.h"

namespace cantaro::vdb {

LeafList::Key LeafList::KeyOf(std::string_view header) {
  static_assert(std::endian::native == std::endian::little, "KeyOf reads words as little-endian");
  const size_t n = header.size();
  uint64_t high, low;
  if (n >= 16) {
    std::memcpy(&high, header.data(), 8);
    std::memcpy(&low, header.data() + 8, 8);
    return static_cast<Key>(__builtin_bswap64(high)) << 64 | __builtin_bswap64(low);
  }
  if (n > 8) {
    // The second word is read ending at the header's end (overlapping the first) and
    // shifted past the bytes both hold: no copy of a length known only now. Data record
    // and memo segment headers are of this size.
    std::memcpy(&high, header.data(), 8);
    std::memcpy(&low, header.data() + n - 8, 8);
    return static_cast<Key>(__builtin_bswap64(high)) << 64 | __builtin_bswap64(low)
                                                                 << ((16 - n) * 8);
  }
  unsigned char bytes[8] = {};
  if (n > 0) std::memcpy(bytes, header.data(), n);
  std::memcpy(&high, bytes, 8);
  return static_cast<Key>(__builtin_bswap64(high)) << 64;
}

bool LeafList::WorthMaking(const TreeShape& shape) {
  if (waited_ != shape) {
    waited_ = shape;
    waits_ = 0;
  }
  if (waits_ > kWait) return false;
  return ++waits_ > kWait;
}

void LeafList::Clear() {
  leaves_.clear();
  keys_.clear();
  bounds_.clear();
  made_ = false;
}

bool LeafList::Add(int32_t page, std::string_view bound) {
  if (!leaves_.empty() && CompareHeaders(Bound(leaves_.size() - 1), bound) >= 0) return false;
  keys_.push_back(KeyOf(bound));
  leaves_.push_back(
      Leaf{page, static_cast<uint32_t>(bounds_.size()), static_cast<uint32_t>(bound.size())});
  bounds_.append(bound);
  return true;
}

void LeafList::Finish(const TreeShape& shape) {
  keys_.push_back(~Key{0});
  shape_ = shape;
  made_ = true;
  // Positions in the list made before mean nothing in this one.
  lookups_ = Fingers();
}

template <size_t N>
void LeafList::Locate(const std::string_view (&headers)[N], size_t (&positions)[N],
                      Fingers* fingers_used) {
  const bool use_fingers = fingers_used != nullptr;
  const size_t count = leaves_.size();
  const Key* keys = keys_.data();
  Key key[N];
  // Lookups near one another (the records of a scan in an order close to theirs, each
  // record's data and memo in their own ranges) land in the leaves answered lately:
  // tried first, each with two comparisons of keys. Keys that differ order two headers
  // as their whole bytes would, so a key strictly between a leaf's and the next one's
  // settles it.
  size_t open[N];
  size_t searches = 0;
  auto bound = [&](size_t n) { return Bound(n); };
  // Whether leaf `n`'s bound is not greater than the header with key `k`. A key equal to
  // the bound's is settled by the whole bound: a leaf's first record has its bound's
  // header, so a scan meets such a tie at every leaf it enters.
  auto starts = [&](size_t n, Key k, std::string_view header) {
    return keys[n] < k || (keys[n] == k && CompareHeaders(bound(n), header) <= 0);
  };
  for (size_t i = 0; i < N; ++i) {
    key[i] = KeyOf(headers[i]);
    positions[i] = count;
    if (!use_fingers) {
      open[searches++] = i;
      continue;
    }
    const std::span<Fingers::Finger> fingers = SlotOf<N>(fingers_used, i);
    for (Fingers::Finger& finger : fingers) {
      if (finger.leaf < count && keys[finger.leaf] < key[i] && key[i] < keys[finger.leaf + 1]) {
        positions[i] = finger.leaf;
        finger.used = ++fingers_used->clock;
        break;
      }
    }
    // A scan moves on through its records' leaves: a key past a finger's leaf is most
    // often in the next one or the one after (a leaf the scan's records skip), where the
    // finger then moves.
    for (size_t ahead = 1; ahead <= 2 && positions[i] == count; ++ahead) {
      for (Fingers::Finger& finger : fingers) {
        const size_t next = finger.leaf + ahead;
        if (next < count && key[i] < keys[next + 1] && starts(next, key[i], headers[i])) {
          positions[i] = finger.leaf = next;
          finger.used = ++fingers_used->clock;
          break;
        }
      }
    }
    if (positions[i] == count) open[searches++] = i;
  }
  if (searches == 0) return;
  // The last leaf whose bound is not greater than the header; the first bound is the
  // empty header, which every header reaches. The search runs over the keys (the
  // searches of several headers step by step together, each one's reads under way while
  // the others wait for theirs), and only a bound whose key equals the header's is
  // compared whole. (The bounds of one key's entries can share their first 16 bytes over
  // many leaves: a search that walked over those would take as many steps.)
  size_t lo[N] = {};
  for (size_t n = count; n > 1;) {
    const size_t half = n / 2;
    for (size_t j = 0; j < searches; ++j) {
      const size_t i = open[j];
      const size_t mid = lo[j] + half;
      const bool up = keys[mid] < key[i] ||
                      (keys[mid] == key[i] && CompareHeaders(bound(mid), headers[i]) <= 0);
      lo[j] = up ? mid : lo[j];
    }
    n -= half;
  }
  for (size_t j = 0; j < searches; ++j) {
    const size_t i = open[j];
    const size_t at = lo[j];
    positions[i] = at;
    if (!use_fingers) continue;
    const std::span<Fingers::Finger> fingers = SlotOf<N>(fingers_used, i);
    Fingers::Finger* oldest = &fingers.front();
    for (Fingers::Finger& finger : fingers)
      if (finger.used < oldest->used) oldest = &finger;
    *oldest = Fingers::Finger{at, ++fingers_used->clock};
  }
}

template void LeafList::Locate<1>(const std::string_view (&)[1], size_t (&)[1], Fingers*);
template void LeafList::Locate<2>(const std::string_view (&)[2], size_t (&)[2], Fingers*);

}  // namespace cantaro::vdb
