#include "app/browse_view_reader.h"

#include <algorithm>
#include <cstring>

#include "access/call.h"
#include "access/clear.h"
#include "app/browse_page.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/record_scan.h"

namespace cantaro::app {
namespace {

// Fields 1 to 6 of the song file, in the record's order.
constexpr uint8_t kBrowseViewDescription[] = {0, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0};
constexpr access::DriverArg kViewOpenMode = 0x42;

int Error() { return values::GetErrorCode(); }

access::KeyDecl* KeyOf(int order) { return SongKey(OrderKeyIndex(order)); }

}  // namespace

void ClearSongRecordAndNotes() {
  SongRecord* song = SongRecordOf(SongFile());
  (void)access::ClearRecord(reinterpret_cast<uint8_t*>(song), sizeof *song, SongFieldList());
  if (char* notes = SongNotesOf(SongFile())) std::memset(notes, ' ', kSongNotesSize);
}

// The find as the view's match: the record and memo of this thread's song file.
//
// Reading the songs in the order of a key meets them in an order of their own across the
// file's pages, so a find that must pass over many songs reads nearly every page again
// and again. So before the view reads, the songs are scanned once in record-number order
// (each page read once, the notes only of songs whose fixed fields do not match) into
// the set of the songs that match, and the view's reads step over the key entries of
// every other song without fetching it. The set is made for the file as it is: when the
// file's change counter moves (a change of this station or another) it is made again,
// and a song the view does fetch is still tested here before it is shown.
class SongViewReader::Match : public access::ViewMatch {
 public:
  Match(std::shared_ptr<const SongFind> find, std::function<bool()> keep_reading)
      : find_(std::move(find)), keep_reading_(std::move(keep_reading)) {}
  bool Passes() override {
    const char* notes = SongNotesOf(SongFile());
    return find_->Matches(*SongRecordOf(SongFile()),
                          notes ? std::string_view(notes, kSongNotesSize) : std::string_view());
  }
  bool NeedsMemos() const override { return (find_->fields() & kFindNotes) != 0; }
  bool KeepReading() override {
    if (probing_) {
      // The read has passed over many songs: it stops so that the set is made first.
      probing_ = false;
      probe_ended_ = true;
      return false;
    }
    if (!stopped_ && keep_reading_ && !keep_reading_()) stopped_ = true;
    return !stopped_;
  }
  // A read without a set looks early whether it passes over many songs.
  int PollInterval() const override { return probing_ ? kProbeSongs : access::kViewMatchPoll; }
  bool stopped() const { return stopped_; }
  void ClearStop() { stopped_ = false; }
  // A read without a set stops (as the user would stop it) once it has passed over many
  // songs; TakeProbeEnded tells whether it did.
  void Probe(bool on) {
    probing_ = on;
    probe_ended_ = false;
  }
  bool TakeProbeEnded() {
    const bool ended = probe_ended_;
    probing_ = probe_ended_ = false;
    return ended;
  }

  // The set when it is made and holds for the file as it is now; null otherwise.
  std::shared_ptr<const vdb::RecordSet> CurrentSet() {
    uint32_t stamp = 0;
    int error = 0;
    if (set_ && vdb::FileStamp(SongFile(), &stamp, &error) && set_->stamp == stamp) return set_;
    return nullptr;
  }

  // The set of the songs that match the file as it is now, made or finished first when
  // it is not; null when there is none (the file has unwritten changes, a read failed, or
  // the scan was stopped: it goes on from there the next time).
  std::shared_ptr<const vdb::RecordSet> Set() {
    uint32_t stamp = 0;
    int error = 0;
    if (!vdb::FileStamp(SongFile(), &stamp, &error)) return nullptr;
    if (set_ && set_->stamp == stamp) return set_;
    set_.reset();
    if (!building_ || building_->stamp != stamp) Restart(stamp);
    const bool notes = (find_->fields() & kFindNotes) != 0;
    SongRecord song;
    auto visit = [&](vdb::ScannedRecord& record) {
      const std::string_view image = record.image();
      std::memcpy(&song, image.data(), std::min(image.size(), sizeof song));
      if (find_->MatchesFields(song) || (notes && find_->MatchesNotes(record.Memo(0))))
        building_->Add(record.number());
    };
    for (int chunk = 1;; ++chunk) {
      uint32_t read_at = 0;
      if (vdb::ScanRecords(SongFile(), &next_, kScanChunk, &read_at, visit) != 0) {
        building_.reset();
        return nullptr;
      }
      // Another station's change came between two chunks: the scan starts again, but
      // not now, so that a station writing all the while cannot keep the read here.
      if (read_at != building_->stamp) {
        Restart(read_at);
        return nullptr;
      }
      if (next_ == 0) break;
      if (chunk % kChunksPerPoll == 0 && !KeepReading()) return nullptr;
    }
    set_ = std::move(building_);
    return set_;
  }

 private:
  // Records scanned as one access of the file (a millisecond or so), and the chunks
  // between two looks whether to go on (as often as the view's reads look).
  static constexpr size_t kScanChunk = 1024;
  static constexpr int kChunksPerPoll = access::kViewMatchPoll / kScanChunk;
  // Songs a read passes over before it has the set made: a few hundred songs read in the
  // order cost a few milliseconds, the scan about a microsecond a song.
  static constexpr int kProbeSongs = 256;

  void Restart(uint32_t stamp) {
    building_ = std::make_shared<vdb::RecordSet>();
    building_->stamp = stamp;
    next_ = 1;
  }

