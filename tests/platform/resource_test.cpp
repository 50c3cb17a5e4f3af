// The resource registry: lookup by type and name, later tables winning, string resources.
#include "platform/resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cantaro::platform {
namespace {

// The two frames are separate arrays, so comparing data pointers tells which table an entry came
// from.
const uint8_t kFrame[] = {1, 2, 3};
const uint8_t kFrameNew[] = {9};
const uint8_t kIcon[] = {0x00, 0x00, 0x01, 0x00};
// The array includes the terminating NUL, so its size is 15 for 14 characters; kNoNul covers text
// stored without one.
const uint8_t kText[] = "File Not Found";
const uint8_t kNoNul[] = {'O', 'K'};

// String resources are named by their number in decimal text. Rows that leave out the module get a
// null pointer there.
const ResourceEntry kBase[] = {
    {"DABDUMP", "FRAME", kFrame, sizeof kFrame, "main.clw"},
    {"ICON", "CANTARO", kIcon, sizeof kIcon},
    {"STRING", "302", kText, sizeof kText},
    {"STRING", "7", kNoNul, sizeof kNoNul},
};
const ResourceEntry kLater[] = {
    {"DABDUMP", "FRAME", kFrameNew, sizeof kFrameNew, "patch.clw"},
    {"DABDUMP", "BROWSE", kFrame, 2, "browse.clw"},
};

class ResourceTest : public ::testing::Test {
 protected:
  // The registry outlives a single test, so it is emptied before the base table goes in and again
  // afterwards.
  void SetUp() override {
    ClearResources();
    RegisterResources(kBase);
  }
  void TearDown() override { ClearResources(); }
};

TEST_F(ResourceTest, FindsByTypeAndExactName) {
  auto icon = FindResource("ICON", "CANTARO");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->size(), sizeof kIcon);
  // Equal addresses show that the lookup returns a view of the registered bytes, not a copy.
  EXPECT_EQ(icon->data(), kIcon);
  EXPECT_FALSE(FindResource("ICON", "cantaro"));  // names are case-sensitive
  EXPECT_FALSE(FindResource("CURSOR", "CANTARO"));
  EXPECT_FALSE(FindResource("", ""));
}

TEST_F(ResourceTest, LaterRegistrationWinsAndListingKeepsOrder) {
  RegisterResources(kLater);
  auto frame = FindResource("DABDUMP", "FRAME");
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->data(), kFrameNew);
  // Lookup returns only the newest FRAME, but the listing keeps the replaced one: one entry from
  // kBase and two from kLater, in the order of registration.
  auto all = ListResources("DABDUMP");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_STREQ(all[0].module, "main.clw");
  EXPECT_STREQ(all[1].module, "patch.clw");
  EXPECT_STREQ(all[2].name, "BROWSE");
  ClearResources();
  EXPECT_FALSE(FindResource("DABDUMP", "FRAME"));
  EXPECT_TRUE(ListResources("DABDUMP").empty());
}

TEST_F(ResourceTest, StringResourcesByNumber) {
  EXPECT_EQ(FindStringResource(302), "File Not Found");  // the stored NUL is not text
  EXPECT_EQ(FindStringResource(7), "OK");
  EXPECT_FALSE(FindStringResource(303));
  // The sign is not dropped, so -302 does not find the entry for 302.
  EXPECT_FALSE(FindStringResource(-302));
}

}  // namespace
}  // namespace cantaro::platform
