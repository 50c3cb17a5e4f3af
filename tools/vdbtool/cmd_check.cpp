// vdbtool check: the header field by field, every page and the tree, then each table's
// records against its keys and counters. Every key value is built again from its record
// under the table's character set and collation (the song file's are the program's), so
// that keys built under another set or collation are found as well as missing, stale and
// extra entries.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tools/vdbtool/check.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/output.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/file_header.h"
#include "vdb/storage/format.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::tools {

CommandResult RunCheck(const CommandArgs& args);

namespace {

using vdb::Record;

// Reads four bytes, lowest first, whatever the byte order of the machine: 01 02 00 00 gives 513.
// The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher bits.
uint32_t Le32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}

// The header's fields, each against what it must hold.
void CheckHeader(const std::string& path, Problems* p) {
  // The bytes are read straight from the file and not through VdbFile, so the fields can be
  // examined even when the file could not be opened as a database.
  std::ifstream in(path, std::ios::binary);
  std::string bytes(vdb::kHeaderSize, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cut to what was really read; a file that is missing or too short then fails the length test
  // below before any field is touched.
  bytes.resize(static_cast<size_t>(in.gcount()));
  struct stat st;
  const uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (bytes.size() < vdb::kHeaderSize) {
    p->Add("header: the file holds " + std::to_string(size) + " bytes, less than a header of 512");
    return;
  }
  const char* b = bytes.data();
  // `want` completes the sentence, as in "header: the root is 7, not the first unit of a page".
  auto field = [&](const char* name, uint64_t value, const std::string& want) {
    p->Add(std::string("header: ") + name + " is " + std::to_string(value) + ", " + want);
  };
  if (Le32(b + vdb::kHeaderOwnPosition) != 0)
    field("the own position", Le32(b + vdb::kHeaderOwnPosition), "not 0");
  // A 16-bit field, low byte first: 512 is stored as 00 02, which gives 0 | 2 << 8.
  const uint32_t header_size = static_cast<uint8_t>(b[4]) | static_cast<uint8_t>(b[5]) << 8;
  if (header_size != vdb::kHeaderSize) field("the header size", header_size, "not 512");
  if (bytes.substr(vdb::kHeaderSignature, 4) != vdb::kSignature)
    p->Add("header: the signature is not \"vAnT\"");
  if (b[18] != 0 || b[19] != 0) p->Add("header: the reserved bytes 18-19 are not 0");
  if (static_cast<uint8_t>(b[vdb::kHeaderIdCounter]) > 0xFD)
    p->Add("header: the id counter has passed its limit");
  // Decoded now but consulted only at the end, where its error is added if no check above it has
  // found anything more exact.
  auto decoded = vdb::DecodeHeader(bytes);
  vdb::FileHeader h;
  h.classes = {};
  for (int i = 0; i < vdb::kClassCount; ++i) {
    // Filled from the raw bytes, so the ranges are available even when DecodeHeader refuses the
    // header.
    h.classes.start[i] = Le32(b + vdb::kHeaderClassStart + 4 * i);
    h.classes.end[i] = Le32(b + vdb::kHeaderClassEnd + 4 * i);
  }
  if (!h.classes.Valid()) {
    p->Add("header: the size classes' unit ranges overlap, run backwards or hold part of a page");
    // The logical length and the test of the root are worked out from these ranges, so with bad
    // ranges the remaining checks would report nonsense.
    return;
  }
  const uint64_t logical = h.classes.LogicalLength();
  const uint32_t file_length = Le32(b + vdb::kHeaderFileLength);
  const uint32_t shadow_end = Le32(b + vdb::kHeaderShadowEnd);
  const uint32_t root = Le32(b + vdb::kHeaderRoot);
  const uint32_t change = Le32(b + vdb::kHeaderChangeCounter);
  bool pages = false;
  // The file has pages as soon as one class from 1 up has a range that is not empty; this decides
  // below whether a root and a change counter are required.
  for (int i = 1; i <= vdb::kMaxClass; ++i) pages = pages || h.classes.end[i] > h.classes.start[i];
  if (file_length != logical)
    field("the file length", file_length,
          "not the end of the last page (" + std::to_string(logical) + ")");
  if (shadow_end != file_length)
    field("the shadow end", shadow_end, "not the file length: a write was interrupted");
  // Only a file that is too short is reported; bytes after the last page are accepted.
  if (size < logical)
    p->Add("header: the pages end at byte " + std::to_string(logical) + ", beyond the file's " +
           std::to_string(size) + " bytes");
  if (pages && root == vdb::kNoRoot) p->Add("header: the file has pages but no root");
  if (pages && root != vdb::kNoRoot && h.classes.ClassOf(root) == 0)
    field("the root", root, "not the first unit of a page");
  if (!pages && root != vdb::kNoRoot) field("the root", root, "but the file has no pages");
  if (pages && change == 0)
    p->Add("header: the change counter is 0 in a file that has been written");
  if (!decoded.ok() && p->lines.empty()) p->Add("header: " + Describe(decoded.status()));
}

// Looks up the counter record of a table, with `index` being a key's number, or kKindData for the
// count of data records. Its data holds the count in bytes 0-3 and the build point in bytes 4-7. A
// failed lookup, a missing record and one under 8 bytes all give 0 with `present` false, and
// `build_point` is then left as it was.
uint32_t CounterValue(vdb::BTree& tree, uint32_t id, uint8_t index, bool* present,
                      uint32_t* build_point) {
  std::string h = vdb::KindPrefix(id, vdb::kKindCounter);
  h.push_back(static_cast<char>(index));
  Record r;
  auto found = tree.Find(h, &r);
  *present = found.ok() && *found && r.Data().size() >= 8;
  if (!*present) return 0;
  *build_point = Le32(r.Data().data() + 4);
  return Le32(r.Data().data());
}

// A key without a label is named by its position counted from 1, so number 0 becomes "#1".
std::string KeyName(const vdb::VdbKey& key) {
  return key.label.value_or("#" + std::to_string(key.number + 1));
}

}  // namespace

