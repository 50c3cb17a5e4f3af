// vdbtool info and dump: the file's header and tables, and every record of its tree.
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "access/call.h"
#include "platform/charset.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/fields.h"
#include "tools/vdbtool/output.h"
#include "vdb/driver/driver.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"

namespace cantaro::tools {

CommandResult RunInfo(const CommandArgs& args);
CommandResult RunDump(const CommandArgs& args);

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so a result longer than 511 characters is cut there; longer texts
// are built by appending one call per line.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string Hex(std::string_view bytes, size_t limit = 48) {
  std::string out;
  // Each byte gives two digits, so 50 bytes at the default limit become 96 digits and "...". The
  // cast to uint8_t keeps a negative char such as 0xFF from being widened to FFFFFFFF.
  for (size_t i = 0; i < bytes.size() && i < limit; ++i)
    out += Format("%02X", static_cast<uint8_t>(bytes[i]));
  if (bytes.size() > limit) out += "...";
  return out;
}

std::string HeaderSummary(const vdb::FileHeader& h) {
  // The temporary from std::to_string lives until the call to Format is over, so its c_str() still
  // holds there.
  std::string out = Format(
      "file length %u, shadow end %u%s, id counter %u, change counter %u, root %s\n", h.file_length,
      h.shadow_end, h.file_length == h.shadow_end ? "" : " (interrupted write)", h.id_counter,
      h.change_counter, h.root == vdb::kNoRoot ? "none" : std::to_string(h.root).c_str());
  // Class 0 is not listed, and a class whose end is not past its start is left out as empty.
  for (int c = 1; c < vdb::kClassCount; ++c)
    if (h.classes.end[c] > h.classes.start[c])
      out += Format("  class %d: units %u-%u, %u pages\n", c, h.classes.start[c], h.classes.end[c],
                    h.classes.Pages(c));
  return out;
}

std::string DescribeTable(const vdb::VdbTable& t) {
  std::string out;
  for (const vdb::VdbField& f : t.fields)
    out += Format("  field %u %s: type %u, offset %u, size %u%s\n", f.position + 1,
                  f.name.value_or("").c_str(), f.type, f.offset, f.total_size,
                  f.element_count > 1 ? Format(", %u elements", f.element_count).c_str() : "");
  // Components are joined in their stored order, a descending one with "-" in front: a descending
  // DATE followed by an ascending ID reads "-DATE, ID".
  for (const vdb::VdbKey& k : t.keys) {
    std::string parts;
    for (const vdb::KeyComponent& c : k.components)
      parts += (parts.empty() ? "" : ", ") + std::string(c.descending ? "-" : "") +
               t.fields[c.field].name.value_or("?");
    out += Format("  key %u %s: attributes 0x%X, %s\n", k.number + 1, k.label.value_or("").c_str(),
                  k.attributes, parts.c_str());
  }
  for (const vdb::VdbMemo& m : t.memos)
    out +=
        Format("  memo %s: size %u, flags 0x%02X\n", m.label.value_or("").c_str(), m.size, m.flags);
  return out;
}

}  // namespace