  std::shared_ptr<const SongFind> find_;
  std::function<bool()> keep_reading_;
  bool stopped_ = false;
  bool probing_ = false;
  bool probe_ended_ = false;
  std::shared_ptr<const vdb::RecordSet> set_;
  std::shared_ptr<vdb::RecordSet> building_;
  uint32_t next_ = 1;  // the record the scan goes on at
};

SongViewReader::SongViewReader() {
  files_[0] = SongFile();
  view_.driver = &access::ViewEntry;
  view_.description = kBrowseViewDescription;
  view_.files = files_;
}

SongViewReader::~SongViewReader() { Close(); }

SongRecord& SongViewReader::Record() { return *SongRecordOf(SongFile()); }

void SongViewReader::ClearRecord() { ClearSongRecordAndNotes(); }

void SongViewReader::ForgetCurrentRecord() {
  access::CallFile(vdb::kOpGetByPointer, SongFile(), {0});
  values::ClearError();  // pointer 0 names no record: that is the point
}

void SongViewReader::BeginPageRead() {
  if (!page_access_) page_access_.emplace(SongFile());
}

void SongViewReader::EndPageRead() { page_access_.reset(); }

void SongViewReader::Close() {
  access::CallView(vdb::kOpCloseFile, &view_);
  values::ClearError();
}

int SongViewReader::Open() {
  access::CallView(vdb::kOpOpenFile, &view_, {kViewOpenMode});
  const int error = Error();
  // Closing the view let its match go; the find holds until it is set again.
  if (match_) access::SetViewMatch(&view_, match_);
  return error;
}

void SongViewReader::SetFind(std::shared_ptr<const SongFind> find,
                             std::function<bool()> keep_reading) {
  match_ = find ? std::make_shared<Match>(std::move(find), std::move(keep_reading)) : nullptr;
  access::SetViewMatch(&view_, match_);
}

bool SongViewReader::Stopped() const { return match_ && match_->stopped(); }

long SongViewReader::CountFound() {
  if (!match_) return -1;
  match_->ClearStop();
  std::shared_ptr<const vdb::RecordSet> set = match_->Set();
  if (!set) return -1;
  // When every key has as many entries as the file has records, each song is in every
  // order once, and the songs the find shows in any order are the set's.
  access::FileDecl* file = SongFile();
  const int32_t records = access::CallFile(vdb::kOpCountRecords, file);
  bool whole = Error() == 0;
  for (int k = 0; whole && k < file->key_count; ++k)
    whole = access::CallKey(vdb::kOpCountKeyEntries, file->keys[k]) == records && Error() == 0;
  values::ClearError();
  return whole ? static_cast<long>(set->count()) : -1;
}

int SongViewReader::PositionKeyAtStart(int order) {
  access::CallKey(vdb::kOpSetKeyStart, KeyOf(order));
  return Error();
}

int SongViewReader::PositionKeyAtValue(int order) {
  access::CallKey(vdb::kOpSetKeyAtValue, KeyOf(order));
  return Error();
}

int SongViewReader::PositionKeyAtRecord(int order) {
  const size_t depth = values::StringStackDepth();
  access::CallKey(vdb::kOpGetKeyPosition, KeyOf(order));
  if (Error() != 0 || values::StringStackDepth() <= depth) {
    while (values::StringStackDepth() > depth) values::Drop();
    return Error() != 0 ? Error() : 33;
  }
  // The position string is handed back unchanged: the same record is found again, also
  // when its key value changed.
  access::CallKey(vdb::kOpResetKeyPosition, KeyOf(order));
  return Error();
}

int SongViewReader::ResetTo(std::string_view position) {
  values::PushCopy(position);
  access::CallView(vdb::kOpResetFilePosition, &view_);
  return Error();
}

int SongViewReader::Read(bool forward) {
  ++reads_;
  if (!match_) {
    access::CallView(forward ? vdb::kOpReadNext : vdb::kOpReadPrevious, &view_);
    return Error();
  }
  // Without a set the read first goes as it would: a page of dense matches is filled
  // before the set would be made. Only a read that passes over many songs makes the set
  // (a scan of the whole file) and goes on with it from the song it stopped at.
  match_->ClearStop();
  std::shared_ptr<const vdb::RecordSet> set = match_->CurrentSet();
  match_->Probe(set == nullptr);
  int error = ReadWith(set, forward);
  if (match_->TakeProbeEnded()) {
    const std::string at = Position();
    set = match_->Set();
    // Stopped during the scan: the view stands at the song the probe stopped at, as a
    // read stopped there would.
    if (match_->stopped()) {
      values::PostError(33);
      return 33;
    }
    if (!at.empty() && !(set && set->count() == 0)) error = ResetTo(at);
    if (error == 0 || at.empty()) error = ReadWith(set, forward);
  }
  return error;
}

int SongViewReader::ReadWith(const std::shared_ptr<const vdb::RecordSet>& set, bool forward) {
  if (set && set->count() == 0) {
    // No song matches: nothing need be read to know it.
    values::PostError(33);
    return 33;
  }
  vdb::SetFetchOnly(SongFile(), set);
  access::CallView(forward ? vdb::kOpReadNext : vdb::kOpReadPrevious, &view_);
  const int error = Error();
  vdb::SetFetchOnly(SongFile(), nullptr);
  return error;
}

std::string SongViewReader::Position() {
  const size_t depth = values::StringStackDepth();
  access::CallView(vdb::kOpGetFilePosition, &view_);
  std::string position;
  if (values::StringStackDepth() > depth) position = values::PopString();
  values::ClearError();
  if (position.size() > kPositionSize) position.resize(kPositionSize);
  return position;
}

int SongViewReader::RereadWatched(std::string_view position) {
  access::CallView(vdb::kOpWatchNext, &view_);
  values::PushCopy(position);
  access::CallView(vdb::kOpGetAtFilePosition, &view_);
  return Error();
}

}  // namespace cantaro::app
