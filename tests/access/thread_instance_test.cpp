/*
 * Checks that a declaration shared by the program resolves to a separate copy for each thread,
 * with its own record buffer, keys and memos, while one lacking the per-thread attribute resolves
 * to itself.
 */
#include <gtest/gtest.h>

#include <thread>

#include "access/thread_instance.h"
#include "app/song_file.h"

namespace cantaro::access {
namespace {

TEST(ThreadInstance, EachThreadHasItsOwnRecordKeysAndMemos) {
  FileDecl* mine = ThreadInstance(app::SongFile());
  ASSERT_NE(mine, app::SongFile());
  EXPECT_EQ(ThreadInstance(mine), mine);  // an instance is its own instance
  EXPECT_EQ(ThreadInstance(app::SongFile()), mine);
  KeyDecl* key = ThreadKey(app::SongsByMedia());
  EXPECT_EQ(key, mine->keys[3]);
  FileDecl* key_file = key->file;
  EXPECT_EQ(key_file, mine);
  EXPECT_EQ(+key->component_count, 3);

  FileDecl* theirs = nullptr;
  KeyDecl* their_key = nullptr;
  std::thread other([&] {
    theirs = ThreadInstance(app::SongFile());
    their_key = ThreadKey(app::SongsByMedia());
  });
  // The join comes before any comparison, so both pointers are set by then; the other thread's
  // instance is read after that thread has ended and so has to outlive it.
  other.join();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  uint8_t* their_record = theirs->record;
  uint8_t* my_record = mine->record;
  EXPECT_NE(their_record, my_record);
  MemoDecl* their_memo = theirs->memos[0];
  MemoDecl* my_memo = mine->memos[0];
  EXPECT_NE(their_memo, my_memo);
  FileDecl* their_key_file = their_key->file;
  EXPECT_EQ(their_key_file, theirs);
}

TEST(ThreadInstance, FileWithoutTheAttributeIsShared) {
  FileDecl plain;
  EXPECT_EQ(ThreadInstance(&plain), &plain);
}

}  // namespace
}  // namespace cantaro::access
