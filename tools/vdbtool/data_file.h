// What vdbtool's data commands share: the file named on the command line, its tables as
// the tree stores them, and a table opened through the driver with the declaration that
// suits it.
//
// Character set. A table whose stored definition is the song table's is worked on through
// the program's own song declaration: its texts and memo are stored in the OEM set and
// its keys collated in OEM order, exactly as the program reads and writes them. Any other
// table gets a declaration built from its stored definition, ANSI unless --oem is given;
// --ansi and --oem override the choice for a song table too (to read a file that was
// written under the wrong set and import it again).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/declarations.h"
#include "access/owned_declaration.h"
#include "vdb/records/table.h"
#include "vdb/records/table_definition.h"
#include "vdb/storage/status.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::tools {

inline constexpr unsigned kReadShared = 0x40;      // read, deny none
inline constexpr unsigned kWriteShared = 0x42;     // read and write, deny none
inline constexpr unsigned kWriteExclusive = 0x22;  // read and write, deny write
inline constexpr unsigned kReadDenyWrite = 0x20;   // read, deny write

// FILE as given: a path, optionally followed by "\!TABLE".
struct Target {
  std::string path;   // completed (".VDB" added, absolute)
  std::string table;  // upper case, "UNNAMED" without a table part
  std::string name;   // as given
  // The same file's table `table`.
  Target WithTable(const std::string& table) const;
};
[[nodiscard]] bool ParseTarget(const std::string& file, Target* out);

struct StoredTable {
  std::string name;
  uint32_t id = 0;
  vdb::StoredDefinition definition;
  bool definition_ok = false;
};

struct RawFile {
  std::unique_ptr<vdb::VdbFile> file;
  std::vector<StoredTable> tables;
  const StoredTable* Find(const std::string& name) const;
};

// Opens the physical file (completing or abandoning an interrupted write when `mode`
// allows writing) and reads its table names and definitions from the tree. An empty
// (0-byte) file is refused with kMsgInvalidDataFile.
vdb::Status OpenRaw(const std::string& path, unsigned mode, RawFile* out);

// "error 36, Invalid Data File" and the like; an internal error as the engine words it.
std::string Describe(const vdb::Status& status);
// The posted error as "error 46, Key File Must Be Rebuilt", with what to do about it when
// vdbtool can help.
std::string PostedError();

// True when `definition` is the song table's (the program's declaration would open it).
bool IsSongTable(const vdb::StoredDefinition& definition);

// The declaration vdbtool works on a table with (see above), named `name`.
struct Declared {
  std::unique_ptr<access::OwnedDeclaration> decl;
  bool song = false;  // the program's song declaration
  bool oem = false;
};
[[nodiscard]] bool DeclarationFor(const vdb::StoredDefinition& definition, const std::string& name,
                                  Declared* out, std::string* error);

// The driver's table object for a declaration, built as the driver builds it but not
// open (for reading records and building key values from the tree directly).
struct DetachedTable {
  Declared declared;
  std::unique_ptr<vdb::VdbTable> table;
  ~DetachedTable();
};
[[nodiscard]] bool BuildDetached(const StoredTable& stored, const std::string& name,
                                 DetachedTable* out, std::string* error);

// A table open through the driver; closed when it goes.
struct DriverTable {
  Declared declared;
  access::FileDecl* file() { return &declared.decl->file; }
  vdb::VdbTable* table() { return static_cast<vdb::VdbTable*>(declared.decl->file.driver_object); }
  DriverTable() = default;
  DriverTable(const DriverTable&) = delete;
  DriverTable& operator=(const DriverTable&) = delete;
  ~DriverTable() { Close(); }
  // Closes the table and lets the driver discard its state (also after a failed open).
  void Close();
};

// Opens table `target.table` (whose stored form is `stored`) with `mode`. False with
// `error` set ("open failed: error N, TEXT") and the driver's error posted.
[[nodiscard]] bool OpenThroughDriver(const Target& target, const StoredTable& stored, unsigned mode,
                                     DriverTable* out, std::string* error);

// Starts the locale as the program starts it, so that key values are built as the
// program builds them: the desktop settings, then the program's environment file (the
// file named with --env, else "cantaro.ENV" beside vdbtool when there is one). False
// with `error` set when a file named with --env cannot be read.
[[nodiscard]] bool StartDataLocale(std::string* error);

}  // namespace cantaro::tools
