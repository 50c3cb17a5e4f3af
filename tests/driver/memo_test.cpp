// Memo slices and properties (operations 75 to 79) on the song file's notes.
#include "tests/driver/song_fixture.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

TEST_F(SongFileTest, MemoSlicesLengthAndHandle) {
  CreateAndOpen();
  std::memset(Notes(), ' ', app::kSongNotesSize);
  std::memcpy(Notes(), "hello world", 11);
  Call(kOpGetMemoSlice, {1, 7, 11});
  EXPECT_EQ(PopText(), "world");
  Call(kOpGetMemoSlice, {1, 9, 40});  // cut to the current length
  EXPECT_EQ(PopText(), "rld");
  Call(kOpGetMemoSlice, {1, 5, 4});
  EXPECT_EQ(PopText(), "");
  Call(kOpGetMemoSlice, {1, 12, 20});  // beyond the length
  EXPECT_EQ(PopText(), "");
  values::PushCopy("W");
  Call(kOpSetMemoSlice, {1, 7, 7});
  EXPECT_EQ(std::string(Notes(), 11), "hello World");
  EXPECT_EQ(Call(kOpGetPointer), 0);  // 77 needs a current record, so read one first
  Fill("a", "b");
  Call(kOpAddRecord);
  EXPECT_EQ(Call(kOpGetMemoSize, {1}), 11);
  values::PushCopy("31929");
  Call(kOpGetMemoProperty, {1});
  EXPECT_EQ(PopText(), "11");
  values::PushCopy("5");
  values::PushCopy("31929");
  Call(kOpSetMemoProperty, {1});
  EXPECT_EQ(std::string(Notes(), 11), "hello      ");
  values::PushCopy("31894");
  Call(kOpGetMemoProperty, {1});
  EXPECT_EQ(PopText(), std::to_string(reinterpret_cast<uintptr_t>(Notes())));
  values::PushCopy("0");
  values::PushCopy("31894");
  Call(kOpSetMemoProperty, {1});  // frees the content
  EXPECT_EQ(Call(kOpGetMemoSize, {1}), 0);
  values::PushCopy("12345");  // not one of the driver's memo buffers: ignored
  values::PushCopy("31894");
  Call(kOpSetMemoProperty, {1});
  EXPECT_EQ(Error(), 0);
  values::PushCopy("777");
  Call(kOpGetMemoProperty, {1});
  EXPECT_EQ(PopText(), "0");
  Call(kOpGetMemoSlice, {9, 1, 2});  // no such memo
  EXPECT_EQ(PopText(), "");
  EXPECT_EQ(values::StringStackDepth(), 0u);
}

TEST_F(SongFileTest, NotesOfSpacesStoreNothingAndShorterNotesDropSegments) {
  CreateAndOpen();
  Fill("a", "b");
  std::memset(Notes(), ' ', app::kSongNotesSize);
  std::memset(Notes(), 'x', 300);
  Call(kOpAddRecord);
  int32_t number = Call(kOpGetPointer);
  std::memset(Notes(), ' ', app::kSongNotesSize);
  std::memcpy(Notes(), "short", 5);
  Call(kOpPutRecord);
  ASSERT_EQ(Error(), 0);
  std::memset(Notes(), 'z', app::kSongNotesSize);
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(std::string(Notes(), 6), "short ");
  EXPECT_EQ(Notes()[1999], ' ');
  std::memset(Notes(), ' ', app::kSongNotesSize);
  Call(kOpPutRecord);
  std::memset(Notes(), 'z', app::kSongNotesSize);
  Call(kOpNoMemoNext);
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Notes()[0], 'z');  // not read
  Call(kOpPutRecord);          // and so not written either
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(std::string(Notes(), app::kSongNotesSize), std::string(app::kSongNotesSize, ' '));
}

}  // namespace
}  // namespace cantaro::testing