// Works in both directions. The first walk goes over the data records and looks up the entry each
// should have, which finds missing ones; the second goes over the entries and looks up their
// records, which finds stale and extra ones. The counts from the first walk are compared again in
// the second.
void CheckTable(vdb::VdbFile& file, const StoredTable& stored, const std::string& path, Problems* p,
                Progress* progress, uint64_t* examined) {
  const std::string where = "table " + stored.name;
  DetachedTable detached;
  std::string error;
  if (!BuildDetached(stored, path, &detached, &error)) {
    p->Add(where + ": " + error);
    return;
  }
  vdb::VdbTable& table = *detached.table;
  vdb::BTree& tree = file.tree();
  // Works on a copy because the texts of an OEM table are converted in place before key values are
  // built from them.
  auto image_of = [&](const Record& r, std::string* image) {
    image->assign(r.Data());
    if (table.Oem()) vdb::ImageTextsFromOem(table, reinterpret_cast<uint8_t*>(image->data()));
  };
  // Data records against the data counter, and each record's key entries.
  uint64_t records = 0;
  std::map<uint8_t, uint64_t> entries_expected;
  std::map<uint8_t, uint32_t> build_points;
  for (const vdb::VdbKey& key : table.keys) {
    if (key.runtime_index) continue;
    bool present = false;
    uint32_t point = 0;
    CounterValue(tree, stored.id, key.number, &present, &point);
    // Holds the record number from which a key is not yet built, with 0 for a finished key. A
    // missing counter also gives 0 here and is reported in the second walk.
    build_points[key.number] = present ? point : 0;
    if (present && point != 0 && !key.Index())
      p->AddKey(where + ": the build of key " + KeyName(key) + " is unfinished (from record " +
                std::to_string(point) + " on)");
  }
  // The bare prefix sorts before the headers that begin with it, so the first step lands on the
  // first data record. The walk ends at the first header with another prefix.
  std::string at = vdb::KindPrefix(stored.id, vdb::kKindData);
  std::string image;
  for (;;) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) {
      p->Add(where + ": " + Describe(found.status()));
      // Gives up the whole table, because half-finished counts would make the counter and key
      // checks below report false differences.
      return;
    }
    if (!*found || !vdb::HasPrefix(r.Header(), stored.id, vdb::kKindData)) break;
    at = std::string(r.Header());
    // Counted before the length is checked, so a record of the wrong size still counts towards the
    // data counter.
    ++records;
    progress->Update(++*examined);
    const uint32_t number = vdb::DataRecordNumber(r.Header());
    if (r.Header().size() != 9 || r.Data().size() != table.record_length) {
      p->Add(where + ": data record " + std::to_string(number) + " has " +
             std::to_string(r.Data().size()) + " bytes, not " +
             std::to_string(table.record_length));
      // The key fields are read at fixed places in the image, so a record of another length must
      // not get that far.
      continue;
    }
    image_of(r, &image);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
    for (const vdb::VdbKey& key : table.keys) {
      if (key.runtime_index || vdb::KeyBlankInImage(table, key, bytes)) continue;
      const uint32_t point = build_points[key.number];
      // With a build point of 100, record 99 must have its entry but record 100 is not expected
      // to.
      if (point != 0 && number >= point) continue;  // not built that far (reported above)
      // Counts what the key should hold, whether or not the entry is found. Blank key values were
      // skipped above and so are not expected.
      ++entries_expected[key.number];
      std::string value = vdb::KeyValueOfImage(table, key, bytes);
      Record entry;
      auto has = tree.Find(vdb::KeyEntryHeader(table, key, value, number), &entry);
      // The record number in the entry is compared as well, so an entry found under this header
      // that belongs to another record does not count.
      if (!has.ok() || !*has || vdb::EntryRecordNumber(key, entry) != number)
        p->AddKey(where + ": record " + std::to_string(number) + " has no entry in key " +
                  KeyName(key) + " (or one built under another character set or collation)");
    }
  }
  bool present = false;
  uint32_t build_point = 0;
  uint32_t count = CounterValue(tree, stored.id, vdb::kKindData, &present, &build_point);
  if (!present) {
    p->AddKey(where + ": the data counter record is missing");
  } else if (count != records) {
    p->AddKey(where + ": the data counter says " + std::to_string(count) + ", the table holds " +
              std::to_string(records) + " records");
  }
  // Key entries: each names an existing record whose key value it holds, and the counters
  // match.
  for (const vdb::VdbKey& key : table.keys) {
    if (key.runtime_index) continue;
    uint64_t entries = 0;
    std::string key_at = vdb::KindPrefix(stored.id, key.number);
    for (;;) {
      Record e;
      auto found = tree.NextAfter(key_at, &e);
      if (!found.ok()) {
        p->Add(where + ": key " + KeyName(key) + ": " + Describe(found.status()));
        break;
      }
      if (!*found || !vdb::HasPrefix(e.Header(), stored.id, key.number)) break;
      key_at = std::string(e.Header());
      ++entries;
      const uint32_t number = vdb::EntryRecordNumber(key, e);
      Record data;
      auto has = tree.Find(vdb::DataHeader(stored.id, number), &data);
      if (!has.ok() || !*has) {
        p->AddKey(where + ": key " + KeyName(key) + " has an entry for record " +
                  std::to_string(number) + ", which does not exist");
        // Without the record there is no key value to compare, but the entry has already been
        // counted for the key's counter.
        continue;
      }
      if (data.Data().size() != table.record_length) continue;  // reported with the records
      image_of(data, &image);
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
      // For a record whose key is blank this stays the bare prefix. The walk started after that
      // prefix, so no entry can equal it, and the entry is reported as one that should not be
      // there.
      std::string expected = vdb::KindPrefix(stored.id, key.number);
      if (!vdb::KeyBlankInImage(table, key, bytes))
        expected = vdb::KeyEntryHeader(table, key, vdb::KeyValueOfImage(table, key, bytes), number);
      if (expected != e.Header())
        p->AddKey(where + ": key " + KeyName(key) + " has an entry for record " +
                  std::to_string(number) + " that does not hold the record's key value");
    }
    uint32_t key_count = CounterValue(tree, stored.id, key.number, &present, &build_point);
    if (!present) {
      p->AddKey(where + ": the counter of key " + KeyName(key) + " is missing");
    } else if (key_count != entries) {
      p->AddKey(where + ": the counter of key " + KeyName(key) + " says " +
                std::to_string(key_count) + ", the key holds " + std::to_string(entries) +
                " entries");
    } else if (build_point == 0 && entries != entries_expected[key.number]) {
      // Here the counter agrees with the entries but not with the records. With 10 records, 2 of
      // them blank in this key, 8 entries are expected, so 7 entries and a counter of 7 end up
      // here.
      p->AddKey(where + ": key " + KeyName(key) + " holds " + std::to_string(entries) +
                " entries for " + std::to_string(entries_expected[key.number]) + " records");
    }
  }
}

