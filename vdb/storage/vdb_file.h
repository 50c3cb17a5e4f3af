// VdbFile: one open VDB file, its header, its page cache and the two-phase write-back.
// All tables stored in one physical file share one VdbFile (the driver counts them).
//
// Durability rules of the write-back (see WriteBackPhase1 / WriteBackPhase2):
//
//  1. No byte of the old state is overwritten before the complete new state is on disk
//     somewhere: pages whose home lies inside the old logical length go first to the
//     shadow area beyond max(old, new logical length); pages whose home lies beyond the
//     old length have no old content and go home directly.
//  2. The new header is the last image of the shadow area; it carries the same file
//     length and shadow end as the header at 0 will.
//  3. The shadow area is flushed before the header at 0 announces it (file length !=
//     shadow end), and that announcement only replaces those two numbers of the old
//     header, so a torn write of it either leaves the old state or announces a shadow area
//     that does not verify (then it is abandoned, and the old state stands).
//  4. Pages are copied home only after the announcement is flushed; an interruption from
//     then on is completed by the next opener from the shadow images, which nothing
//     overwrites until the header at 0 says file length == shadow end again.
//  5. The header at 0 says "done" (file length == shadow end) only after every page and
//     the new header are flushed at home.
//  6. A failed write in phase 1 discards every change in memory; the file keeps its old
//     state. A failure in phase 2 leaves a file that the next access completes.
//
// States of the file on disk and the function behind each transition:
//
//   CLEAN (FL == SE, old state)
//     --WriteBackPhase1: shadow images + new header written, flushed-->  CLEAN (unchanged,
//                                                        garbage beyond the old length)
//     --WriteBackPhase1: header at 0 gets FL/SE of the shadow area, flushed-->  ANNOUNCED
//   ANNOUNCED (FL != SE; shadow area holds the new state)
//     --WriteBackPhase2: pages and new header copied home, flushed-->  COPIED
//     --Refresh/Recover (marker's commit undecided)-->  CLEAN (old state)
//     --Refresh/Recover (otherwise, writer)-->  CLEAN (new state)
//     --Refresh/Recover (reader)-->  read pages through the shadow map; disk unchanged
//   COPIED (FL != SE; home holds the new state)
//     --WriteBackPhase2: header at 0 gets FL = SE = logical length, flushed-->  CLEAN (new)
//     --Refresh/Recover-->  CLEAN (new state; the copy is repeated)
//
// Pages in memory: clean (LRU ring) --MarkDirty--> dirty (dirty ring) --WriteBackPhase2-->
// clean; DiscardChanges drops every cached page and makes the next access reload the
// header.
//
// A VdbFile is used by one operation at a time; it takes no locks of its own (the file
// locks between stations are the access layer's).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "vdb/storage/btree.h"
#include "vdb/storage/file_header.h"
#include "vdb/storage/page_cache.h"
#include "vdb/storage/page_store.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// Asked during recovery of an interrupted write-back when the file holds a transaction
// marker: true when the transaction control file at `control_path` still records
// `transaction_id` as open, so that the interrupted commit must be abandoned; false when
// it was decided. An error when the answer cannot be known (the control file exists but
// cannot be read): the file is then left as it is and the access fails with that error.
using CommitUndecided =
    std::function<Result<bool>(uint32_t transaction_id, const std::string& control_path)>;

class VdbFile final : public PageStore {
 public:
  // Opens `path` with the driver's access mode (platform::OpenMode bits). An empty file
  // is a new VDB file. Errors: kMsgInvalidDataFile for a file that is not a VDB file (or
  // carries an owner text: enciphered files are not supported), System(n) when the
  // operating system refuses, Internal for a damaged shadow area that cannot be
  // recovered. `undecided` (may be empty: every interrupted write-back is then completed)
  // is kept for later refreshes.
  static Result<std::unique_ptr<VdbFile>> Open(const std::string& path, unsigned mode,
                                               std::string_view owner_text = {},
                                               CommitUndecided undecided = {});
  ~VdbFile() override;
  VdbFile(const VdbFile&) = delete;
  VdbFile& operator=(const VdbFile&) = delete;

