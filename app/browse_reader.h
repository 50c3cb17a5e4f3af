// What the song browse reads through: its view over the song file in one of the four
// sort orders. The browse's logic (browse_logic.h) sees only this, so that it runs
// against a fake in tests; SongViewReader (browse_view_reader.h) is the real one.
//
// Results are the posted error codes: 0 none, 33 at the end of the order (the following
// read starts over), anything else a failure.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/song_file.h"
#include "app/song_find.h"

namespace cantaro::app {

class BrowseReader {
 public:
  virtual ~BrowseReader() = default;

  // The record buffer every read fills.
  virtual SongRecord& Record() = 0;
  // Clears the record buffer and the memo.
  virtual void ClearRecord() = 0;
  // Forgets the file's current record (before adding a new one).
  virtual void ForgetCurrentRecord() = 0;

  // Closes / opens the view. The view reads from where the order's key was positioned
  // before the open.
  virtual void Close() = 0;
  virtual int Open() = 0;
  // Positions the order's key (browse_page.h) at its start; at the first entry not lower
  // than the key value of the record buffer; at the file's current record (found again
  // even when its key value changed).
  virtual int PositionKeyAtStart(int order) = 0;
  virtual int PositionKeyAtValue(int order) = 0;
  virtual int PositionKeyAtRecord(int order) = 0;

  // The next read, in either direction, returns the record of `position`.
  virtual int ResetTo(std::string_view position) = 0;
  // The next record of the view forwards or backwards, into the record buffer.
  virtual int Read(bool forward) = 0;
  // The position of the record last read (at most 512 bytes).
  virtual std::string Position() = 0;
  // The reads between these two run as one access of the file (a page of the list is
  // one step: one lock and one look at the file's header for the whole page, and every
  // row from the same state of the file). Nothing happens by default.
  virtual void BeginPageRead() {}
  virtual void EndPageRead() {}
  // Reads the record of `position` again, under a watch, so that writing it back fails
  // (89) when another station changed it meanwhile.
  virtual int RereadWatched(std::string_view position) = 0;

  // Limits the view to the songs `find` matches (null: every song), from the next open
  // of the view on and until it is set again. Reads then pass over the songs that do not
  // match; `keep_reading` is asked now and then while they do, and when it answers false
  // the read ends (33) with Stopped() true: Position() then names the song it stopped
  // at, and ResetTo that position goes on from there. Stopped() holds until the next
  // read. Without `keep_reading` a read passes over as many songs as it must.
  virtual void SetFind(std::shared_ptr<const SongFind> find,
                       std::function<bool()> keep_reading = {}) = 0;
  virtual bool Stopped() const = 0;
  // The number of songs the find matches when the reader knows it without reading them
  // in the order (it may have to scan the file, asking `keep_reading` as a read does);
  // -1 when they must be counted by reading them.
  virtual long CountFound() { return -1; }
};

}  // namespace cantaro::app
