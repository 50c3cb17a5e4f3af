// The conversion of texts to and from the OEM set, which leaves a text of ASCII bytes
// alone after a check of all its bytes at once: a byte above 0x7F anywhere in a text of
// any length (the check's block edges and tails included) must still be converted.
#include "vdb/records/record_image.h"

#include <gtest/gtest.h>

#include <string>

namespace cantaro::vdb {
namespace {

TEST(OemTexts, OneByteAbove7FIsConvertedWhereverItLies) {
  for (size_t size = 1; size <= 70; ++size) {
    for (size_t at = 0; at < size; ++at) {
      std::string text;
      for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>('A' + i % 26));
      const std::string ascii = text;
      text[at] = '\xE9';  // ANSI e with acute; 0x82 in CP437
      TextToOem(text.data(), text.size());
      std::string expected = ascii;
      expected[at] = '\x82';
      ASSERT_EQ(text, expected) << "size " << size << ", at " << at;
      TextFromOem(text.data(), text.size());
      expected[at] = '\xE9';
      ASSERT_EQ(text, expected) << "size " << size << ", at " << at;
    }
  }
}

}  // namespace
}  // namespace cantaro::vdb