  // The process-wide lookup used by Open when none is given (set by the driver).
  static void SetDefaultCommitUndecided(CommitUndecided undecided);

  // Re-reads the header (at the start of every access to a shared file): a header whose
  // change counter is not greater than the cached one keeps the cache; otherwise every
  // cached page is dropped, and an interrupted write-back is completed or abandoned.
  // Does nothing while changes are pending. kMsgInvalidDataFile when the header is not valid.
  Status Refresh();

  // --- Access between stations -----------------------------------------------------
  //
  // A shared file (opened letting others read and write) brackets every operation with a
  // lock in the area from 0x80000000 (format.h): a reader slot (one byte at 0x80000000 +
  // slot) in read mode, else the writer lock over all 1023 slot bytes, so that a writer
  // excludes readers and writers while readers exclude only writers. The locks are the
  // platform's open-file-description locks: POSIX record locks belong to the process and
  // vanish when any descriptor of the file is closed, and never conflict inside one
  // process; these behave like a station each. A file opened without sharing takes no
  // locks. Waiting is by retrying every millisecond (see BeginAccess).

  // Takes the access lock if not held (waiting until granted), then Refresh. Every tree
  // operation and NextId do this first (BeginUse), so callers need not. The header is not
  // read again while no other station can have changed the file since it was last read:
  // the access lock has been held without a break since then (a transaction, stream
  // mode, the operations of one access), or the file is open to this station alone for
  // writing (opened denying others to write). Inline for that usual case.
  Status BeginAccess() {
    if ((!shared_ || access_held_) && header_current_ && header_loaded_ && shadow_.empty())
      return Status::Ok();
    return TakeAccess();
  }
  // Leaves read mode before an operation's first change: the reader slot is released and
  // the next page access takes the writer lock.
  Status EnterWriteMode();
  // Writes back, releases the access lock and puts a shared file in read mode.
  Status EndAccess();
  // Id locks (held records, locked tables): one byte at 0x80000401 + K, K the id's header
  // bytes (most significant first) read as a little-endian number. Without waiting; false
  // when another station holds it.
  bool LockId(uint32_t id);
  void UnlockId(uint32_t id);
  bool Shared() const { return shared_; }
  bool AccessHeld() const { return access_held_; }

  // The tree over this file's pages.
  BTree& tree() { return tree_; }
  const FileHeader& header() const { return header_; }
  bool Writable() const;
  // Changes (inserts, deletes) are allowed only in write mode; a writable file starts in
  // it. The access layer switches it around its locks.
  void SetWriteMode(bool on) { write_mode_ = on; }
  // Whether other stations share the file (its locks are taken); set from the open mode
  // (deny none or compatibility sharing), changeable by the driver.
  void SetShared(bool shared) {
    shared_ = shared;
    header_current_ = false;
  }
  // A file opened deny-write (others may only read it): phase 2 of its write-back, and
  // the completion of an interrupted one, take the writer lock while pages go home.
  void SetDenyWrite(bool deny_write) { deny_write_ = deny_write; }

  // Page and shadow-area reads from disk since the file was opened (header reads not
  // counted): how a caller sees that an access found nothing changed and read nothing.
  uint64_t PageReads() const { return page_reads_; }

  // The id counter incremented (table ids and record numbers); kCheckIdCounter when its
  // top byte would pass 0xFD.
  Result<uint32_t> NextId();

  bool HasChanges() const { return changed_ || cache_.DirtyCount() > 0 || !spilled_.empty(); }
  // Changed pages in the cache (those kept as images, below, not counted).
  size_t DirtyPageCount() const { return cache_.DirtyCount(); }

  // Changes larger than the memory for pages: changed leaf pages used least lately leave
  // the cache as their encoded images, written to a file without a name in the temporary
  // directory, until at most `keep` changed pages stay cached; what stays in memory of
  // each is its first header. A page asked for again is read and decoded from its image
  // and is a changed page of the cache again; the write-back copies the images into the
  // file as they are, exactly as it would have written their pages. Nothing reaches the
  // data file before the write-back, and the images go when it ends (or when the changes
  // are discarded). Only between operations: no page may be in use (pinned) by a caller.
  // System(n) when the temporary file cannot be made or written.
  Status KeepChangesAsImages(size_t keep);
  // The changed pages kept as images, and the memory their bookkeeping takes.
  size_t ImagePageCount() const { return spilled_.size(); }
  size_t ImageBytes() const { return spilled_bytes_; }
  // How many times pages were taken back from their images since the last write-back.
  size_t ImagesTakenBack() const { return taken_back_count_; }
  size_t CachedPageCount() const { return cache_.CleanCount() + cache_.DirtyCount(); }

