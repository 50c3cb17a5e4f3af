#include "vdb/storage/vdb_file.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "values/messages.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/units.h"

namespace cantaro::vdb {
namespace {

CommitUndecided& DefaultUndecided() {
  static CommitUndecided lookup;
  return lookup;
}

// The station's clock for the first reader slot: hundredths of a second since the
// program started, so that stations started at different moments spread over the slots.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// A header at 0 with its signature whose file length and shadow end differ: a write-back
// announced. Fills the two bounds of `out` (and nothing else).
bool AnnouncesShadowArea(std::string_view bytes, FileHeader* out) {
  if (bytes.size() < kHeaderSignature + 4 || bytes.substr(kHeaderSignature, 4) != kSignature)
    return false;
  out->file_length = Get32(bytes.data() + kHeaderFileLength);
  out->shadow_end = Get32(bytes.data() + kHeaderShadowEnd);
  return out->file_length != out->shadow_end;
}

uint64_t HomeOf(int32_t number) {
  return kHeaderSize + uint64_t{kUnitSize} * static_cast<uint32_t>(number);
}

}  // namespace

void VdbFile::SetDefaultCommitUndecided(CommitUndecided undecided) {
  DefaultUndecided() = std::move(undecided);
}

Result<std::unique_ptr<VdbFile>> VdbFile::Open(const std::string& path, unsigned mode,
                                               std::string_view owner_text,
                                               CommitUndecided undecided) {
  // Enciphered files (with an owner text) are not supported by this build.
  if (!owner_text.empty()) return Status::Error(values::kMsgInvalidDataFile);
  std::unique_ptr<VdbFile> f(new VdbFile());
  if (!f->file_.Open(path, mode)) return Status::System(platform::LastError());
  f->undecided_ = undecided ? std::move(undecided) : DefaultUndecided();
  f->write_mode_ = f->Writable();
  unsigned share = mode & platform::kShareMask;
  f->shared_ = share == platform::kShareDenyNone || share == platform::kShareCompat;
  f->sole_writer_ = share == platform::kShareDenyWrite || share == platform::kShareDenyAll;
  f->read_mode_ = !f->Writable();
  f->slot_ = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - kProgramStart)
                                       .count() /
                                   10 % 1024);
  if (f->slot_ >= kReaderSlots) f->slot_ = 0;
  VDB_RETURN_IF_ERROR(f->BeginAccess());
  VDB_RETURN_IF_ERROR(f->ReleaseAccess());
  return f;
}

VdbFile::~VdbFile() {
  if (file_.IsOpen() && Writable()) (void)file_.Flush();
}

bool VdbFile::Writable() const {
  return (file_.Mode() & platform::kAccessMask) != platform::kAccessRead;
}

void VdbFile::TakeHeader(const FileHeader& header) {
  header_ = header;
  disk_header_ = header;
  header_loaded_ = true;
  root_exists_ = header.HasRoot();
  root_ = root_exists_ ? static_cast<int32_t>(header.root) : 0;
}

void VdbFile::SetRoot(int32_t number) {
  root_ = number;
  root_exists_ = true;
  changed_ = true;
}

Status VdbFile::ReadAt(uint64_t offset, size_t size, std::string* out, Check check) {
  out->resize(size);  // every byte is read over (a short read is an error)
  ++page_reads_;
  int64_t n = file_.ReadAt(offset, out->data(), size);
  // A read the system refused is its error (a read fault), not a damaged file. The
  // operation that needed the page stops halfway, so its changes are not to be trusted.
  if (n < 0) {
    Status failed = Status::System(platform::LastError());
    DistrustChanges(failed);
    return failed;
  }
  if (static_cast<size_t>(n) != size) return Status::Internal(check);
  return Status::Ok();
}

Status VdbFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (bytes.size() % 64 != 0) return Status::Internal(kCheckReadLength);
  if (!file_.WriteAt(offset, bytes.data(), bytes.size())) {
    int e = platform::LastError();
    return Status::System(e == 0 ? platform::kErrAccessDenied : e);
  }
  return Status::Ok();
}

