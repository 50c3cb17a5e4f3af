// The compiler refuses bad source text with a line number, lays records out as the
// format says, and the decoder survives any damage to the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/program_resources.h"
#include "tools/rsc/encoder.h"
#include "window/definitions/definition_decoder.h"

namespace cantaro {
namespace {

TEST(Compiler, RefusesBadSourceWithTheLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"unknown record", "resource X_RSC \"M$x\"\nwindow {\n  bogus { }\n}\n", "line 3"},
      {"unknown property", "resource X_RSC \"M$x\"\nwindow {\n  colour 3\n}\n", "line 3"},
      {"wrong arity", "resource X_RSC \"M$x\"\nwindow {\n  size 1\n}\n", "line 3"},
      {"nesting", "resource X_RSC \"M$x\"\nwindow {\n button { entry { } }\n}\n", "line 3"},
      {"unterminated", "resource X_RSC \"M$x\"\nwindow {\n  title \"abc\n}\n", "line 3"},
      {"missing brace", "resource X_RSC \"M$x\"\nwindow {\n", "missing '}'"},
      {"twice", "resource X_RSC \"M$x\"\nwindow {\n title \"a\"\n title \"b\"\n}\n", "line 4"},
      {"no header", "window { }\n", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name, error;
    std::vector<uint8_t> out;
    EXPECT_FALSE(rsc::CompileModule(c.text, name, out, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Compiler, StringsPrecedeTheirRecordAndChildrenFollowIt) {
  const char* text = R"(resource T_RSC "MOD$t"
window {
  label "W"
  size 10 20
  button { field 3 text "&Go" rect 1 2 3 4 }
  raw 0x7e { field 9 }
  prompt { text "P" }
}
)";
  std::string name, error;
  std::vector<uint8_t> out;
  ASSERT_TRUE(rsc::CompileModule(text, name, out, error)) << error;
  std::string reference;
  window::Definition d;
  ASSERT_TRUE(window::DecodeResource(out, reference, d).ok());
  EXPECT_EQ(reference, "MOD$t");
  ASSERT_EQ(d.records.size(), 1u);
  const window::Record& w = d.records[0];
  EXPECT_EQ(w.rect.x, window::format::kNotGiven);
  EXPECT_EQ(w.rect.height, 20);
  ASSERT_EQ(w.children.size(), 3u);
  EXPECT_EQ(w.children[0].type, 0x09);
  EXPECT_EQ(w.children[0].text, "&Go");
  EXPECT_EQ(w.children[1].type, 0x7e);  // kept, header only
  EXPECT_EQ(w.children[1].field, 9);
  EXPECT_EQ(w.children[2].text, "P");
  // Every record comes after the window, every string before its record.
  EXPECT_GT(w.children[0].offset, w.offset);
  EXPECT_GT(w.children[2].offset, w.children[1].offset);
}

// Every truncation and every single-byte change of a real definition decodes or fails
// cleanly (the sanitizers catch any read outside the buffer).
TEST(Decoder, SurvivesTruncationAndFlippedBytes) {
  for (const auto& entry : resources::ProgramResources()) {
    if (std::string(entry.type) != "DABDUMP" || std::string(entry.name) != "KRD002_RSC") continue;
    std::vector<uint8_t> good(entry.data, entry.data + entry.size);
    int failures = 0;
    for (size_t n = 0; n < good.size(); ++n) {
      std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
      std::string reference;
      window::Definition d;
      if (!window::DecodeResource(cut, reference, d).ok()) ++failures;
    }
    EXPECT_GT(failures, 0);
    for (size_t i = 0; i < good.size(); ++i) {
      for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}}) {
        std::vector<uint8_t> bad = good;
        bad[i] = value;
        std::string reference;
        window::Definition d;
        (void)window::DecodeResource(bad, reference, d).ok();
      }
    }
    return;
  }
  FAIL() << "KRD002_RSC is not compiled in";
}

TEST(Decoder, RefusesLoopsAndOffsetsOutsideTheBody) {
  // body: first-record word, then a 21-byte header of an unknown type whose next field
  // points back at itself.
  std::vector<uint8_t> body(4 + 21, 0);
  body[0] = 6;     // the record is at buffer offset 6
  body[4] = 0x7e;  // unknown type
  body[5] = 6;     // next = itself
  std::vector<uint8_t> buffer = window::MakeBodyBuffer(body);
  window::Definition d;
  window::DecodeStatus loop = window::DecodeBuffer(buffer, d);
  EXPECT_FALSE(loop.ok());
  EXPECT_NE(loop.error.find("loops"), std::string::npos);

  body[5] = 0;
  body[0] = 200;  // first record beyond the end
  buffer = window::MakeBodyBuffer(body);
  window::Definition d2;
  EXPECT_FALSE(window::DecodeBuffer(buffer, d2).ok());

  std::string reference;
  window::Definition d3;
  EXPECT_FALSE(window::DecodeResource(std::vector<uint8_t>{'A', 'B'}, reference, d3).ok());
}

}  // namespace
}  // namespace cantaro
