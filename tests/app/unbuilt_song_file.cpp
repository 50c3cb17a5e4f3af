// Makes krd.VDB in the current folder: a song file of three songs whose keys were left to
// a build that never ran (the last song appended without key entries), as an interrupted
// build or an append leaves it. Used by the end-to-end run of the key-repair question.
// With the argument "miscounted" its keys are complete but its data counter says five
// songs more than it holds, as a damaged file can (a walk of the records meets fewer than
// the table counts).
#include <cstdio>
#include <cstring>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "app/song_file.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/storage/format.h"

namespace {

void Put(char* field, size_t size, const char* text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text, std::min(size, std::strlen(text)));
}

}  // namespace

int main(int argc, char** argv) {
  const bool miscounted = argc > 1 && std::strcmp(argv[1], "miscounted") == 0;
  using namespace cantaro;
  auto decl = access::CopyDeclaration(*app::SongFile(), "krd", vdb::kFileThread);
  access::FileDecl* file = &decl->file;
  access::CallFile(vdb::kOpCreateTable, file);
  access::CallFile(vdb::kOpOpenFile, file, {0x42});
  // ANSI texts, as the program holds them: Abba, Ärzte (added), Björk (appended).
  const char* songs[][2] = {
      {"Abba", "Waterloo"}, {"\xC4rzte", "M\xE4nner"}, {"Bj\xF6rk", "J\xF3ga"}};
  for (int i = 0; i < 3 && values::GetErrorCode() == 0; ++i) {
    auto* song = reinterpret_cast<app::SongRecord*>(file->record);
    std::memset(song, ' ', sizeof *song);
    Put(song->artist, 30, songs[i][0]);
    Put(song->title, 30, songs[i][1]);
    song->release_date = 72020;
    access::CallFile(i < 2 || miscounted ? vdb::kOpAddRecord : vdb::kOpAppendRecord, file);
  }
  int error = values::GetErrorCode();
  if (error == 0 && miscounted) {
    vdb::VdbTable& table = *vdb::ServedTable(file);
    bool ok = vdb::BeginAccess(table).ok() && vdb::EnterWriteMode(table).ok() &&
              vdb::AdjustCounter(table, vdb::kKindData, 5).ok();
    ok = vdb::EndAccess(table).ok() && ok;
    if (!ok) error = 7;
  }
  access::CallFile(vdb::kOpCloseFile, file);
  if (error != 0) std::fprintf(stderr, "unbuilt_song_file: error %d\n", error);
  return error == 0 ? 0 : 1;
}
