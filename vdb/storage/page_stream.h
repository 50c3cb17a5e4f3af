// The record stream a page produced last, kept for its next encoding.
//
// Write-back encodes every dirty page, and most dirty pages differ from their last image
// by a record or two. So a page keeps the record stream it produced last and, for each
// record by its position in the page, where its encoding lies in that stream. A record's
// encoding depends only on its own bytes and on its predecessor's, so a change marks only
// the encodings it may alter as stale: an insert, the new record's and its successor's;
// an erase, its successor's; a split, that of the right part's first record, which begins
// a page now. A load starts with nothing kept; a split gives the right part the piece of
// the stream that holds its records; moving all records hands it over with them. Make
// then copies each run of encodings still valid in one piece and has the page encode the
// others. The kept stream is one page's stream (at most 15 KB, with up to half again as
// room to grow), and it stays with the page while the page is cached or in the cache's
// reserve (which may take it back when full, Drop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cantaro::vdb {

class KeptStream {
 public:
  // What Make asks of the page: the encoding of the record at `rank` after its
  // predecessor (EncodeRecord), appended to `out`. Asked in increasing order of rank.
  class Encoder {
   public:
    virtual void Encode(size_t rank, std::string* out) = 0;

   protected:
    ~Encoder() = default;
  };

  // A record was inserted at `rank`: its encoding is to be made, and its successor's.
  void Inserted(size_t rank);
  // The record at `rank` was erased: its successor's encoding is to be made.
  void Erased(size_t rank);
  // The page holds `count` records now, none of them encoded (a load).
  void Reset(size_t count);
  // Gives back the memory: every record is encoded afresh next time.
  void Drop();
  // A split at the record at position `left`: the records before it stay, those after it
  // go to `right` with their encodings (but the first's, which begins a page now).
  void SplitInto(size_t left, KeptStream* right);
  void Swap(KeptStream& other);

  bool HasStream() const { return stream_.capacity() > std::string().capacity(); }
  // The memory the stream and its slots take.
  size_t Bytes() const { return stream_.capacity() + slots_.capacity() * sizeof(Slot); }

  // The record stream of the page's records: the kept encodings, and `encoder`'s for the
  // stale ones. It becomes the kept stream; the reference stays valid until the next
  // change.
  const std::string& Make(Encoder& encoder);

 private:
  // Where the encoding of a record lies in `stream_`; `size` 0: stale, to be made again.
  struct Slot {
    uint32_t at = 0;
    uint32_t size = 0;
  };
  // Marks the encoding of the record at `rank` stale (beyond the last record: nothing).
  void Stale(size_t rank) {
    if (rank < slots_.size()) slots_[rank].size = 0;
    current_ = false;
  }
  // Gives back the memory beyond some room to grow.
  void Fit();

  std::string stream_;       // the record stream made last
  std::vector<Slot> slots_;  // one per record, in order
  bool current_ = false;     // `stream_` is the stream of the records as they are
};

}  // namespace cantaro::vdb
