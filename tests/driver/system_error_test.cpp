// System errors met by the driver are posted as 300 + their number unless the driver's own
// errors give the number the same meaning, so that the message names what happened.
#include "platform/file.h"
#include "tests/driver/song_fixture.h"
#include "values/error.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

class SystemErrorPosting : public SongFileTest {
 protected:
  void TearDown() override {
    platform::File::SetWriteLimitForTesting(-1);
    SongFileTest::TearDown();
  }
};

TEST_F(SystemErrorPosting, AWriteThatFailsIsPostedAsTheSystemErrorItIs) {
  CreateAndOpen();
  access::Logout(1, {file_});
  ASSERT_EQ(Error(), 0);
  Add("Björk", "Jóga");
  ASSERT_EQ(Error(), 0);
  platform::File::SetWriteLimitForTesting(0);  // the disk fails every write from here
  access::Commit();
  EXPECT_EQ(Error(), 329);
  EXPECT_EQ(values::GetErrorText().substr(0, 11), "Write Fault");
  platform::File::SetWriteLimitForTesting(-1);
  // A file that is not there keeps the driver's own number, which callers test for.
  auto missing = access::CopyDeclaration(*app::SongFile(), dir_ + "/none", 0x10);
  access::CallFile(kOpOpenFile, &missing->file, {0x42});
  EXPECT_EQ(Error(), 2);
}

}  // namespace
}  // namespace cantaro::testing
