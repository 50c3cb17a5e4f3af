/*
 * Turns a file name given to vdbtool into tables its data commands can work on. ParseTarget splits
 * the name, and OpenRaw walks the file's tree for table names and decodes their stored
 * definitions. From such a definition DeclarationFor chooses the song declaration or builds
 * another; BuildDetached and OpenThroughDriver both go through it, the first without opening
 * anything, the second by a driver call whose outcome is read from the posted error code. That
 * code is shared state, so it has to be described before something replaces or clears it.
 */
#include "tools/vdbtool/data_file.h"

#include <sys/stat.h>

#include <map>

#include "access/call.h"
#include "app/song_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tools/vdbtool/command.h"
#include "values/environment.h"
#include "values/error.h"
#include "values/locale.h"
#include "values/messages.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/file_ops.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"

namespace cantaro::tools {
namespace {

using vdb::Record;

// Asks for the key after the last one seen, starting from the bare prefix, until a header of
// another table, kind or length turns up. `status` is written only when a lookup fails, so the
// caller must pass in one that is OK.
std::string DefinitionStream(vdb::BTree& tree, uint32_t id, vdb::Status* status) {
  std::string stream;
  std::string at = vdb::KindPrefix(id, vdb::kKindDefinition);
  std::map<uint16_t, std::string> blocks;
  for (;;) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) {
      *status = found.status();
      return stream;
    }
    if (!*found || !vdb::HasPrefix(r.Header(), id, vdb::kKindDefinition) || r.Header().size() != 7)
      break;
    at = std::string(r.Header());
    // The block number is in header bytes 5 and 6, low byte first: 02 01 is block 258.
    uint16_t block =
        static_cast<uint16_t>(static_cast<uint8_t>(at[5]) | static_cast<uint8_t>(at[6]) << 8);
    blocks[block] = std::string(r.Data());
  }
  // Blocks are read by exact number; a missing one reads as zeros.
  if (!blocks.empty()) {
    // Counting up from 0 exposes the gaps: blocks 0 and 2 alone yield block 0, a block of zeros,
    // then block 2. The counter is wider than the block number because a 16-bit one could never
    // pass 65535 and end the loop.
    for (uint32_t b = 0; b <= blocks.rbegin()->first; ++b) {
      auto it = blocks.find(static_cast<uint16_t>(b));
      stream += it == blocks.end() ? std::string(vdb::kDefinitionBlockSize, '\0') : it->second;
    }
  }
  return stream;
}

std::string Clip(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// The song declaration's table, built once, to compare stored definitions with.
const vdb::VdbTable* SongTable() {
  static std::unique_ptr<access::OwnedDeclaration> decl;
  static std::unique_ptr<vdb::VdbTable> table;
  if (!table) {
    decl = access::CopyDeclaration(*app::SongFile(), "song", vdb::kFileThread);
    // After a nullptr IsSongTable answers false, and a song table is treated like any other.
    if (vdb::BuildTable(&decl->file, &table) != 0) return nullptr;
    vdb::DetachTable(*table);
  }
  return table.get();
}

}  // namespace

Target Target::WithTable(const std::string& name) const {
  Target t = *this;
  t.table = name;
  // Built from the completed path, since the name as given may already carry a table part.
  t.name = path + "\\!" + name;
  return t;
}

bool ParseTarget(const std::string& file, Target* out) {
  vdb::SplitName split;
  if (!vdb::SplitFileName(file, &split)) return false;
  out->path = split.path;
  out->table = EngineText(split.table);
  out->name = file;
  return true;
}

const StoredTable* RawFile::Find(const std::string& name) const {
  for (const StoredTable& t : tables)
    if (t.name == name) return &t;
  return nullptr;
}

vdb::Status OpenRaw(const std::string& path, unsigned mode, RawFile* out) {
  // The engine takes an empty file for a new one; here it is no VDB file (a create that
  // failed leaves one), and is not made into one by reading it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    return vdb::Status::Error(values::kMsgInvalidDataFile);
  auto opened = vdb::VdbFile::Open(path, mode);
  if (!opened.ok()) return opened.status();
  out->file = std::move(*opened);
  vdb::BTree& tree = out->file->tree();
  std::string at(1, static_cast<char>(vdb::kKindTableName));
  for (;;) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) return found.status();
    if (!*found || r.Header().empty() || static_cast<uint8_t>(r.Header()[0]) != vdb::kKindTableName)
      break;
    // The header found becomes the next starting key, which is what moves the walk forward.
    at = std::string(r.Header());
    StoredTable t;
    t.name = at.substr(1);
    t.id = vdb::ReadId(r.Data());
    vdb::Status status;
    std::string stream = DefinitionStream(tree, t.id, &status);
    if (!status.ok()) return status;
    // A definition that does not decode is recorded rather than returned as an error, so one bad
    // table leaves the others listed; BuildDetached and OpenThroughDriver refuse it later.
    t.definition_ok = vdb::DecodeStoredDefinition(stream, &t.definition);
    out->tables.push_back(std::move(t));
  }
  return vdb::Status::Ok();
}

