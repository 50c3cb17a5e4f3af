// Song files under test for the power-loss and I/O-error runs: one or two song files and
// their transaction control file in a fresh folder, the operations the scenarios use, and
// a reader that takes every song out of a file in physical order and through each key.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "values/error.h"
#include "values/fatal.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"
#include "vdb/records/table.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::testing {

// Every song of the files: "<file>:<title>" -> "<artist>|<album>".
using Songs = std::map<std::string, std::string>;

class Catalogue {
 public:
  explicit Catalogue(int files) : files_(files) {
    char pattern[] = "/tmp/cantaro_powerloss_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    for (int i = 0; i < files_; ++i)
      decls_[i] =
          access::CopyDeclaration(*app::SongFile(), dir_ + (i ? "/second" : "/songs"), 0x10);
    SetOption("TCF=" + dir_ + "/control.tcf");
  }
  ~Catalogue() {
    if (access::TransactionActive()) access::Rollback();
    Close();
    std::filesystem::remove_all(dir_);
    SetOption("TCF=c:\\vantor.tcf");
    values::ResetStringStack();
  }
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  int files() const { return files_; }
  // The open mode: shared (0x42) unless a scenario needs the files to itself (0x12).
  void SetMode(int32_t mode) { mode_ = mode; }
  access::FileDecl* file(int i) { return &decls_[i]->file; }
  static int Error() { return values::GetErrorCode(); }

  void Create() {
    for (int i = 0; i < files_; ++i) access::CallFile(vdb::kOpCreateTable, file(i));
  }
  // Opens every file shared (recovery runs here); the first error, 0 when all opened.
  int Open() {
    for (int i = 0; i < files_; ++i) {
      access::CallFile(vdb::kOpOpenFile, file(i), {mode_});
      if (Error()) return Error();
    }
    return 0;
  }
  void Close() {
    for (int i = 0; i < files_; ++i) access::CallFile(vdb::kOpCloseFile, file(i));
  }

  void Fill(int i, const std::string& title, const std::string& artist, const std::string& album) {
    auto* song = reinterpret_cast<app::SongRecord*>(file(i)->record);
    std::memset(song, ' ', sizeof(app::SongRecord));
    Put(song->artist, sizeof song->artist, artist);
    Put(song->title, sizeof song->title, title);
    Put(song->album, sizeof song->album, album);
    Put(song->media, sizeof song->media, "CD");
    song->release_date = 0;
  }
  // The operations; each answers the error posted (0 when done) and keeps `songs` as the
  // operation, when done, leaves the files.
  int Add(int i, const std::string& title, const std::string& artist, const std::string& album,
          Songs* songs) {
    Fill(i, title, artist, album);
    access::CallFile(vdb::kOpAddRecord, file(i));
    if (Error() == 0 && songs) (*songs)[Name(i, title)] = artist + "|" + album;
    return Error();
  }
  // Finds the song by its title (key 1) and gives it another album.
  int Change(int i, const std::string& title, const std::string& album, Songs* songs) {
    if (int e = Find(i, title, *songs)) return e;
    auto* song = reinterpret_cast<app::SongRecord*>(file(i)->record);
    Put(song->album, sizeof song->album, album);
    access::CallFile(vdb::kOpPutRecord, file(i));
    if (Error() == 0 && songs) {
      std::string& v = (*songs)[Name(i, title)];
      v = v.substr(0, v.find('|') + 1) + album;
    }
    return Error();
  }
  int Delete(int i, const std::string& title, Songs* songs) {
    if (int e = Find(i, title, *songs)) return e;
    access::CallFile(vdb::kOpDeleteRecord, file(i));
    if (Error() == 0 && songs) songs->erase(Name(i, title));
    return Error();
  }
  // Gets the song by title and artist (key 1; the artist is taken from `songs`).
  int Find(int i, const std::string& title, const Songs& songs) {
    auto it = songs.find(Name(i, title));
    std::string artist = it == songs.end() ? "" : it->second.substr(0, it->second.find('|'));
    Fill(i, title, artist, "");
    access::CallKey(vdb::kOpGetByKey, decls_[i]->Key(1));
    return Error();
  }