  // Both phases of the write-back (nothing to write when there are no changes), then the
  // access lock is released: the end of an operation's access. The file stays in write
  // mode; EndAccess also puts a shared file in read mode.
  Status WriteBack();
  // Phase 1 (units assigned, shadow area written and announced) and phase 2 (pages home,
  // header done). A multi-file commit runs phase 1 on every file first. After a failed
  // phase 1 every change is discarded.
  Status WriteBackPhase1();
  Status WriteBackPhase2();
  // Undoes a completed phase 1 that must not be finished (a failed multi-file commit):
  // the header at 0 gets its old lengths back.
  Status AbandonPhase1();
  // Drops every change in memory; the next Refresh reloads the header.
  void DiscardChanges();
  // An operation failed halfway with `why` (a read or write the system refused): its
  // pages in memory may be half changed, so nothing of them may reach the disk. The next
  // write-back fails with `why` and discards every change instead (in a transaction, the
  // commit fails and nothing of it is written).
  void DistrustChanges(const Status& why) {
    if (HasChanges() && distrusted_.ok()) distrusted_ = why;
  }

  // Sets the operating-system file's size to the logical length.
  Status Truncate();

  // Reads every page of every class and decodes it, then verifies the tree. For the check
  // tool, tests and the fuzz target.
  Status CheckAll(uint64_t* record_count = nullptr);

  platform::File& os_file() { return file_; }

  // PageStore.
  bool HasRoot() const override { return root_exists_; }
  int32_t RootNumber() const override { return root_; }
  void SetRoot(int32_t number) override;
  Result<Page*> GetPage(int32_t number) override;
  Page* PeekPage(int32_t number) override { return cache_.Peek(number); }
  void Prefetch(const int32_t* numbers, size_t count) override { cache_.Prefetch(numbers, count); }
  void PrefetchFinds(const int32_t* numbers, const std::string_view* headers,
                     size_t count) override {
    cache_.PrefetchFinds(numbers, headers, count);
  }
  uint64_t Epoch() const override { return cache_.epoch(); }
  Page* NewPage(uint8_t level) override;
  void MarkDirty(Page* page) override;
  Status FreePage(Page* page) override;
  Status BeginUse() override;
  bool WriteMode() const override { return write_mode_ && !(shared_ && read_mode_); }
  void MarkChanged() override { changed_ = true; }

