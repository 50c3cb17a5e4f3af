// Views: ordered, optionally filtered sequences of a file's records, read one record at a
// time into the primary file's record buffer. A view declaration is sent the record
// operations by code like a file (vdb/driver/driver.h names the codes); its entry is the view
// engine, ViewEntry, which reads the file through its driver.
//
// View declaration (packed):
//
//   member        width     meaning
//   driver        pointer   the view engine (ViewEntry)
//   description   pointer   kind byte (0; 0xFF: a NUL-terminated name follows), 16-bit
//                           count n, n 16-bit field numbers of the primary file (1-based)
//                           that the view projects, closing byte 0; integers LE
//   files         pointer   array of file declarations; the first is the primary file
//   filter        pointer   a declared filter expression (NUL-terminated), or null
//   order         pointer   a declared order list (NUL-terminated), or null
//
// Operations (every one first clears the error state):
//
//   25 open      discards any reader built before; the reader is built by the first read
//   7  close     discards the view object (reader, filter, order)
//   71 property  string stack: the property number (decimal text) pushed first, then the
//                value: kViewFilter (an expression, empty removes it) or kViewOrder (bound
//                names separated by commas, each optionally after "+" or "-"); others
//                are ignored
//   24, 31       next, previous: the next record of the view in that direction; at the
//                end 33 is posted and the following read starts over from the start
//   49 n         n reads forward (n > 0) or backward, stopping at the first error
//   81 k         the next read starts at the values the first k order items have in the
//                record buffer now (k cut to the number of items; 0: at the start)
//   61           pushes a position string for the current record (33 when none)
//   63           pops a position string; the next read, in either direction, returns that
//                record
//   66           pops a position string and reads that record again
//   32           record count: the key's entries or the file's records without filter
//                and order, -1 with either
//   11 30 18 19 36 58   passed on to the primary file unchanged
//   others       80
//
// The reader: the base source reads the primary file through its current key (from where
// the key was positioned before the open; a key positioned later is followed) or, with no
// key, in record order from where the file's sequence stands; after the end it starts
// over at the first record. With an order set the sort stage reads every record in
// record order. A filter stage skips records
// at the first false AND-term of the filter. With an order set, a sort stage delivers the
// records that pass the filter in order of the order items (compared as their values,
// each ascending or descending); records equal in every item come in record order. The
// sort works in bounded memory (SetViewSortMemory), spilling sorted runs to temporary
// files and merging them; the sorted records are read again from the file by record
// number when delivered, and records deleted since are passed over.
//
// View objects are per declaration and thread; the list of them is process-wide and used
// by the thread that holds the run lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "access/declarations.h"

namespace cantaro::access {

struct ViewDecl;

using ViewDriverEntry = int32_t (*)(int32_t operation, ViewDecl* view, const DriverArg* args,
                                    int arg_count);

#pragma pack(push, 1)
struct ViewDecl {
  ViewDriverEntry driver = nullptr;
  const uint8_t* description = nullptr;
  FileDecl* const* files = nullptr;
  const char* filter = nullptr;
  const char* order = nullptr;
};
#pragma pack(pop)

// Property numbers.
inline constexpr int32_t kViewFilter = 31928;  // 0x7CB8
inline constexpr int32_t kViewOrder = 31974;   // 0x7CE6

// View-only operation codes.
inline constexpr int32_t kOpStartAtOrderValues = 81;

// The view engine's entry.
int32_t ViewEntry(int32_t operation, ViewDecl* view, const DriverArg* args, int arg_count);

// Sends `operation` to the view's entry (the view engine).
int32_t CallView(int32_t operation, ViewDecl* view, std::initializer_list<DriverArg> args = {});

// Sets a property: pushes the number and the value and sends operation 71.
void SetViewProperty(ViewDecl* view, int32_t property, std::string_view value);

// The bytes of entries the sort stage holds in memory before it spills a run to disk
// (default 4 MiB). Applies to readers built afterwards.
void SetViewSortMemory(size_t bytes);
size_t ViewSortMemory();

// The number of sorted runs the last sort stage built on this thread wrote to disk.
size_t LastViewSortRuns();

// The records a read passes over between two questions of a match's KeepReading, unless
// the match says otherwise.
inline constexpr int kViewMatchPoll = 4096;

// A test in code that a view applies after its filter: for tests that an expression
// cannot say, and for tests on text that comes from outside (the user's), which is thus
// never made part of an expression. It sees the record in the primary file's record
// buffer and, when NeedsMemos, its memos.
class ViewMatch {
 public:
  virtual ~ViewMatch() = default;
  // Whether the record in the record buffer passes.
  virtual bool Passes() = 0;
  // False when the test looks at the fields only: the records are then read without
  // their memos.
  virtual bool NeedsMemos() const { return true; }
  // Asked once every PollInterval() records a read passes over: false stops the read,
  // which then answers 33 as at the end of the records; the record it stopped at stays
  // the current one, so that its position (61) resumes the reading from there, and the
  // read after it goes on from there.
  virtual bool KeepReading() { return true; }
  // How many records a read passes over between two questions of KeepReading (it may
  // change from one question to the next).
  virtual int PollInterval() const { return kViewMatchPoll; }
};

// Sets the match of the calling thread's object of `view` (null removes it). As a
// property does, it discards the built reader; closing the view discards the match.
// Views with an order set sort the records that pass it.
void SetViewMatch(ViewDecl* view, std::shared_ptr<ViewMatch> match);

}  // namespace cantaro::access