  // Every song of every file, read in physical order; `problem` gets what disagrees: a
  // key whose walk gives other songs, pages that do not decode, a tree that does not
  // verify, an error other than the end of the file. With `keys_may_lag` a key may miss
  // songs (a key build stopped halfway) but never hold one that is not there.
  Songs Read(std::string* problem, bool keys_may_lag = false) {
    Songs all;
    for (int i = 0; i < files_; ++i) {
      Songs physical = Walk(i, -1, problem);
      for (int k = 0; k < 4; ++k) {
        Songs by_key = Walk(i, k, problem);
        bool subset = true;
        for (const auto& [name, value] : by_key) {
          auto it = physical.find(name);
          if (it == physical.end() || it->second != value) subset = false;
        }
        if (!subset || (!keys_may_lag && by_key.size() != physical.size()))
          *problem += "key " + std::to_string(k) + " of file " + std::to_string(i) + " gives " +
                      std::to_string(by_key.size()) + " songs of " +
                      std::to_string(physical.size()) + "; ";
      }
      auto* table = static_cast<vdb::VdbTable*>(file(i)->driver_object);
      if (table && table->file) {
        if (vdb::Status s = table->file->CheckAll(); !s.ok())
          *problem += "file " + std::to_string(i) + ": " + s.ToString() + "; ";
      }
      all.insert(physical.begin(), physical.end());
    }
    return all;
  }

  static std::string Name(int i, const std::string& title) {
    return std::string(i ? "B:" : "A:") + title;
  }

  const std::string& dir() const { return dir_; }

  void SetOption(const std::string& option) {
    values::PushCopy(option);
    access::CallFile(vdb::kOpSendOption, file(0));
    values::Drop();
  }

 private:
  static void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
  }
  static std::string Clip(const char* field, size_t size) {
    std::string t(field, size);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  // key -1: physical order.
  Songs Walk(int i, int key, std::string* problem) {
    if (key < 0) {
      access::CallFile(vdb::kOpSetFileStart, file(i));
    } else {
      access::CallKey(vdb::kOpSetKeyStart, decls_[i]->Key(key));
    }
    Songs out;
    if (Error()) {
      *problem += "set start: error " + std::to_string(Error()) + "; ";
      return out;
    }
    for (int n = 0; n < 100000; ++n) {
      access::CallFile(vdb::kOpReadNext, file(i));
      if (Error() == 33) break;
      if (Error()) {
        *problem += "read: error " + std::to_string(Error()) + "; ";
        break;
      }
      auto* song = reinterpret_cast<app::SongRecord*>(file(i)->record);
      std::string name = Name(i, Clip(song->title, sizeof song->title));
      if (out.count(name)) *problem += "twice: " + name + "; ";
      out[name] =
          Clip(song->artist, sizeof song->artist) + "|" + Clip(song->album, sizeof song->album);
    }
    return out;
  }

  int files_;
  int32_t mode_ = 0x42;
  std::string dir_;
  std::unique_ptr<access::OwnedDeclaration> decls_[2];
};

// Internal errors (a page that does not decode) become the answer 7 with the message
// kept, instead of stopping the test program.
class FatalCatcher {
 public:
  FatalCatcher() {
    values::SetShutdownUnderway(true);
    values::SetStopBoxHandler(
        [this](std::string_view, std::string_view text) { message_ = std::string(text); });
  }
  ~FatalCatcher() {
    values::SetStopBoxHandler({});
    values::SetShutdownUnderway(false);
  }
  // The last message, cleared.
  std::string Take() { return std::exchange(message_, std::string()); }

 private:
  std::string message_;
};

// A scenario: what exists before the recording starts, and the operations recorded. Each
// step answers the error it met (0 when reported done) and keeps `songs` as the files
// should then hold.
struct Scenario {
  const char* name;
  int files;
  std::function<void(Catalogue&, Songs*)> setup;
  std::vector<std::function<int(Catalogue&, Songs*)>> steps;
  bool keys_may_lag = false;  // a key build: keys are complete only when it is done
  int32_t mode = 0x42;        // the open mode (builds and packs need the file alone)
  int state_share = 1;        // the random cuts are divided by this (costly reopens)
};

// The scenarios (powerloss_test.cpp): imports in transactions, single adds, changes and
// deletes, commits over two files, a key build, a pack.
std::vector<Scenario> Scenarios();
std::string Title(int n);
int EnvInt(const char* name, int fallback);

}  // namespace cantaro::testing
