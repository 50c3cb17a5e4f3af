// The VDB file format: one operating-system file holding one B-tree of variable-length
// records, ordered by their header bytes, in pages of 256-byte units. This header is the
// single place where the byte layout is written down; reader and writer share it.
//
// All numbers are little-endian unless marked "BE" (most significant byte first).
//
// File header (the first 512 bytes; written like a page whose home position is 0):
//
//   offset  size     field
//   0       4        own position: 0
//   4       2        header size: 512
//   6       4        file length: end of the last page in use
//   10      4        shadow end: end of the shadow area; equal to the file length when no
//                    write-back is in progress
//   14      4        signature "vAnT"
//   18      2        reserved, 0
//   20      4   BE   id counter: the last table id or record number issued
//   24      4        change counter: incremented by every write-back
//   28      4        root page number; 0xFFFFFFFF while the tree has no page
//   32      4 x 60   class start: first page unit of size class 0..59
//   272     4 x 60   class end: the unit just past class 0..59
//
// Units and classes: unit n lies at byte 512 + 256 n. A page of size class i (1..59)
// occupies i units; all pages of class i lie back to back in [class start i, class end
// i), and the ranges follow each other in class order (end i-1 <= start i). The logical
// length is 512 + 256 x (end of the highest non-empty class), or 512 + 256 x end 0.
//
// Page (padded with 0xB0 to a multiple of 256):
//
//   offset  size     field
//   0       4        own position: 512 + 256 x page number
//   4       2        stored size: header + child array + record stream as stored
//   6       2        expanded size: the same before compression
//   8       2        accounted size when written (never below the expanded size)
//   10      2        record count
//   12      1        level: 0 leaf, 1.. index page
//   13      4 x n    index pages only: child page number of each record
//   ...              record stream (run-length compressed when stored < expanded)
//
// Record stream, one entry per record in increasing header order:
//
//   size    field
//   1       flags: 0x80 record length follows, 0x40 header length follows,
//           bits 0..5 bytes shared with the previous record (0..63)
//   2       record length (header + data), when flagged; else the previous one's
//   2       header length, when flagged; else the previous one's
//   n       the record's bytes after the shared prefix
//
// Run-length compression of the record stream: groups of (literal count, literals, repeat
// count); counts are 7 bits a byte, least significant first, 0x80 = more follows; a repeat
// appends copies of the last byte written. Expansion stops as soon as the expanded size
// is reached.
//
// Record headers (ids are 4 bytes BE; the kind bytes are the kKind constants below, and
// table_headers.h builds the headers):
//
//   kind                 header                                    data
//   empty record         (nothing)                                 (nothing)
//   key entry, unique    table id, key number, key value           record number BE
//   key entry, dups      table id, key number, key value, rec no   (nothing)
//   data record          table id, 0xF3, record number             record image
//   counter record       table id, 0xF6, 0xF3 or key number        count, build point
//   definition block     table id, 0xFA, block number (2 LE)       <= 512 stream bytes
//   memo segment         table id, 0xFC, rec no, memo no, seg (2 BE) <= 256 (260) bytes
//   table name           0xFE, name in upper case                  table id
//   transaction marker   0xFF                                      txn id (4), path, 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cantaro::vdb {

// --- File header -----------------------------------------------------------------------
inline constexpr size_t kHeaderSize = 512;
inline constexpr size_t kHeaderOwnPosition = 0;
inline constexpr size_t kHeaderSizeField = 4;
inline constexpr size_t kHeaderFileLength = 6;
inline constexpr size_t kHeaderShadowEnd = 10;
inline constexpr size_t kHeaderSignature = 14;
inline constexpr size_t kHeaderIdCounter = 20;
inline constexpr size_t kHeaderChangeCounter = 24;
inline constexpr size_t kHeaderRoot = 28;
inline constexpr size_t kHeaderClassStart = 32;
inline constexpr size_t kHeaderClassEnd = 272;
inline constexpr std::string_view kSignature = "vAnT";
inline constexpr uint32_t kNoRoot = 0xFFFFFFFF;

// --- Units and classes -------------------------------------------------------------------
inline constexpr size_t kUnitSize = 256;
inline constexpr int kClassCount = 60;  // classes 0..59; 0 is never used
inline constexpr int kMaxClass = 59;
inline constexpr size_t kMaxPageSize = kMaxClass * kUnitSize;  // 15104
inline constexpr uint8_t kPagePadding = 0xB0;

// --- Page --------------------------------------------------------------------------------
inline constexpr size_t kPageOwnPosition = 0;
inline constexpr size_t kPageStoredSize = 4;
inline constexpr size_t kPageExpandedSize = 6;
inline constexpr size_t kPageAccountedSize = 8;
inline constexpr size_t kPageRecordCount = 10;
inline constexpr size_t kPageLevel = 12;
inline constexpr size_t kPageHeaderSize = 13;
inline constexpr size_t kChildSize = 4;