std::string Describe(const vdb::Status& s) {
  if (s.IsInternal()) return "the file is damaged (" + s.ToString() + ")";
  // System codes are shown 300 higher: system code 5 becomes error 305.
  int code = s.kind() == vdb::Status::Kind::kSystem ? 300 + s.code() : s.code();
  std::string text =
      "error " + std::to_string(code) + ", " + ShownText(values::PostedErrorText(code));
  if (code == 36) text += " (not a VDB file, or a damaged one)";
  return text;
}

std::string PostedError() {
  int code = values::GetErrorCode();
  std::string text =
      "error " + std::to_string(code) + ", " + ShownText(Clip(values::GetErrorText()));
  if (code == 46) text += ": repair the keys with \"vdbtool rebuild FILE\"";
  if (code == 36) text += ": the file is damaged, see \"vdbtool check FILE\"";
  return text;
}

bool IsSongTable(const vdb::StoredDefinition& definition) {
  const vdb::VdbTable* song = SongTable();
  return song != nullptr && !vdb::DiffersInStructure(definition, *song);
}

bool DeclarationFor(const vdb::StoredDefinition& definition, const std::string& name, Declared* out,
                    std::string* error) {
  const CharsetChoice charset = Options().charset;
  out->song = IsSongTable(definition);
  if (out->song) {
    // The program's declaration, as an ordinary file (not one instance per thread).
    out->decl = access::CopyDeclaration(*app::SongFile(), name, vdb::kFileThread);
    // Refers to the copy's attributes. Without --ansi or --oem the copy keeps the OEM bit it came
    // with, and `oem` reports the final state.
    uint8_t& attributes = out->decl->file.attributes;
    if (charset == CharsetChoice::kAnsi) attributes &= static_cast<uint8_t>(~vdb::kFileOem);
    if (charset == CharsetChoice::kOem) attributes |= vdb::kFileOem;
    out->oem = (attributes & vdb::kFileOem) != 0;
    return true;
  }
  out->oem = charset == CharsetChoice::kOem;
  uint8_t attributes = vdb::kFileCreate | (out->oem ? vdb::kFileOem : 0);
  out->decl = access::DeclarationFromDefinition(definition, name, attributes, error);
  return out->decl != nullptr;
}

DetachedTable::~DetachedTable() = default;

bool BuildDetached(const StoredTable& stored, const std::string& name, DetachedTable* out,
                   std::string* error) {
  if (!stored.definition_ok) {
    *error = "the definition does not decode";
    return false;
  }
  if (!DeclarationFor(stored.definition, name, &out->declared, error)) return false;
  if (int e = vdb::BuildTable(&out->declared.decl->file, &out->table); e != 0) {
    *error = "the definition is not a valid declaration (error " + std::to_string(e) + ")";
    return false;
  }
  vdb::DetachTable(*out->table);
  // The table was built from the declaration; the id this file knows it by comes from the stored
  // form.
  out->table->table_id = stored.id;
  return true;
}

void DriverTable::Close() {
  // Without a driver object there is nothing to close. Resetting `declared` makes a second Close,
  // such as the destructor's, do nothing; file() and table() must not be used afterwards, as
  // `decl` is then null.
  if (declared.decl && declared.decl->file.driver_object)
    access::CallFile(vdb::kOpCloseFile, &declared.decl->file);
  declared = Declared{};
}

bool OpenThroughDriver(const Target& target, const StoredTable& stored, unsigned mode,
                       DriverTable* out, std::string* error) {
  if (!stored.definition_ok) {
    *error = "table " + stored.name + ": the definition does not decode";
    return false;
  }
  if (!DeclarationFor(stored.definition, target.name, &out->declared, error)) return false;
  access::CallFile(vdb::kOpOpenFile, out->file(), {static_cast<access::DriverArg>(mode)});
  // On failure `out` keeps its declaration, and closing it is left to its destructor.
  if (values::GetErrorCode() != 0) {
    *error = "open failed: " + PostedError();
    return false;
  }
  return true;
}

bool StartDataLocale(std::string* error) {
  values::StartLocale();
  std::string env = Options().env_file;
  bool named = !env.empty();
  if (!named) env = platform::DirectoryPart(platform::ExecutablePath()) + "/cantaro.ENV";
  // A named file skips the existence test, so that a missing one reaches LoadEnvironment and is
  // reported, while a missing default is passed over.
  if (named || platform::FileExists(env)) {
    if (!values::LoadEnvironment(env)) {
      if (named) {
        *error = "the environment file " + env + " cannot be read: " + PostedError();
        return false;
      }
    }
  }
  // A default file that fails to load is tolerated, but an error left posted by it would look like
  // a failure to a later check of GetErrorCode.
  values::ClearError();
  return true;
}

}  // namespace cantaro::tools
