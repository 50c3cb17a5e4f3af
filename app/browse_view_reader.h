// The song browse's reader over the real song file: a view projecting the six record
// fields, read through the order's key, on the calling thread's instance of the song
// file (which must be open). Views are one object per declaration and thread, so every
// browse thread reads through its own.
#pragma once

#include <optional>

#include "access/view.h"
#include "app/browse_reader.h"
#include "vdb/driver/access_bracket.h"
#include "vdb/driver/record_scan.h"

namespace cantaro::app {

class SongViewReader : public BrowseReader {
 public:
  SongViewReader();
  ~SongViewReader() override;  // closes the view
  SongViewReader(const SongViewReader&) = delete;
  SongViewReader& operator=(const SongViewReader&) = delete;

  SongRecord& Record() override;
  void ClearRecord() override;
  void ForgetCurrentRecord() override;
  void Close() override;
  int Open() override;
  int PositionKeyAtStart(int order) override;
  int PositionKeyAtValue(int order) override;
  int PositionKeyAtRecord(int order) override;
  int ResetTo(std::string_view position) override;
  int Read(bool forward) override;
  std::string Position() override;
  int RereadWatched(std::string_view position) override;
  void BeginPageRead() override;
  void EndPageRead() override;
  void SetFind(std::shared_ptr<const SongFind> find,
               std::function<bool()> keep_reading = {}) override;
  bool Stopped() const override;
  long CountFound() override;

  // Every read of the view (next and previous) made through this reader.
  long reads() const { return reads_; }

 private:
  // One read of the view fetching only the songs of `set` (null: all).
  int ReadWith(const std::shared_ptr<const vdb::RecordSet>& set, bool forward);

  access::ViewDecl view_;
  access::FileDecl* files_[1] = {};
  long reads_ = 0;
  std::optional<vdb::AccessBracket> page_access_;
  class Match;
  std::shared_ptr<Match> match_;
};

// Clears the calling thread's song record and memo.
void ClearSongRecordAndNotes();

}  // namespace cantaro::app