// Gathers problems from the header, the pages and the tables into one list, so that one run shows
// as much as possible. Any problem makes the result a Failure.
CommandResult RunCheck(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  struct stat st;
  if (::stat(target.path.c_str(), &st) != 0)
    return Failure(target.path + ": " + Describe(vdb::Status::System(errno == ENOENT ? 2 : 5)));
  // Answered before the open, so an empty file is not opened for writing. The text has the same
  // form as the report at the end.
  if (st.st_size == 0)
    return Failure("1 problem\n" + target.path + ": the file is empty (0 bytes): not a VDB file");
  RawFile raw;
  // Opened for writing so that an interrupted write is completed or abandoned; a file
  // this user may only read is checked as it stands (pages read from the shadow images).
  auto opened = OpenRaw(target.path, kWriteShared, &raw);
  if (!opened.ok() && opened.kind() == vdb::Status::Kind::kSystem &&
      opened.code() == platform::kErrAccessDenied) {
    // Starts the second attempt with a fresh RawFile, so that nothing from the failed one is
    // carried over.
    raw = RawFile{};
    opened = OpenRaw(target.path, kReadShared, &raw);
  }
  Problems problems;
  // Runs after the open, so that an interrupted write has been settled where writing is allowed,
  // and runs even when the open failed, to name the field at fault.
  CheckHeader(target.path, &problems);
  if (!opened.ok()) {
    // The reason from the open is given only when the header checks found nothing.
    if (problems.lines.empty()) problems.Add(Describe(opened));
  } else {
    uint64_t records = 0;
    // A failure here does not stop the run; the tables are still checked one by one.
    if (auto s = raw.file->CheckAll(&records); !s.ok())
      problems.Add("pages and tree: " + Describe(s));
    // The data counters give the progress line its whole (a guess on a damaged file).
    uint64_t expected = 0;
    for (const StoredTable& t : raw.tables) {
      bool present = false;
      uint32_t point = 0;
      // A missing counter adds 0, which only makes the expected total smaller.
      expected += CounterValue(raw.file->tree(), t.id, vdb::kKindData, &present, &point);
    }
    Progress progress("check", "records", expected);
    // Shared by the tables, since the progress line measures against the sum over them.
    uint64_t examined = 0;
    for (const StoredTable& t : raw.tables)
      CheckTable(*raw.file, t, target.path, &problems, &progress, &examined);
    progress.Finish();
    if (problems.total == 0)
      return Line(target.path + ": sound, " + std::to_string(raw.tables.size()) + " tables, " +
                  std::to_string(records) + " records in the tree");
  }
  std::string text =
      std::to_string(problems.total) + (problems.total == 1 ? " problem" : " problems");
  for (const std::string& l : problems.lines) text += "\n" + l;
  // The total goes on counting after the list is full: 1250 problems print 1000 lines and "(250
  // more not listed)".
  if (problems.total > problems.lines.size())
    text += "\n(" + std::to_string(problems.total - problems.lines.size()) + " more not listed)";
  // Set only through AddKey, so the hint does not appear when just the header, the pages or the
  // data records are damaged. It repeats the file name as it was typed.
  if (problems.keys)
    text += "\nThe keys and counters can be repaired with: vdbtool rebuild " + args[0];
  return Failure(text);
}

}  // namespace cantaro::tools
