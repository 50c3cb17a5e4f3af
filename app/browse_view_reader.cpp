#include "app/browse_view_reader.h"

#include <cstring>

#include "access/call.h"
#include "access/clear.h"
#include "app/browse_page.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver.h"

namespace cantaro::app {
namespace {

// Fields 1 to 6 of the song file, in the record's order.
constexpr uint8_t kBrowseViewDescription[] = {0, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0};
constexpr access::DriverArg kViewOpenMode = 0x42;

int Error() {
  return values::GetErrorCode();
}

access::KeyDecl* KeyOf(int order) {
  return SongKey(OrderKeyIndex(order));
}

}  // namespace

void ClearSongRecordAndNotes() {
  SongRecord* song = SongRecordOf(SongFile());
  (void)access::ClearRecord(reinterpret_cast<uint8_t*>(song), sizeof *song, SongFieldList());
  if (char* notes = SongNotesOf(SongFile())) std::memset(notes, ' ', kSongNotesSize);
}

// The find as the view's match: the record and memo of this thread's song file.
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
    if (!stopped_ && keep_reading_ && !keep_reading_()) stopped_ = true;
    return !stopped_;
  }
  bool stopped() const { return stopped_; }
  void ClearStop() { stopped_ = false; }

 private:
  std::shared_ptr<const SongFind> find_;
  std::function<bool()> keep_reading_;
  bool stopped_ = false;
};

SongViewReader::SongViewReader() {
  files_[0] = SongFile();
  view_.driver = &access::ViewEntry;
  view_.description = kBrowseViewDescription;
  view_.files = files_;
}

SongViewReader::~SongViewReader() {
  Close();
}

SongRecord& SongViewReader::Record() {
  return *SongRecordOf(SongFile());
}

void SongViewReader::ClearRecord() {
  ClearSongRecordAndNotes();
}

void SongViewReader::ForgetCurrentRecord() {
  access::CallFile(vdb::kOpGetByPointer, SongFile(), {0});
  values::ClearError();  // pointer 0 names no record: that is the point
}

void SongViewReader::BeginPageRead() {
  if (!page_access_) page_access_.emplace(SongFile());
}

void SongViewReader::EndPageRead() {
  page_access_.reset();
}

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

bool SongViewReader::Stopped() const {
  return match_ && match_->stopped();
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
  if (match_) match_->ClearStop();
  access::CallView(forward ? vdb::kOpReadNext : vdb::kOpReadPrevious, &view_);
  return Error();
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