 private:
  VdbFile() : tree_(this) {}
  void TakeHeader(const FileHeader& header);
  Status ReadAt(uint64_t offset, size_t size, std::string* out, Check check);
  // Writes each piece at its position: sorted by position, pieces that follow one another
  // go out in one system call (a commit of a thousand changes writes thousands of pages).
  Status WriteAll(std::vector<std::pair<uint64_t, std::string_view>> writes);
  Status WriteAt(uint64_t offset, std::string_view bytes);
  Status Flush();
  Status Encode(Page* page);
  Status MovePage(uint32_t from_unit, uint32_t to_unit);
  // A changed page kept as its image (KeepChangesAsImages): the image as the write-back
  // writes it (its own position filled in then), its first header and its level, which
  // find its parent when it gets another number.
  struct ImagePage {
    uint64_t at = 0;  // in images_
    uint32_t size = 0;
    std::string first;
    uint8_t level = 0;
  };
  // With the map's node, bucket and the allocator's own bytes.
  static size_t MemoryOf(const ImagePage& page) {
    return page.first.capacity() + sizeof(ImagePage) + 64;
  }
  // Writes the pages kept as images, each (number) at its position, a few MiB at a time,
  // with its home position in its first bytes.
  Status WriteImages(std::vector<std::pair<uint64_t, int32_t>> targets);
  // The page of `number` from its image, back in the cache as a changed page.
  Result<Page*> TakeBackImage(std::unordered_map<int32_t, ImagePage>::iterator it);
  // Keeps `bytes` as the image of the changed page `number`.
  Status PutImage(int32_t number, std::string_view bytes, std::string first, uint8_t level);
  // Gives the page kept as an image under `from` the number `to`, with its parent's entry.
  Status RenumberImage(int32_t from, int32_t to);
  // The numbers of the pages kept as images, in increasing order.
  std::vector<int32_t> ImageNumbers() const;
  Status AssignUnits();
  // `header_sound`: the header at 0 decoded (else only its announced bounds are known,
  // and the write-back cannot be abandoned).
  Status Recover(const FileHeader& at_zero, bool header_sound);
  // Copies the shadow images home and marks the write-back done (a decided commit).
  Status CopyHome(const std::map<uint64_t, uint64_t>& images, const FileHeader& image_header);
  // Reads and verifies the shadow area announced by `at_zero`; false when it does not
  // verify. Fills the newest image of each home and the header image.
  Result<bool> ReadShadowArea(const FileHeader& at_zero, std::map<uint64_t, uint64_t>* images,
                              FileHeader* image_header);
  Result<bool> CommitIsUndecided();
  Status ReleaseAccess();
  Status TakeAccess();  // BeginAccess beyond its usual case
  // The writer lock for pages going home in a deny-write file, outside an access.
  bool LockForCopyHome();
  void UnlockAfterCopyHome(bool locked);
  static uint64_t IdLockOffset(uint32_t id);

  platform::File file_;
  FileHeader header_;
  // The header of the state on disk (as last read, or as the last write-back left it):
  // what a write-back must not overwrite and what its announcement keeps.
  FileHeader disk_header_;
  bool header_loaded_ = false;
  bool root_exists_ = false;
  int32_t root_ = 0;
  bool write_mode_ = false;
  bool changed_ = false;
  bool shared_ = false;
  bool read_mode_ = false;
  bool access_held_ = false;
  bool access_exclusive_ = false;
  bool deny_write_ = false;
  uint64_t page_reads_ = 0;
  uint32_t slot_ = 0;
  int32_t next_provisional_ = -1;
  PageCache cache_;
  BTree tree_;
  CommitUndecided undecided_;
  // While an interrupted write-back is pending on a file this station cannot write: the
  // shadow offset of the newest image of each home offset.
  std::map<uint64_t, uint64_t> shadow_;
  // The bytes of the last header Refresh found valid with no write-back pending: the same
  // bytes again need no decoding.
  std::string checked_header_;
  // The header as read by the last Refresh (kept to spare an allocation per access).
  std::string header_bytes_;
  // The cached header is the file's, and no other station can change the file before
  // this flag is cleared: set by a refresh under the access lock (or in a file nobody
  // else may write), cleared when the lock is released or the changes are discarded.
  bool header_current_ = false;
  // Opened denying others to write (deny-write or deny-all): only this station changes
  // the file.
  bool sole_writer_ = false;
  // The units of the page being read (kept to spare an allocation per read).
  std::string read_buffer_;
  // Between the phases: the header as it was, the new logical length and the pages
  // written, with their home offsets.
  FileHeader old_header_;
  uint64_t new_logical_ = 0;
  bool phase1_done_ = false;
  // Set by DistrustChanges until the changes are discarded.
  Status distrusted_;
  // The changed pages kept as images, by number, and the memory they take.
  std::unordered_map<int32_t, ImagePage> spilled_;
  size_t spilled_bytes_ = 0;
  // The temporary file of the images, its end, and the places given back in it by class.
  platform::File images_;
  uint64_t images_end_ = 0;
  std::vector<std::vector<uint64_t>> images_free_;
  // Pages taken back from their images in this transaction: changed again after they had
  // gone unused for a while, they are pages of random changes (a key's leaves), which
  // would come back again and again; they stay in the cache until the write-back.
  std::unordered_set<int32_t> taken_back_;
  size_t taken_back_count_ = 0;
  void DropImages();
};

}  // namespace cantaro::vdb