// Record stream flags.
inline constexpr uint8_t kFlagRecordLength = 0x80;
inline constexpr uint8_t kFlagHeaderLength = 0x40;
inline constexpr uint8_t kSharedMask = 0x3F;
inline constexpr size_t kMaxShared = 63;

// Accounted size: 13 + (record length + 5) per record, + 4 per record in an index page.
inline constexpr uint32_t kAccountedBase = 13;
inline constexpr uint32_t kAccountedPerRecord = 5;
inline constexpr uint32_t kAccountedPerChild = 4;

// Split rule: above 15094 accounted bytes, or above 4096 with more than 20 records.
inline constexpr uint32_t kSplitHard = 15094;
inline constexpr uint32_t kSplitSoft = 4096;
inline constexpr uint32_t kSplitSoftRecords = 20;
// The longest record a page can hold alone: 13 + 5 + 15076 = 15094.
inline constexpr uint32_t kMaxRecordInPage = 15076;
inline constexpr uint32_t kMaxRecordLength = 15093;  // header + data below 15094

// --- Record kinds ------------------------------------------------------------------------
inline constexpr uint8_t kKindData = 0xF3;
inline constexpr uint8_t kKindCounter = 0xF6;
inline constexpr uint8_t kKindDefinition = 0xFA;
inline constexpr uint8_t kKindMemo = 0xFC;
inline constexpr uint8_t kKindTableName = 0xFE;
inline constexpr uint8_t kKindMarker = 0xFF;
inline constexpr size_t kIdSize = 4;
inline constexpr size_t kDefinitionBlockSize = 512;
inline constexpr size_t kMemoSegmentSize = 256;
inline constexpr size_t kBlobLengthSize = 4;
inline constexpr uint8_t kIdCounterTopLimit = 0xFD;

// --- Lock area (byte-range locks far beyond any data) -----------------------------------
//
//   lock          offset                    length   held by
//   writer lock   0x80000000                1023     a station writing a shared file
//   reader slot   0x80000000 + slot (0..1022)  1     a station reading a shared file
//   id lock       0x80000401 + K (64-bit)   1        a held record or a locked table; K is
//                                                    the id's 4 header bytes read LE
inline constexpr uint64_t kLockBase = 0x80000000;
inline constexpr uint64_t kWriterLockLength = 1023;
inline constexpr uint32_t kReaderSlots = 1023;
inline constexpr uint64_t kIdLockBase = 0x80000401;

// --- Cache -------------------------------------------------------------------------------
inline constexpr int kCacheBuckets = 100;
inline constexpr size_t kCacheMinClean = 20;    // trimming never goes below this
inline constexpr size_t kCacheSoftClean = 100;  // below this the idle-time rule applies
inline constexpr uint64_t kCacheIdleFactor = 4;

// --- Internal checks -------------------------------------------------------------------
// The numbers shown after "Internal error : vdbbt line ". Each names one check.
enum Check : int {
  kCheckReadLength = 101,       // a read or write length that is not a multiple of 64
  kCheckShortRead = 102,        // a read that fails or returns fewer bytes than the page
  kCheckPageClass = 103,        // a page number outside its class ranges / wrong units
  kCheckPageFill = 104,         // records do not fill the expanded size exactly
  kCheckPageTooLarge = 105,     // a stored page over 15104 bytes
  kCheckAccounted = 106,        // expanded size above the accounted size
  kCheckCompression = 107,      // the compressed stream is damaged
  kCheckPageHeader = 108,       // own position, counts or level do not fit
  kCheckRecordOrder = 109,      // records of a page out of order or equal
  kCheckIdCounter = 110,        // the id counter's top byte passed 0xFD
  kCheckDuplicateInsert = 201,  // inserting a header that is already present
  kCheckSplitSmall = 202,       // splitting a page of fewer than two records
  kCheckReadOnlyChange = 203,   // insert or delete while the file is not in write mode
  kCheckParentMissing = 204,    // a moved page whose parent separator cannot be found
  kCheckHint = 205,             // a hint that cannot be refreshed
  kCheckTreeShape = 206,        // a child page at the wrong level / tree too deep
  kCheckRecordTooLong = 207,    // a record of 15094 bytes or more
  kCheckUnits = 208,            // unit assignment found no room (damaged class ranges)
  kCheckLockRelease = 301,      // a lock that cannot be released
  kCheckHeaderRead = 302,       // a header that cannot be read inside an access
};

// The fixed part of the internal error's text.
inline constexpr std::string_view kInternalErrorText = "Internal error : vdbbt line ";

}  // namespace cantaro::vdb
