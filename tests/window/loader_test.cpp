// Finding a definition: resource name from the reference, module order, leading-string
// match and the case-sensitive label.
#include <gtest/gtest.h>

#include "resources/program_resources.h"
#include "tests/window/test_resources.h"
#include "window/definitions/definition_decoder.h"
#include "window/definitions/definition_loader.h"

namespace cantaro::window {
namespace {

// The resource registry is shared by the whole process. Each test starts with the program's own
// tables and leaves the registry empty, so modules that one test adds cannot answer a lookup in
// another.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearResources();
    resources::RegisterProgramResources();
  }
  void TearDown() override { platform::ClearResources(); }

  // Titles tell apart definitions that share a label. A window without a title reads as an empty
  // string, and a record that cannot be decoded fails the calling test.
  static std::string TitleOf(const LoadedDefinition& loaded) {
    Record record;
    EXPECT_TRUE(DecodeRecord(loaded.buffer, loaded.record, record).ok());
    return record.text.value_or("");
  }
};

// The name is what follows the first dollar sign, with _RSC added and its case kept.
TEST_F(LoaderTest, ResourceNameFromTheReference) {
  EXPECT_EQ(ResourceNameFor("KRD95$krd002"), "krd002_RSC");
  EXPECT_EQ(ResourceNameFor("PLAIN"), "PLAIN_RSC");  // no "$": the whole reference
  EXPECT_EQ(ResourceNameFor("A$b$c"), "b$c_RSC");    // split at the first "$"
}

// The cases take windows from several resources, one of them with more than one window, so both
// the resource and the label have to select correctly.
TEST_F(LoaderTest, FindsEveryProgramWindowByReferenceAndLabel) {
  struct Case {
    const char* reference;
    const char* label;
    const char* title;
  } cases[] = {
      {"KRD16$krd001", "MAIN$APPFRAME", "Cantaro Pro"},
      {"KRD95$krd002", "BROWSECANTARO$QUICKWINDOW", "Browse Cantaro Pro Database"},
      {"KRD16$krd005", "PRINTSNG:SONGSBYALBUM$PROGRESSWINDOW", "Progress..."},
      {"KRD95$krd_sf", "PREVIEW:SELECTDISPLAY$SELECTWINDOW", "Change the Report Display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto loaded = LoadDefinition(c.reference, c.label);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->buffer[0], 0);
    EXPECT_EQ(TitleOf(*loaded), c.title);
    // The module is the part of the reference before the dollar sign, five characters long in each
    // of these cases.
    EXPECT_EQ(loaded->module, std::string(c.reference).substr(0, 5));
  }
}

// Labels must match in case and in full length: MAIN$APPFRAM lacks one letter and is no match.
TEST_F(LoaderTest, LabelDifferingOnlyInCaseIsNotFound) {
  EXPECT_FALSE(LoadDefinition("KRD16$krd001", "Main$AppFrame").has_value());
  EXPECT_FALSE(LoadDefinition("KRD16$krd001", "MAIN$APPFRAM").has_value());
  // The reference must equal the leading string exactly, module included.
  EXPECT_FALSE(LoadDefinition("KRD95$krd001", "MAIN$APPFRAME").has_value());
  // Here no resource has the leading string, so a correct label alone does not help.
  EXPECT_FALSE(LoadDefinition("KRD16$krd077", "MAIN$APPFRAME").has_value());
}

// SOLO serves as both the leading string and the stem, so the lookup asks for SOLO_RSC.
TEST_F(LoaderTest, ReferenceWithoutDollarUsesTheWholeStringAsStem) {
  testing::RegisterModule(R"(resource SOLO_RSC "SOLO"
window { label "W" title "solo" })",
                          "");
  auto loaded = LoadDefinition("SOLO", "W");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(TitleOf(*loaded), "solo");
}

// Resource names are compared without regard to case, since krd002_RSC also finds KRD002_RSC and
// krd002_rsc. The leading string then separates modules that share the name, and among equal ones
// the order of registration decides.
TEST_F(LoaderTest, FirstModuleWhoseLeadingStringMatchesWins) {
  // Two further modules hold a KRD002_RSC: one with another reference, one with the same
  // reference as the program's own. The program's module is searched first.
  testing::RegisterModule(R"(resource KRD002_RSC "OTHER$krd002"
window { label "BROWSECANTARO$QUICKWINDOW" title "other" })",
                          "OTHER");
  testing::RegisterModule(R"(resource krd002_rsc "KRD95$krd002"
window { label "BROWSECANTARO$QUICKWINDOW" title "late" })",
                          "LATE");
  auto own = LoadDefinition("KRD95$krd002", "BROWSECANTARO$QUICKWINDOW");
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(TitleOf(*own), "Browse Cantaro Pro Database");
  // The program's module is met first under this name, but its leading string differs, so the
  // search has to go on to the next one.
  auto other = LoadDefinition("OTHER$krd002", "BROWSECANTARO$QUICKWINDOW");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(TitleOf(*other), "other");
  EXPECT_EQ(other->module, "OTHER");

  // Without the program's table the later module with the same reference is found.
  platform::ClearResources();
  testing::RegisterModule(R"(resource KRD002_RSC "OTHER$krd002"
window { label "BROWSECANTARO$QUICKWINDOW" title "other" })",
                          "OTHER");
  testing::RegisterModule(R"(resource krd002_rsc "KRD95$krd002"
window { label "BROWSECANTARO$QUICKWINDOW" title "late" })",
                          "LATE");
  // OTHER is registered first and has the same resource name and label; a search that ignored the
  // leading string would return its title instead.
  auto late = LoadDefinition("KRD95$krd002", "BROWSECANTARO$QUICKWINDOW");
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(TitleOf(*late), "late");
}

// A damaged entry must end in an empty result, not in a read past its bytes.
TEST_F(LoaderTest, DamagedResourcesCountAsNoMatch) {
  static const uint8_t kNoReference[] = {'K', 'R', 'D'};  // no NUL after the reference
  static const uint8_t kShortBody[] = {'B', 'A', 'D', '$', 'x', 0, 6};  // body too short
  static const uint8_t kWildChain[] = {'W', 'I', 'L', 'D', '$', 'x', 0, 0xff, 0xff, 0, 0};
  // Static, like the byte arrays, because TearDown clears the registry only after this body has
  // ended. The last entry has a null pointer and size 0, so its data must not be touched.
  static const platform::ResourceEntry kTable[] = {
      {"DABDUMP", "KRD_RSC", kNoReference, sizeof kNoReference, "KRD"},
      {"DABDUMP", "X_RSC", kShortBody, sizeof kShortBody, "BAD"},
      {"DABDUMP", "X_RSC", kWildChain, sizeof kWildChain, "WILD"},
      {"DABDUMP", "EMPTY_RSC", nullptr, 0, ""},
  };
  platform::RegisterResources(kTable);
  EXPECT_FALSE(LoadDefinition("KRD", "W").has_value());
  EXPECT_FALSE(LoadDefinition("BAD$x", "W").has_value());
  // BAD$x and WILD$x ask for the same resource name, so this search passes the damaged BAD entry
  // before it reaches its own.
  EXPECT_FALSE(LoadDefinition("WILD$x", "W").has_value());
  EXPECT_FALSE(LoadDefinition("EMPTY", "W").has_value());
}

}  // namespace
}  // namespace cantaro::window