// Reads the header and the list of tables straight from the file, then opens each table through
// the driver for its record count and layout. A table that does not open gets its error on its own
// line and the rest still follow, with the exit code still 0.
CommandResult RunInfo(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  RawFile raw;
  if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
    return Failure(target.path + ": " + Describe(s));
  std::string out = target.path + "\n" + ShownText(HeaderSummary(raw.file->header()));
  // Must come after the header is read above; the loop below needs only raw.tables.
  raw.file.reset();
  if (raw.tables.empty()) return Line(out + "no tables");
  for (const StoredTable& stored : raw.tables) {
    out += ShownText(Format("table %s (id %u)", stored.name.c_str(), stored.id));
    DriverTable table;
    if (!OpenThroughDriver(target.WithTable(stored.name), stored, kReadShared, &table, &error)) {
      out += ": " + error + "\n";
      continue;
    }
    int32_t count = access::CallFile(vdb::kOpCountRecords, table.file());
    out += Format(", %d records, %s%s\n", count, table.declared.oem ? "OEM" : "ANSI",
                  table.declared.song ? " (the song file's declaration)" : "");
    out += ShownText(DescribeTable(*table.table()));
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return Line(out);
}

// Walks the tree from header to header and writes a line per record, decoding data records where
// the table's definition can be built and showing hex otherwise. Damage ends the walk, but the
// lines before it are still committed and the damage is reported afterwards with exit code 1.
CommandResult RunDump(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  RawFile raw;
  if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
    return Failure(target.path + ": " + Describe(s));
  Output out;
  if (!out.Open("", &error)) return Failure(error);
  out.Write(platform::AnsiToUtf8(HeaderSummary(raw.file->header())));
  std::map<uint32_t, std::unique_ptr<DetachedTable>> tables;
  for (const StoredTable& t : raw.tables) {
    auto detached = std::make_unique<DetachedTable>();
    // A table that cannot be built is left out of the map, which does not fail the command: its
    // data records are then shown in hex.
    if (BuildDetached(t, target.path, detached.get(), &error)) tables[t.id] = std::move(detached);
  }
  vdb::BTree& tree = raw.file->tree();
  std::string at;
  vdb::Status damage = vdb::Status::Ok();
  for (;;) {
    vdb::Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) {
      damage = found.status();
      break;
    }
    if (!*found) break;
    // The next search starts from this header, so without this the loop would not move on. It is a
    // copy because r, and the view h into it, last for one turn only.
    at = std::string(r.Header());
    std::string_view h = r.Header();
    std::string line;
    uint8_t first = static_cast<uint8_t>(h[0]);
    if (first == vdb::kKindMarker) {
      line = Format("marker: transaction %s\n", Hex(r.Data()).c_str());
    } else if (first == vdb::kKindTableName) {
      line =
          Format("table name %s: id %u\n", std::string(h.substr(1)).c_str(), vdb::ReadId(r.Data()));
    } else {
      uint32_t id = vdb::ReadId(h);
      uint8_t kind = h.size() > 4 ? static_cast<uint8_t>(h[4]) : 0;
      auto table = tables.find(id);
      if (kind == vdb::kKindData) {
        line = Format("table %u data %u:", id, vdb::DataRecordNumber(h));
        // Only an image of exactly the declared record length is decoded, since the columns are
        // read from their places in it; any other length is shown in hex.
        if (table != tables.end() && r.Data().size() == table->second->table->record_length) {
          const vdb::VdbTable& t = *table->second->table;
          std::string image(r.Data());
          if (t.Oem()) vdb::ImageTextsFromOem(t, reinterpret_cast<uint8_t*>(image.data()));
          for (const Column& c : Columns(t, table->second->declared.song)) {
            if (c.memo >= 0) continue;
            line +=
                " " + c.label + "=" +
                ColumnText(t, c, reinterpret_cast<const uint8_t*>(image.data()), DateForm::kDay);
          }
          line += "\n";
        } else {
          line += " " + Hex(r.Data()) + "\n";
        }
      } else if (kind == vdb::kKindCounter && h.size() == 6) {
        line = Format("table %u counter %s: %s\n", id,
                      static_cast<uint8_t>(h[5]) == vdb::kKindData
                          ? "data"
                          : Format("key %u", static_cast<uint8_t>(h[5])).c_str(),
                      Hex(r.Data()).c_str());
      } else if (kind == vdb::kKindDefinition) {
        line = Format("table %u definition block %s: %zu bytes\n", id, Hex(h.substr(5)).c_str(),
                      r.Data().size());
      } else if (kind == vdb::kKindMemo && h.size() == 12) {
        // In the 12-byte header the table id comes first, the kind is byte 4, the record number
        // starts at byte 5, the memo number is byte 9, and the segment is bytes 10 and 11, high
        // byte first: 01 02 gives 258.
        line =
            Format("table %u memo record %u memo %u segment %u: %zu bytes\n", id,
                   vdb::ReadId(h.substr(5)), static_cast<uint8_t>(h[9]),
                   static_cast<uint8_t>(h[10]) << 8 | static_cast<uint8_t>(h[11]), r.Data().size());
      } else {
        // Counter and memo headers of another length than tested above also end here. kind is
        // printed as it stands, without the 1 that info adds to key numbers.
        line = Format("table %u key %u entry: %s | %s\n", id, kind, Hex(h.substr(5)).c_str(),
                      Hex(r.Data()).c_str());
      }
    }
    out.Write(platform::AnsiToUtf8(line));
  }
  if (!out.Commit(&error)) return Failure(error);
  if (!damage.ok()) return Failure(target.path + ": " + Describe(damage));
  return Done();
}

}  // namespace cantaro::tools
