// A song file in a fresh temporary folder, declared like the application's song file but
// without the per-thread attribute, and small helpers to fill and read its records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"

namespace cantaro::testing {

// Tests drive the driver through one declaration: operations go out through Call and CallKey,
// records pass through the declaration's record and memo buffers, and failures are read afterwards
// with Error. SetUp prepares only the folder and the declaration, so a test calls CreateAndOpen
// before it touches records. Fill writes the record buffer, a read replaces its content, and Title
// and Walk take their text from there.
class SongFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/cantaro_driver_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    decl_ = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs", 0x10);
    file_ = &decl_->file;
  }
  void TearDown() override {
    // A transaction that a test left open is rolled back before the files are closed and the
    // folder is removed.
    if (access::TransactionActive()) access::Rollback();
    access::CloseAllFiles();
    Call(vdb::kOpCloseFile);
    std::filesystem::remove_all(dir_);
    values::ResetStringStack();
  }

  int32_t Call(int op, std::initializer_list<access::DriverArg> args = {}) {
    return access::CallFile(op, file_, args);
  }
  int32_t CallKey(int op, int key, std::initializer_list<access::DriverArg> args = {}) {
    return access::CallKey(op, decl_->Key(key), args);
  }
  int Error() const { return values::GetErrorCode(); }

  void CreateAndOpen() {
    Call(vdb::kOpCreateTable);
    ASSERT_EQ(Error(), 0);
    Call(vdb::kOpOpenFile, {0x42});
    ASSERT_EQ(Error(), 0);
  }
  app::SongRecord& Song() { return *reinterpret_cast<app::SongRecord*>(file_->record); }
  char* Notes() { return file_->memos[0]->buffer; }

  // Fills the record buffer (blank-padded) and adds it.
  void Add(const std::string& artist, const std::string& title, const std::string& album = "",
           const std::string& media = "", int32_t date = 0) {
    Fill(artist, title, album, media, date);
    Call(vdb::kOpAddRecord);
  }
  void Fill(const std::string& artist, const std::string& title, const std::string& album = "",
            const std::string& media = "", int32_t date = 0) {
    // The notes lie in a buffer of their own and keep what they held, so Add stores them as they
    // stand.
    std::memset(&Song(), ' ', sizeof(app::SongRecord));
    Put(Song().artist, 30, artist);
    Put(Song().title, 30, title);
    Put(Song().album, 30, album);
    Put(Song().media, 20, media);
    Song().release_date = date;
  }
  static void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    // Longer text is cut at the field's size and no terminator is written: "two" in 30 bytes is
    // followed by 27 blanks.
    std::memcpy(field, text.data(), std::min(size, text.size()));
  }
  std::string Title() {
    std::string t(Song().title, 30);
    // For an all-blank title npos + 1 wraps to 0, which gives an empty string.
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  // Reads with `op` until the end and answers the titles seen.
  std::string Walk(int op, int limit = 100) {
    std::string out;
    for (int i = 0; i < limit; ++i) {
      Call(op);
      // The error that ended the walk stays set for the test to check; reaching the limit ends it
      // without one.
      if (Error()) break;
      out += (out.empty() ? "" : ",") + Title();
    }
    return out;
  }
  std::string PopText() { return values::PopString(); }

  std::string dir_;
  std::unique_ptr<access::OwnedDeclaration> decl_;
  // Points into decl_, so it is valid only as long as that object lives.
  access::FileDecl* file_ = nullptr;
};

}  // namespace cantaro::testing
