// The helper of the whole-process comparison (compare.sh): makes the songs CSV both sides
// import, and runs the engine's operations that the command-line tool does not offer as
// commands of their own, each as a process of its own so that it is timed as a user would
// run it.
//
//   whole_songs csv N PATH            N songs as CSV, a header row of our column labels
//   whole_songs rebuild FILE          every key built afresh from the records
//   whole_songs pack FILE             the same, then the file cut to its length
//   whole_songs stale FILE            makes every key entry stale (each key value's bytes
//                                     inverted, so that it names its record by a value
//                                     the record does not have, in the reverse order):
//                                     a rebuild afterwards must make every entry anew, as
//                                     a file whose keys were built with another collating
//                                     sequence needs
//   whole_songs durable FILE N        N single adds, each written back on its own; prints
//                                     the seconds per add
//   whole_songs pagesync PATH N       N times four (write of a page + fdatasync); prints
//                                     the seconds per four
//
// The songs: about 3,000 artists, accented names among them, titles of one to six
// syllable words, notes mostly short: a third none, most a sentence or two, one in ten
// up to 2,000 characters (commas and quotes among them, so that the CSV quotes fields).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "app/song_file.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/page_cache.h"
#include "vdb/storage/vdb_file.h"

namespace {

namespace vdb = cantaro::vdb;
using cantaro::access::CallFile;

int Fail(const char* what) {
  std::fprintf(stderr, "whole_songs: %s failed (error %d)\n", what,
               cantaro::values::GetErrorCode());
  return 1;
}

std::string Word(std::mt19937& rng, int min, int max, bool accents) {
  static const char* kPlain[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "vi",
                                 "da", "ge", "an", "or", "el", "us", "ir", "po"};
  // Letters the song file's OEM set holds: vdbtool refuses a song it cannot store as given.
  static const char* kAccented[] = {"bjö", "rós", "är", "zé", "ñu", "çà", "åy", "lü"};
  std::uniform_int_distribution<int> n(min, max), s(0, 15), a(0, 7), chance(0, 5);
  std::string w;
  for (int i = n(rng); i > 0; --i)
    w += accents && chance(rng) == 0 ? kAccented[a(rng)] : kPlain[s(rng)];
  if (w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

std::string Csv(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Notes(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 9), words(3, 30), length(200, 2000);
  int k = kind(rng);
  if (k < 3) return "";
  std::string notes = "Recorded live, \"first take\";";
  size_t limit = k == 9 ? static_cast<size_t>(length(rng)) : 2000;
  for (int i = k == 9 ? 1000 : words(rng); i > 0 && notes.size() < limit; --i)
    notes += " " + Word(rng, 1, 4, true);
  if (notes.size() > limit) notes.resize(limit);
  while (!notes.empty() && (static_cast<unsigned char>(notes.back()) & 0xC0) == 0x80)
    notes.pop_back();
  if (!notes.empty() && static_cast<unsigned char>(notes.back()) >= 0xC0) notes.pop_back();
  return notes;
}

int MakeCsv(long count, const char* path) {
  std::FILE* out = std::fopen(path, "w");
  if (!out) return Fail("opening the CSV");
  std::mt19937 rng(26);
  std::vector<std::string> artists;
  for (int i = 0; i < 3000; ++i)
    artists.push_back(Word(rng, 1, 3, true) + " " + Word(rng, 1, 3, true));
  std::uniform_int_distribution<int> artist(0, 2999), media(0, 9), day(60000, 80000);
  std::fputs("SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE,SNG:NOTES\n",
             out);
  for (long i = 0; i < count; ++i) {
    std::string line = Csv(artists[artist(rng)]) + "," +
                       Csv(Word(rng, 1, 3, true) + " " + Word(rng, 1, 3, false)) + "," +
                       Csv(Word(rng, 2, 4, true)) + ",Media " + std::to_string(media(rng)) + "," +
                       std::to_string(i + 1) + "," + std::to_string(day(rng)) + "," +
                       Csv(Notes(rng)) + "\n";
    std::fputs(line.c_str(), out);
  }
  return std::fclose(out) == 0 ? 0 : Fail("writing the CSV");
}

std::unique_ptr<cantaro::access::OwnedDeclaration> Open(const char* path) {
  auto decl = cantaro::access::CopyDeclaration(*cantaro::app::SongFile(), path, vdb::kFileThread);
  CallFile(vdb::kOpOpenFile, &decl->file, {0x12});  // read and write, deny both
  if (cantaro::values::GetErrorCode() != 0) return nullptr;
  return decl;
}

int Build(const char* path, bool pack) {
  auto decl = Open(path);
  if (!decl) return Fail("open");
  cantaro::values::PushCopy("FULLBUILD=on");
  CallFile(vdb::kOpSendOption, &decl->file);
  cantaro::values::PopString();
  CallFile(pack ? vdb::kOpPackFile : vdb::kOpBuildKeys, &decl->file);
  if (cantaro::values::GetErrorCode() != 0) return Fail(pack ? "pack" : "rebuild");
  CallFile(vdb::kOpCloseFile, &decl->file);
  return cantaro::values::GetErrorCode() == 0 ? 0 : Fail("close");
}

int MakeStale(const char* path) {
  auto decl = Open(path);
  if (!decl) return Fail("open");
  CallFile(vdb::kOpCountRecords, &decl->file);  // the table's state is made
  auto* table = static_cast<vdb::VdbTable*>(decl->file.driver_object);
  if (!table) return Fail("the table");
  vdb::BTree& tree = vdb::TreeOf(*table);
  for (const vdb::VdbKey& key : table->keys) {
    std::vector<vdb::Record> entries;
    std::string at = vdb::KindPrefix(table->table_id, key.number);
    vdb::Record entry;
    while (*tree.NextAfter(at, &entry) &&
           vdb::HasPrefix(entry.Header(), table->table_id, key.number)) {
      at = std::string(entry.Header());
      entries.push_back(entry);
    }
    for (vdb::Record& e : entries) {
      cantaro::vdb::Result<bool> gone = tree.Delete(e.Header());
      if (!gone.ok() || !*gone) return Fail("delete");
      // The key value lies after the table id and key number (and before a record number).
      const size_t end = e.header_length - (key.Duplicates() ? 4 : 0);
      for (size_t i = 5; i < end; ++i) e.bytes[i] = static_cast<char>(~e.bytes[i]);
      if (!tree.Insert(e).ok()) return Fail("insert");
    }
  }
  if (!table->file->WriteBack().ok()) return Fail("write-back");
  CallFile(vdb::kOpCloseFile, &decl->file);
  return cantaro::values::GetErrorCode() == 0 ? 0 : Fail("close");
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Put(char* field, size_t size, const std::string& text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

int DurableAdds(const char* path, long count) {
  auto decl = Open(path);
  if (!decl) return Fail("open");
  auto* r = reinterpret_cast<cantaro::app::SongRecord*>(decl->file.record);
  std::mt19937 rng(7);
  double start = Now();
  for (long i = 0; i < count; ++i) {
    Put(r->artist, 30, Word(rng, 2, 4, false));
    Put(r->title, 30, Word(rng, 2, 4, false));
    Put(r->album, 30, Word(rng, 2, 4, false));
    Put(r->media, 20, "Media 1");
    Put(r->file_number, 10, std::to_string(i));
    r->release_date = 70000;
    Put(decl->file.memos[0]->buffer, cantaro::app::kSongNotesSize, "A short note.");
    CallFile(vdb::kOpAddRecord, &decl->file);
    if (cantaro::values::GetErrorCode() != 0) return Fail("add");
  }
  std::printf("%.9f\n", (Now() - start) / static_cast<double>(count));
  CallFile(vdb::kOpCloseFile, &decl->file);
  return 0;
}

int PageSyncs(const char* path, long count) {
  int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return Fail("opening the page file");
  char page[4096];
  std::memset(page, 'p', sizeof page);
  double start = Now();
  for (long i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (::pwrite(fd, page, sizeof page, static_cast<off_t>(k) * 4096) != sizeof page ||
          ::fdatasync(fd) != 0)
        return Fail("write");
    }
  }
  std::printf("%.9f\n", (Now() - start) / static_cast<double>(count));
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cantaro::vdb::PageCache::LeavePagesAtDestruction();  // as vdbtool, a process per command
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "csv" && argc == 4) return MakeCsv(std::atol(argv[2]), argv[3]);
  if (command == "rebuild" && argc == 3) return Build(argv[2], false);
  if (command == "pack" && argc == 3) return Build(argv[2], true);
  if (command == "stale" && argc == 3) return MakeStale(argv[2]);
  if (command == "durable" && argc == 4) return DurableAdds(argv[2], std::atol(argv[3]));
  if (command == "pagesync" && argc == 4) return PageSyncs(argv[2], std::atol(argv[3]));
  std::fprintf(
      stderr,
      "usage: whole_songs csv N PATH | rebuild FILE | pack FILE | stale FILE | durable FILE N |"
      " pagesync PATH N\n");
  return 2;
}
