// The frame's placement file: what it reads, what it refuses, and how a placement of
// another screen is brought onto this one.
#include "window/engine/frame_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cantaro::window {
namespace {

// The two samples cover a negative position and both values of the flag, so a lost sign or a
// dropped flag shows up. The ASSERT guards the dereference of the optional after it.
TEST(FramePlacement, WrittenTextReadsBack) {
  for (const FramePlacement& p :
       {FramePlacement{12, 34, 640, 400, false}, FramePlacement{-8, -8, 1024, 700, true}}) {
    const std::optional<FramePlacement> read = ParseFramePlacement(FormatFramePlacement(p));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, p);
  }
}

// Refused are missing, extra or non-numeric parts, a zero width, a negative height, a flag other
// than 0 or 1, and a number too large for 32 bits.
TEST(FramePlacement, TextsThatAreNotAPlacementAreRefused) {
  for (const char* text : {"", "1 2 3 4", "1 2 3 4 0 5", "a b c d 0", "1 2 0 400 0", "1 2 640 -1 0",
                           "1 2 640 400 2", "1 2 640 400 0 trailing", "99999999999 2 640 400 0"})
    EXPECT_FALSE(ParseFramePlacement(text)) << '"' << text << '"';
  // Blanks and a line end around the five numbers do no harm.
  EXPECT_TRUE(ParseFramePlacement(" 1 2 640 400 1\r\n"));
}

TEST(FramePlacement, APlacementIsBroughtOntoTheScreen) {
  const platform::gui::Rect screen{0, 0, 1024, 768};
  struct Case {
    FramePlacement saved, expected;
  };
  // A placement is moved before it is cut: x 900 with width 600 becomes 1024 - 600 = 424, and y
  // 600 becomes 768 - 400 = 368.
  const Case cases[] = {
      {{100, 50, 600, 400, false}, {100, 50, 600, 400, false}},  // fits: kept
      {{900, 600, 600, 400, true}, {424, 368, 600, 400, true}},  // moved in
      {{-300, -20, 600, 400, false}, {0, 0, 600, 400, false}},
      {{10, 10, 3000, 2000, false}, {0, 0, 1024, 768, false}},  // cut to the screen
  };
  for (const Case& c : cases) EXPECT_EQ(FitOnScreen(c.saved, screen), c.expected);
}

TEST(FramePlacement, TheFileIsInTheUsersConfigurationFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the later setenv calls may invalidate the pointer that getenv returned.
  const std::string kept = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cantaro-config", 1);
  EXPECT_EQ(FramePlacementPath(), "/tmp/cantaro-config/cantaro/frame.conf");
  // A relative folder is passed over, and the path falls back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  // HOME must exist here, since the next line builds a string from it and a null pointer would be
  // undefined behaviour.
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(FramePlacementPath(), std::string(std::getenv("HOME")) + "/.config/cantaro/frame.conf");
  if (old) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace cantaro::window
