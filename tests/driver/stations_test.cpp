// Two stations on one song file: a second process holds a record.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/driver/song_fixture.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

TEST_F(SongFileTest, RecordHeldByAnotherStation) {
  CreateAndOpen();
  Add("a", "held");
  int32_t number = Call(kOpGetPointer);
  // The other station must not inherit this process's open file: close it before the fork.
  Call(kOpCloseFile);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other station: hold the record until told to stop.
    auto other = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs", 0x10);
    access::CallFile(kOpOpenFile, &other->file, {0x42});
    access::CallFile(kOpLockTable, &other->file);
    access::CallFile(kOpHoldNext, &other->file);
    access::CallFile(kOpGetByPointer, &other->file, {number});
    char c = values::GetErrorCode() == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(done[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Call(kOpOpenFile, {0x42});
  ASSERT_EQ(Error(), 0);

  Call(kOpGetByPointer, {number});
  ASSERT_EQ(Error(), 0);  // reading without a hold is not affected
  Put(Song().title, 30, "changed");
  Call(kOpPutRecord);
  EXPECT_EQ(Error(), 5);
  Call(kOpGetByPointer, {number});
  Call(kOpDeleteRecord);
  EXPECT_EQ(Error(), 33);
  Call(kOpHoldNextFor, {1});
  auto start = std::chrono::steady_clock::now();
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Error(), 43);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));

  // The table is locked by the other station: LOGOUT cannot lock it within its second.
  access::Logout(1, {file_});
  EXPECT_EQ(Error(), 48);
  EXPECT_FALSE(access::TransactionActive());

  c = 'x';
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Call(kOpHoldNext);
  Call(kOpGetByPointer, {number});  // released with the other station's file
  EXPECT_EQ(Error(), 0);
  Call(kOpDeleteRecord);
  EXPECT_EQ(Error(), 0);
  access::Logout(1, {file_});
  EXPECT_EQ(Error(), 0);
  access::Commit();
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace cantaro::testing