Status VdbFile::WriteAll(std::vector<std::pair<uint64_t, std::string_view>> writes) {
  std::sort(writes.begin(), writes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> run;
  for (size_t i = 0; i < writes.size();) {
    const uint64_t start = writes[i].first;
    uint64_t end = start;
    run.clear();
    for (; i < writes.size() && writes[i].first == end; ++i) {
      if (writes[i].second.size() % 64 != 0) return Status::Internal(kCheckReadLength);
      run.push_back(writes[i].second);
      end += writes[i].second.size();
    }
    if (!file_.WriteGatherAt(start, run)) {
      int e = platform::LastError();
      return Status::System(e == 0 ? platform::kErrAccessDenied : e);
    }
  }
  return Status::Ok();
}

Status VdbFile::Flush() {
  if (!file_.Flush()) return Status::System(platform::LastError());
  return Status::Ok();
}

Status VdbFile::BeginUse() {
  if (shared_ && !access_held_) return BeginAccess();
  if (!header_loaded_) return Refresh();  // after DiscardChanges
  return Status::Ok();
}

Result<uint32_t> VdbFile::NextId() {
  VDB_RETURN_IF_ERROR(BeginUse());
  if (!WriteMode()) return Status::Internal(kCheckReadOnlyChange);
  uint32_t next = header_.id_counter + 1;
  if ((next >> 24) > kIdCounterTopLimit) return Status::Internal(kCheckIdCounter);
  header_.id_counter = next;
  changed_ = true;
  return next;
}

// --- Pages ----------------------------------------------------------------------------

Result<Page*> VdbFile::GetPage(int32_t number) {
  // Half-changed pages are used no further: an operation that goes on after another
  // failed halfway (the next key of a build) would build on a broken tree.
  if (!distrusted_.ok()) return distrusted_;
  if (Page* p = cache_.Find(number)) return p;
  if (!spilled_.empty()) {
    if (auto it = spilled_.find(number); it != spilled_.end()) return TakeBackImage(it);
  }
  if (number < 0) return Status::Internal(kCheckPageClass);
  // A page dropped lately and unchanged since comes back from the reserve without a read,
  // and so without the trim that makes room before one: the reserve bounds what the
  // pages it gives back hold, and trimming before each of them would only move one
  // page out for every page that comes in.
  if (Page* p = cache_.Revive(number)) return p;
  cache_.Trim();
  int cls = header_.classes.ClassOf(static_cast<uint32_t>(number));
  if (cls == 0) return Status::Internal(kCheckPageClass);
  uint64_t home = HomeOf(number);
  uint64_t at = home;
  if (!shadow_.empty()) {
    auto it = shadow_.find(home);
    if (it != shadow_.end()) at = it->second;
  }
  std::string& bytes = read_buffer_;
  VDB_RETURN_IF_ERROR(ReadAt(at, static_cast<size_t>(cls) * kUnitSize, &bytes, kCheckShortRead));
  // The thread's image, decoded into again for every page read: its records hold the
  // buffers the last page read into a spare page gave up (Page::LoadFrom).
  thread_local PageImage image;
  VDB_RETURN_IF_ERROR(DecodePage(bytes, &image));
  if (image.position != home) return Status::Internal(kCheckPageHeader);
  std::unique_ptr<Page> page = cache_.Spare(number, image.level);
  page->LoadFrom(&image.records, image.children);
  if (page->accounted_size() > kSplitHard && page->Count() < 2)
    return Status::Internal(kCheckAccounted);
  return cache_.Add(std::move(page), false);
}

Page* VdbFile::NewPage(uint8_t level) {
  changed_ = true;
  return cache_.Add(std::make_unique<Page>(next_provisional_--, level), true);
}

void VdbFile::MarkDirty(Page* page) {
  changed_ = true;
  cache_.MarkDirty(page);
}

Status VdbFile::FreePage(Page* page) {
  changed_ = true;
  int32_t number = page->number();
  cache_.Drop(page);
  if (number < 0) return Status::Ok();
  int cls = header_.classes.ClassOf(static_cast<uint32_t>(number));
  if (cls == 0) return Status::Internal(kCheckPageClass);
  UnitAllocator units(&header_.classes,
                      [this](uint32_t from, uint32_t to) { return MovePage(from, to); });
  return units.GiveBack(cls, static_cast<uint32_t>(number));
}

Status VdbFile::MovePage(uint32_t from_unit, uint32_t to_unit) {
  const auto from = static_cast<int32_t>(from_unit);
  // A page kept as its image moves as it is (its image gets its position when written).
  if (spilled_.count(from)) return RenumberImage(from, static_cast<int32_t>(to_unit));
  // While changes are kept as images, a page that is not in memory moves as an image too:
  // a write-back that places many pages moves many, and decoded they would all stay in
  // memory as changed pages until it ends.
  if (images_.IsOpen() && !cache_.Peek(from) && !cache_.Revive(from)) {
    const int cls = header_.classes.ClassOf(from_unit);
    if (cls == 0) return Status::Internal(kCheckPageClass);
    uint64_t at = HomeOf(from);
    if (auto it = shadow_.find(at); it != shadow_.end()) at = it->second;
    std::string bytes;
    VDB_RETURN_IF_ERROR(ReadAt(at, static_cast<size_t>(cls) * kUnitSize, &bytes, kCheckShortRead));
    PageImage image;
    VDB_RETURN_IF_ERROR(DecodePage(bytes, &image));
    if (image.position != HomeOf(from) || image.records.empty())
      return Status::Internal(kCheckPageHeader);
    VDB_RETURN_IF_ERROR(
        PutImage(from, bytes, std::string(image.records.front().Header()), image.level));
    return RenumberImage(from, static_cast<int32_t>(to_unit));
  }
  auto page = GetPage(static_cast<int32_t>(from_unit));
  if (!page.ok()) return page.status();
  Page* p = *page;
  cache_.Renumber(p, static_cast<int32_t>(to_unit));
  MarkDirty(p);
  return tree_.UpdateReference(p, static_cast<int32_t>(from_unit));
}

// --- Changed pages kept as images ----------------------------------------------------------

Status VdbFile::KeepChangesAsImages(size_t keep) {
  if (cache_.DirtyCount() <= keep) return Status::Ok();
  // The root stays, and so do pages in use and empty ones (those go when the operation
  // that emptied them ends). Index pages may go too (a large file's keys change thousands
  // of them in one transaction), though descents keep most of them in use. Pages never
  // taken back go first (the full pages of records added in order, which nothing changes
  // again), then those used least lately.
  std::vector<std::pair<uint64_t, Page*>> candidates;
  for (Page* p = cache_.FirstDirty(); p; p = PageCache::NextInRing(p)) {
    if (p->cache.pins != 0 || p->Empty() || p->number() == root_) continue;
    const bool back = taken_back_.count(p->number()) != 0;
    candidates.emplace_back(p->cache.last_use | (back ? uint64_t{1} << 63 : 0), p);
  }
  const size_t excess = cache_.DirtyCount() - keep;
  if (candidates.size() > excess) {
    std::nth_element(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(excess),
                     candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    candidates.resize(excess);
  }
  for (auto [order, p] : candidates) {
    VDB_RETURN_IF_ERROR(Encode(p));
    const int32_t number = p->number();
    VDB_RETURN_IF_ERROR(
        PutImage(number, p->encoded, std::string(p->HeaderAt(p->First())), p->level()));
    cache_.Drop(p);
  }
  return Status::Ok();
}

Status VdbFile::PutImage(int32_t number, std::string_view bytes, std::string first, uint8_t level) {
  if (!images_.IsOpen()) {
    if (!images_.OpenTemporary()) return Status::System(platform::LastError());
    images_free_.assign(kMaxClass + 1, {});
    images_end_ = 0;
  }
  ImagePage kept;
  kept.size = static_cast<uint32_t>(bytes.size());
  const size_t cls = kept.size / kUnitSize;
  if (cls < images_free_.size() && !images_free_[cls].empty()) {
    kept.at = images_free_[cls].back();
    images_free_[cls].pop_back();
  } else {
    kept.at = images_end_;
    images_end_ += kept.size;
  }
  if (!images_.WriteAt(kept.at, bytes.data(), kept.size)) {
    int e = platform::LastError();
    return Status::System(e == 0 ? platform::kErrAccessDenied : e);
  }
  kept.first = std::move(first);
  kept.level = level;
  spilled_bytes_ += MemoryOf(kept);
  spilled_.emplace(number, std::move(kept));
  return Status::Ok();
}

void VdbFile::DropImages() {
  spilled_.clear();
  taken_back_.clear();
  taken_back_count_ = 0;
  spilled_bytes_ = 0;
  if (images_.IsOpen()) images_.Close();  // the file goes with its descriptor
  images_free_.clear();
  images_end_ = 0;
}

Status VdbFile::WriteImages(std::vector<std::pair<uint64_t, int32_t>> targets) {
  std::sort(targets.begin(), targets.end());
  constexpr size_t kChunk = size_t{1} << 20;
  std::string chunk;
  chunk.reserve(kChunk + kMaxPageSize);
  std::vector<std::pair<uint64_t, size_t>> placed;  // position, offset in the chunk
  std::vector<std::pair<uint64_t, std::string_view>> pieces;
  for (size_t i = 0; i < targets.size();) {
    chunk.clear();
    placed.clear();
    for (; i < targets.size() && chunk.size() < kChunk; ++i) {
      auto it = spilled_.find(targets[i].second);
      if (it == spilled_.end()) return Status::Internal(kCheckUnits);
      const ImagePage& kept = it->second;
      const size_t offset = chunk.size();
      chunk.resize(offset + kept.size);
      int64_t n = images_.ReadAt(kept.at, chunk.data() + offset, kept.size);
      if (n < 0) return Status::System(platform::LastError());
      if (static_cast<size_t>(n) != kept.size) return Status::Internal(kCheckShortRead);
      Put32(chunk.data() + offset, static_cast<uint32_t>(HomeOf(targets[i].second)));
      placed.emplace_back(targets[i].first, offset);
    }
    pieces.clear();
    for (size_t k = 0; k < placed.size(); ++k) {
      const size_t end = k + 1 < placed.size() ? placed[k + 1].second : chunk.size();
      pieces.emplace_back(placed[k].first,
                          std::string_view(chunk).substr(placed[k].second, end - placed[k].second));
    }
    VDB_RETURN_IF_ERROR(WriteAll(pieces));
  }
  return Status::Ok();
}

Result<Page*> VdbFile::TakeBackImage(std::unordered_map<int32_t, ImagePage>::iterator it) {
  const int32_t number = it->first;
  std::string bytes(it->second.size, '\0');
  int64_t n = images_.ReadAt(it->second.at, bytes.data(), bytes.size());
  if (n < 0 || static_cast<size_t>(n) != bytes.size()) {
    // The page is lost to this transaction: none of its changes may be written.
    Status failed =
        n < 0 ? Status::System(platform::LastError()) : Status::Internal(kCheckShortRead);
    DistrustChanges(failed);
    return failed;
  }
  PageImage image;
  VDB_RETURN_IF_ERROR(DecodePage(bytes, &image));
  auto page = std::make_unique<Page>(number, image.level);
  std::vector<int32_t> children(image.children.begin(), image.children.end());
  page->Load(std::move(image.records), std::move(children));
  // (Its image is not kept: the page is asked for to be changed, and it is encoded again.)
  if (const size_t cls = it->second.size / kUnitSize; cls < images_free_.size())
    images_free_[cls].push_back(it->second.at);
  spilled_bytes_ -= std::min(spilled_bytes_, MemoryOf(it->second));
  spilled_.erase(it);
  taken_back_.insert(number);
  ++taken_back_count_;
  return cache_.Add(std::move(page), true);
}

Status VdbFile::RenumberImage(int32_t from, int32_t to) {
  auto it = spilled_.find(from);
  if (it == spilled_.end() || spilled_.count(to)) return Status::Internal(kCheckUnits);
  ImagePage kept = std::move(it->second);
  spilled_.erase(it);
  // A page of the reserve under that number is out of date (its units were given back).
  if (Page* stale = cache_.Revive(to)) cache_.Drop(stale);
  auto placed = spilled_.emplace(to, std::move(kept)).first;
  return tree_.UpdateReference(placed->second.first, placed->second.level, from, to);
}

std::vector<int32_t> VdbFile::ImageNumbers() const {
  std::vector<int32_t> numbers;
  numbers.reserve(spilled_.size());
  for (const auto& [number, kept] : spilled_) numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// --- Access between stations -------------------------------------------------------------

// The locks are open-file-description locks (platform::File::Lock), never POSIX process
// locks: those vanish when any descriptor of the file is closed anywhere in the process
// and never conflict between two opens in one process. A refused lock is retried after a
// sleep of 1 ms: an operation holds its lock for well under a millisecond to a few
// milliseconds, so the wait adds little, while retrying at once would keep a core busy
// and, on a machine with one core, slow down the very station being waited for.
Status VdbFile::TakeAccess() {
  if (shared_ && !access_held_) {
    bool exclusive = !read_mode_ && Writable();
    while (true) {
      bool granted = exclusive ? file_.Lock(kLockBase, kWriterLockLength, true)
                               : file_.Lock(kLockBase + slot_, 1, Writable());
      if (granted) break;
      if (!exclusive) slot_ = slot_ + 1 >= kReaderSlots ? 0 : slot_ + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    access_held_ = true;
    access_exclusive_ = exclusive;
    header_current_ = false;
  }
  // Under a lock held since the last refresh no other station can have written: the
  // header on disk is the one cached (every write-back of another station needs the
  // writer lock, which excludes this station's slot or writer lock).
  if (header_current_ && header_loaded_ && shadow_.empty()) return Status::Ok();
  Status refreshed = Refresh();
  header_current_ = refreshed.ok() && header_loaded_ && shadow_.empty() &&
                    ((shared_ && access_held_) || (!shared_ && sole_writer_));
  return refreshed;
}

Status VdbFile::ReleaseAccess() {
  if (shared_) header_current_ = false;
  if (!access_held_) return Status::Ok();
  access_held_ = false;
  bool released = access_exclusive_ ? file_.Unlock(kLockBase, kWriterLockLength)
                                    : file_.Unlock(kLockBase + slot_, 1);
  if (!released) return Status::Internal(kCheckLockRelease);
  return Status::Ok();
}

Status VdbFile::EnterWriteMode() {
  if (!shared_ || !read_mode_) return Status::Ok();
  VDB_RETURN_IF_ERROR(EndAccess());
  read_mode_ = false;
  return Status::Ok();
}

Status VdbFile::EndAccess() {
  Status written = WriteBack();
  if (shared_) read_mode_ = true;
  return written;
}

uint64_t VdbFile::IdLockOffset(uint32_t id) {
  uint32_t k = (id >> 24) | ((id >> 8) & 0xFF00) | ((id << 8) & 0xFF0000) | (id << 24);
  return kIdLockBase + k;
}

bool VdbFile::LockId(uint32_t id) { return file_.Lock(IdLockOffset(id), 1, Writable()); }

void VdbFile::UnlockId(uint32_t id) { (void)file_.Unlock(IdLockOffset(id), 1); }

// --- Write-back -------------------------------------------------------------------------

Status VdbFile::Encode(Page* page) {
  if (page->encoded_modification == page->modification() && !page->encoded.empty())
    return Status::Ok();
  if (page->accounted_size() > 0xFFFF) return Status::Internal(kCheckPageTooLarge);
  // The page keeps its last stream and re-encodes only the records changed since.
  std::vector<int32_t> children;
  if (page->IsIndex()) page->CollectChildren(&children);
  VDB_RETURN_IF_ERROR(EncodePage(0, page->level(), static_cast<uint16_t>(page->accounted_size()),
                                 page->Count(), page->RecordStream(), children, &page->encoded));
  page->encoded_modification = page->modification();
  return Status::Ok();
}

// Each dirty page gets units of the class its encoded size needs. A page changing class
// first leaves its units (renumbered provisionally, so that the page moving into them
// cannot collide with it in the cache), gives them back, then takes new ones.
Status VdbFile::AssignUnits() {
  // Index pages kept as images come back first: placing pages changes their entries (a
  // descent reads them), and one taken back while pages are placed would miss its own
  // placing. (A thousand or so; leaves are never read while pages are placed.)
  for (int32_t number : ImageNumbers()) {
    auto it = spilled_.find(number);
    if (it != spilled_.end() && it->second.level > 0) {
      auto back = TakeBackImage(it);
      if (!back.ok()) return back.status();
    }
  }
  UnitAllocator units(&header_.classes,
                      [this](uint32_t from, uint32_t to) { return MovePage(from, to); });
  for (Page* p = cache_.FirstDirty(); p; p = PageCache::NextInRing(p)) {
    VDB_RETURN_IF_ERROR(Encode(p));
    int cls = static_cast<int>(p->encoded.size() / kUnitSize);
    int current =
        p->number() >= 0 ? header_.classes.ClassOf(static_cast<uint32_t>(p->number())) : 0;
    if (cls == current) continue;
    if (p->number() >= 0) {
      int32_t unit = p->number();
      cache_.Renumber(p, next_provisional_--);
      VDB_RETURN_IF_ERROR(tree_.UpdateReference(p, unit));
      VDB_RETURN_IF_ERROR(units.GiveBack(current, static_cast<uint32_t>(unit)));
    }
    int32_t old = p->number();
    auto unit = units.Take(cls);
    if (!unit.ok()) return unit.status();
    cache_.Renumber(p, static_cast<int32_t>(*unit));
    VDB_RETURN_IF_ERROR(tree_.UpdateReference(p, old));
  }
  // The same for the pages kept as images. Making room moves pages, those kept as images
  // among them (keeping their class), so the pages are looked at again until none is in
  // units of another class than its image needs.
  for (bool again = !spilled_.empty(); again;) {
    again = false;
    for (int32_t number : ImageNumbers()) {
      auto it = spilled_.find(number);
      if (it == spilled_.end()) continue;
      int cls = static_cast<int>(it->second.size / kUnitSize);
      int current = number >= 0 ? header_.classes.ClassOf(static_cast<uint32_t>(number)) : 0;
      if (cls == current) continue;
      again = true;
      if (number >= 0) {
        int32_t provisional = next_provisional_--;
        VDB_RETURN_IF_ERROR(RenumberImage(number, provisional));
        VDB_RETURN_IF_ERROR(units.GiveBack(current, static_cast<uint32_t>(number)));
        number = provisional;
      }
      auto unit = units.Take(cls);
      if (!unit.ok()) return unit.status();
      VDB_RETURN_IF_ERROR(RenumberImage(number, static_cast<int32_t>(*unit)));
    }
  }
  return units.Compact();
}

Status VdbFile::WriteBack() {
  Status st;
  if (HasChanges()) {
    st = WriteBackPhase1();
    if (st.ok()) st = WriteBackPhase2();
  }
  Status released = ReleaseAccess();
  return st.ok() ? released : st;
}

Status VdbFile::WriteBackPhase1() {
  if (!HasChanges()) return Status::Ok();
  if (!distrusted_.ok()) {
    Status why = distrusted_;
    DiscardChanges();
    return why;
  }
  if (!Writable()) return Status::System(platform::kErrAccessDenied);
  // The old state is the one on disk, not the header in memory: the operation has already
  // moved pages and class bounds there (a page given back moves the last page of its
  // class into the hole), and the pages the old state still uses beyond the new bounds
  // must not be overwritten by the shadow area before the new state is announced.
  old_header_ = disk_header_;
  if (!old_header_.HasRoot()) old_header_.root = kNoRoot;
  uint64_t old_logical = old_header_.classes.LogicalLength();
  Status st = AssignUnits();
  if (st.ok()) {
    new_logical_ = header_.classes.LogicalLength();
    header_.root = root_exists_ ? static_cast<uint32_t>(root_) : kNoRoot;
    uint64_t file_length = std::max(new_logical_, old_logical);
    uint64_t shadow_end = file_length;
    // Positions first, so that the header image can carry the final shadow end.
    std::vector<std::pair<Page*, uint64_t>> writes;
    for (Page* p = cache_.FirstDirty(); p && st.ok(); p = PageCache::NextInRing(p)) {
      st = Encode(p);
      if (!st.ok()) break;
      if (p->number() < 0 || static_cast<int>(p->encoded.size() / kUnitSize) !=
                                 header_.classes.ClassOf(static_cast<uint32_t>(p->number()))) {
        st = Status::Internal(kCheckUnits);
        break;
      }
      uint64_t home = HomeOf(p->number());
      Put32(p->encoded.data(), static_cast<uint32_t>(home));
      if (home >= old_logical) {
        writes.emplace_back(p, home);
      } else {
        writes.emplace_back(p, shadow_end);
        shadow_end += p->encoded.size();
      }
    }
    std::vector<std::pair<uint64_t, int32_t>> image_writes;
    if (st.ok() && !spilled_.empty()) {
      image_writes.reserve(spilled_.size());
      for (int32_t number : ImageNumbers()) {
        const uint32_t size = spilled_.find(number)->second.size;
        if (number < 0 || static_cast<int>(size / kUnitSize) !=
                              header_.classes.ClassOf(static_cast<uint32_t>(number))) {
          st = Status::Internal(kCheckUnits);
          break;
        }
        uint64_t home = HomeOf(number);
        if (home >= old_logical) {
          image_writes.emplace_back(home, number);
        } else {
          image_writes.emplace_back(shadow_end, number);
          shadow_end += size;
        }
      }
    }
    uint64_t header_at = shadow_end;
    shadow_end += kHeaderSize;
    if (st.ok() && shadow_end > 0xFFFFFFFFu) st = Status::Internal(kCheckUnits);
    if (st.ok()) {
      header_.file_length = static_cast<uint32_t>(file_length);
      header_.shadow_end = static_cast<uint32_t>(shadow_end);
      ++header_.change_counter;
      std::vector<std::pair<uint64_t, std::string_view>> pieces;
      pieces.reserve(writes.size() + image_writes.size() + 1);
      for (auto& [p, at] : writes) pieces.emplace_back(at, p->encoded);
      const std::string header_image = header_.Encode();
      pieces.emplace_back(header_at, header_image);
      st = WriteAll(std::move(pieces));
      if (st.ok() && !image_writes.empty()) st = WriteImages(std::move(image_writes));
      if (st.ok()) st = Flush();
      if (st.ok()) {
        FileHeader announce = old_header_;
        announce.file_length = header_.file_length;
        announce.shadow_end = header_.shadow_end;
        st = WriteAt(0, announce.Encode());
        if (st.ok()) st = Flush();
        // The announcement may still reach the disk after a failed write or flush: the
        // old header goes back over it (as far as the disk lets), so that the failed
        // write-back is not completed later by the next opener.
        if (!st.ok() && WriteAt(0, old_header_.Encode()).ok()) (void)Flush();
      }
    }
  }
  if (!st.ok()) {
    DiscardChanges();
    return st;
  }
  phase1_done_ = true;
  return Status::Ok();
}

bool VdbFile::LockForCopyHome() {
  if (!deny_write_ || access_held_) return false;
  while (!file_.Lock(kLockBase, kWriterLockLength, true))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void VdbFile::UnlockAfterCopyHome(bool locked) {
  if (locked) (void)file_.Unlock(kLockBase, kWriterLockLength);
}

Status VdbFile::WriteBackPhase2() {
  if (!phase1_done_) return Status::Ok();
  phase1_done_ = false;
  Status st;
  // Pages go home under the writer lock in a deny-write file (readers elsewhere read it
  // without sharing it for writing). On Linux such a file is opened without any sharing,
  // so no other station has it open and the lock is never contended.
  bool locked = LockForCopyHome();
  std::vector<std::pair<uint64_t, std::string_view>> pieces;
  for (Page* p = cache_.FirstDirty(); p; p = PageCache::NextInRing(p))
    pieces.emplace_back(HomeOf(p->number()), p->encoded);
  st = WriteAll(std::move(pieces));
  if (st.ok() && !spilled_.empty()) {
    std::vector<std::pair<uint64_t, int32_t>> homes;
    homes.reserve(spilled_.size());
    for (const auto& [number, kept] : spilled_) homes.emplace_back(HomeOf(number), number);
    st = WriteImages(std::move(homes));
  }
  if (st.ok()) st = WriteAt(0, header_.Encode());
  if (st.ok()) st = Flush();
  if (st.ok()) {
    header_.file_length = header_.shadow_end = static_cast<uint32_t>(new_logical_);
    st = WriteAt(0, header_.Encode());
  }
  if (st.ok()) st = Flush();
  UnlockAfterCopyHome(locked);
  if (!st.ok()) {
    // The shadow area is intact: the next access completes the write-back.
    DiscardChanges();
    return st;
  }
  disk_header_ = header_;
  while (Page* p = cache_.FirstDirty()) cache_.MarkClean(p);
  DropImages();
  changed_ = false;
  next_provisional_ = -1;
  // The pages just written are clean now: trim here too, not only before reads, or a run
  // of inserts that creates its pages by splits (and so never reads one) would keep
  // every page of the file in memory.
  cache_.Trim();
  return Status::Ok();
}

Status VdbFile::AbandonPhase1() {
  if (!phase1_done_) return Status::Ok();
  phase1_done_ = false;
  FileHeader restored = old_header_;
  uint64_t logical = restored.classes.LogicalLength();
  restored.file_length = restored.shadow_end = static_cast<uint32_t>(logical);
  DiscardChanges();
  Status st = WriteAt(0, restored.Encode());
  if (st.ok()) st = Flush();
  return st;
}

void VdbFile::DiscardChanges() {
  distrusted_ = Status::Ok();
  cache_.Clear();
  DropImages();
  header_loaded_ = false;
  header_current_ = false;
  changed_ = false;
  phase1_done_ = false;
  next_provisional_ = -1;
}

Status VdbFile::Truncate() {
  if (HasChanges() || !Writable()) return Status::Ok();
  if (header_.file_length != header_.shadow_end) return Status::Ok();
  int64_t length = file_.Length();
  if (length < 0) return Status::System(platform::LastError());
  uint64_t logical = header_.classes.LogicalLength();
  // Only ever shortens: a new file whose header was never written stays empty.
  if (static_cast<uint64_t>(length) > logical && !file_.SetLength(logical))
    return Status::System(platform::LastError());
  return Status::Ok();
}

// --- Header refresh and recovery ---------------------------------------------------------

Status VdbFile::Refresh() {
  if (HasChanges()) return Status::Ok();
  std::string& bytes = header_bytes_;
  bytes.resize(kHeaderSize);
  int64_t n = file_.ReadAt(0, bytes.data(), kHeaderSize);
  if (n < 0) return Status::System(platform::LastError());
  // A short header (a file cut short) is compared and decoded as read.
  bytes.resize(static_cast<size_t>(n));
  if (n == 0) {
    if (!header_loaded_) {
      cache_.Clear();
      TakeHeader(FileHeader());
    }
    return Status::Ok();
  }
  // The same bytes as the header last found valid and complete: nothing changed since it
  // was checked, and every access to a shared file gets here, so it is neither decoded
  // nor checked against the file's length again. (A file cut short behind an unchanged
  // header is then found by the short read of a page beyond its end.)
  if (header_loaded_ && shadow_.empty() && bytes == checked_header_) return Status::Ok();
  auto h = DecodeHeader(bytes);
  // Phase 2 writes the whole new header at 0 while it still announces the shadow area. A
  // write of it cut short leaves the announced bounds (the same in the old and the new
  // header, and at its start) before a mix of old and new fields, which may not decode or
  // may place pages beyond the end of the file. The header image in the shadow area is
  // what counts then: the header goes to recovery as it stands, and only a write-back that
  // has to be abandoned needs the header at 0 itself to be sound.
  FileHeader at_zero;
  const bool sound = h.ok();
  if (sound) {
    at_zero = *h;
  } else if (bytes.size() < kHeaderSize || !AnnouncesShadowArea(bytes, &at_zero)) {
    return h.status();
  }
  bool complete = at_zero.file_length == at_zero.shadow_end;
  int64_t length = file_.Length();
  if (length < 0) return Status::System(platform::LastError());
  // Pages the header places beyond the end of the file: a truncated (or damaged) file.
  if (complete && at_zero.classes.LogicalLength() > static_cast<uint64_t>(length))
    return Status::Error(values::kMsgInvalidDataFile);
  if (complete) {
    checked_header_ = bytes;
  } else {
    checked_header_.clear();
  }
  // (A station reading through shadow images keeps nothing: once another station has
  // completed the write-back, the shadow area is free space again.)
  if (header_loaded_ && at_zero.change_counter <= header_.change_counter && complete &&
      shadow_.empty())
    return Status::Ok();
  cache_.Clear();
  shadow_.clear();
  TakeHeader(at_zero);
  if (complete) return Status::Ok();
  Status recovered = Recover(at_zero, sound);
  if (!recovered.ok()) header_loaded_ = false;  // read again at the next access
  return recovered;
}

Result<bool> VdbFile::ReadShadowArea(const FileHeader& at_zero,
                                     std::map<uint64_t, uint64_t>* images,
                                     FileHeader* image_header) {
  int64_t length = file_.Length();
  if (length < 0) return Status::System(platform::LastError());
  uint64_t pos = at_zero.file_length, end = at_zero.shadow_end;
  if (pos < kHeaderSize || pos > end || end > static_cast<uint64_t>(length)) return false;
  uint64_t header_image = 0;
  bool have_header = false;
  // A read that fails is an error, never a shadow area that does not verify: abandoning
  // the write-back on a read fault would drop a decided commit.
  while (pos < end) {
    char head[6];
    if (end - pos < kUnitSize) return false;
    int64_t n = file_.ReadAt(pos, head, 6);
    if (n < 0) return Status::System(platform::LastError());
    if (n != 6) return false;
    uint32_t home = Get32(head);
    size_t stored = Get16(head + 4);
    size_t size;
    if (home == 0) {
      if (stored != kHeaderSize) return false;
      size = kHeaderSize;
      header_image = pos;
      have_header = true;
    } else {
      if (home < kHeaderSize || (home - kHeaderSize) % kUnitSize != 0 || home >= pos) return false;
      int cls = ClassOfSize(stored);
      if (cls < 1 || cls > kMaxClass) return false;
      size = static_cast<size_t>(cls) * kUnitSize;
      have_header = false;  // the header image must be the last one
    }
    if (size > end - pos) return false;
    (*images)[home] = pos;
    pos += size;
  }
  if (!have_header) return false;
  std::string bytes;
  if (Status read = ReadAt(header_image, kHeaderSize, &bytes, kCheckShortRead); !read.ok())
    return read.IsInternal() ? Result<bool>(false) : Result<bool>(read);
  auto h = DecodeHeader(bytes);
  if (!h.ok() || h->file_length != at_zero.file_length || h->shadow_end != at_zero.shadow_end)
    return false;
  *image_header = *h;
  return true;
}

Result<bool> VdbFile::CommitIsUndecided() {
  if (!undecided_) return false;
  Record marker;
  auto found = tree_.Find(std::string(1, static_cast<char>(kKindMarker)), &marker);
  if (!found.ok()) return found.status();
  if (!*found || marker.Data().size() < 4) return false;
  std::string_view data = marker.Data();
  uint32_t id = Get32(data.data());
  std::string_view path = data.substr(4);
  path = path.substr(0, path.find('\0'));
  return undecided_(id, std::string(path));
}

Status VdbFile::Recover(const FileHeader& at_zero, bool header_sound) {
  std::map<uint64_t, uint64_t> images;
  FileHeader image_header;
  auto valid = ReadShadowArea(at_zero, &images, &image_header);
  if (!valid.ok()) return valid.status();
  bool abandon = !*valid;
  if (!abandon) {
    // Look at the new state (through the shadow images) for a transaction marker.
    shadow_ = images;
    TakeHeader(image_header);
    auto undecided = CommitIsUndecided();
    cache_.Clear();
    if (!undecided.ok()) {
      shadow_.clear();
      TakeHeader(at_zero);
      return undecided.status();
    }
    abandon = *undecided;
  }
  if (abandon) {
    shadow_.clear();
    // Abandoned, the header at 0 is the state: it must be whole and fit the file.
    int64_t length = file_.Length();
    if (length < 0) return Status::System(platform::LastError());
    if (!header_sound || at_zero.classes.LogicalLength() > static_cast<uint64_t>(length))
      return Status::Error(values::kMsgInvalidDataFile);
    FileHeader old = at_zero;
    old.file_length = old.shadow_end = static_cast<uint32_t>(old.classes.LogicalLength());
    TakeHeader(old);
    if (!Writable()) return Status::Ok();
    VDB_RETURN_IF_ERROR(WriteAt(0, old.Encode()));
    return Flush();
  }
  if (!Writable()) return Status::Ok();  // read through the shadow images meanwhile
  bool locked = LockForCopyHome();
  Status copied = CopyHome(images, image_header);
  UnlockAfterCopyHome(locked);
  return copied;
}

Status VdbFile::CopyHome(const std::map<uint64_t, uint64_t>& images,
                         const FileHeader& image_header) {
  for (const auto& [home, at] : images) {
    char head[6];
    int64_t n = file_.ReadAt(at, head, 6);
    if (n < 0) return Status::System(platform::LastError());
    if (n != 6) return Status::Internal(kCheckShortRead);
    size_t size =
        home == 0 ? kHeaderSize : static_cast<size_t>(ClassOfSize(Get16(head + 4))) * kUnitSize;
    std::string bytes;
    VDB_RETURN_IF_ERROR(ReadAt(at, size, &bytes, kCheckShortRead));
    VDB_RETURN_IF_ERROR(WriteAt(home, bytes));
  }
  VDB_RETURN_IF_ERROR(Flush());
  FileHeader done = image_header;
  done.file_length = done.shadow_end = static_cast<uint32_t>(done.classes.LogicalLength());
  VDB_RETURN_IF_ERROR(WriteAt(0, done.Encode()));
  VDB_RETURN_IF_ERROR(Flush());
  shadow_.clear();
  TakeHeader(done);
  return Status::Ok();
}

Status VdbFile::CheckAll(uint64_t* record_count) {
  for (int cls = 1; cls <= kMaxClass; ++cls) {
    for (uint32_t u = header_.classes.start[cls]; u < header_.classes.end[cls];
         u += static_cast<uint32_t>(cls)) {
      auto page = GetPage(static_cast<int32_t>(u));
      if (!page.ok()) return page.status();
    }
  }
  return tree_.Verify(record_count);
}

}  // namespace cantaro::vdb
