// Every compiled-in definition decodes, prints as source text and compiles back to the
// same bytes; a few words are checked at their raw offsets so that a wrong constant in the
// shared format header cannot hide behind a compiler and decoder that agree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resource.h"
#include "resources/program_resources.h"
#include "tools/rsc/encoder.h"
#include "tools/rsc/printer.h"
#include "window/definitions/definition_decoder.h"

namespace cantaro {
namespace {

// Gives null when no definition has that name. The loop variable is a reference because its
// address is returned; the address of a copy would be dead after the loop.
const platform::ResourceEntry* FindDabdump(const std::string& name) {
  for (const auto& entry : resources::ProgramResources())
    if (std::string(entry.type) == "DABDUMP" && name == entry.name) return &entry;
  return nullptr;
}

std::vector<uint8_t> Bytes(const platform::ResourceEntry& e) {
  return std::vector<uint8_t>(e.data, e.data + e.size);
}

// Reads a 32-bit little-endian word, taking the highest byte first: bytes 20 18 00 00 give 0x1820.
// The value is built unsigned, so that shifting into the top bit is well defined, and turned
// signed at the end, so FF FF FF FF gives -1. An offset outside the buffer throws through at().
int32_t Word(const std::vector<uint8_t>& buffer, uint32_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | buffer.at(at + i);
  return static_cast<int32_t>(v);
}

// Reads up to the next zero byte without a bounds check, so `at` must lie inside the buffer and a
// zero byte must follow it there.
std::string StringAt(const std::vector<uint8_t>& buffer, uint32_t at) {
  return std::string(reinterpret_cast<const char*>(buffer.data() + at));
}

// The round trip covers just the names listed here, so a new definition has to be added by hand to
// be tested.
const char* const kNames[] = {"KRD001_RSC", "KRD002_RSC", "KRD003_RSC", "KRD004_RSC", "KRD005_RSC",
                              "KRD006_RSC", "KRD007_RSC", "KRD008_RSC", "KRD009_RSC", "KRD_SF_RSC"};

TEST(ProgramDefinitions, EveryModuleRoundTripsThroughDecoderAndCompiler) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const platform::ResourceEntry* entry = FindDabdump(name);
    ASSERT_NE(entry, nullptr);
    std::string reference;
    window::Definition definition;
    ASSERT_TRUE(window::DecodeResource(Bytes(*entry), reference, definition).ok());
    // The reference must be the module, a "$" and the resource name in lower case without its
    // "_RSC". KRD001_RSC in module KRD16 gives "KRD16$krd001".
    EXPECT_EQ(
        reference, std::string(entry->module) + "$" + [&] {
          std::string stem = name;
          // Drops the four characters of "_RSC", so each name in kNames has to end with it.
          stem.resize(stem.size() - 4);
          for (char& c : stem) c = static_cast<char>(std::tolower(c));
          return stem;
        }());
    std::string text = rsc::PrintModule(name, reference, definition);
    std::string compiled_name, error;
    std::vector<uint8_t> again;
    // On failure the printed source is shown too, since the line number in the compiler's error
    // refers to that text and not to a file.
    ASSERT_TRUE(rsc::CompileModule(text, compiled_name, again, error)) << error << "\n" << text;
    EXPECT_EQ(compiled_name, name);
    // The whole resource is compared, including the reference string in front of the body, so a
    // difference in record order or string placement fails as well as a wrong value.
    EXPECT_EQ(again, Bytes(*entry));
  }
}

TEST(ProgramDefinitions, ModulesAndLabelsAreThoseOfTheProgram) {
  struct Case {
    const char* name;
    const char* module;
    std::vector<std::string> labels;
  } cases[] = {
      {"KRD001_RSC", "KRD16", {"MAIN$APPFRAME"}},
      {"KRD002_RSC", "KRD95", {"BROWSECANTARO$QUICKWINDOW"}},
      {"KRD003_RSC",
       "KRD16",
       {"PRINTSNG:SONGSBYARTIST$REPORT", "PRINTSNG:SONGSBYARTIST$PROGRESSWINDOW"}},
      {"KRD004_RSC",
       "KRD16",
       {"PRINTSNG:SONGSBYTITLE$REPORT", "PRINTSNG:SONGSBYTITLE$PROGRESSWINDOW"}},
      {"KRD005_RSC",
       "KRD16",
       {"PRINTSNG:SONGSBYALBUM$REPORT", "PRINTSNG:SONGSBYALBUM$PROGRESSWINDOW"}},
      {"KRD006_RSC",
       "KRD16",
       {"PRINTSNG:SONGSBYMEDIA$REPORT", "PRINTSNG:SONGSBYMEDIA$PROGRESSWINDOW"}},
      {"KRD007_RSC", "KRD95", {"UPDATECANTARO$QUICKWINDOW"}},
      {"KRD008_RSC", "KRD95", {"ABOUT$WINDOW"}},
      {"KRD009_RSC", "KRD95", {"SPLASH$WINDOW"}},
      {"KRD_SF_RSC",
       "KRD95",
       {"REPORTPREVIEW$PREVIEW:WINDOW", "PREVIEW:JUMPTOPAGE$JUMPWINDOW",
        "PREVIEW:SELECTDISPLAY$SELECTWINDOW"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::ResourceEntry* entry = FindDabdump(c.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->module, c.module);
    std::string reference;
    window::Definition d;
    ASSERT_TRUE(window::DecodeResource(Bytes(*entry), reference, d).ok());
    std::vector<std::string> labels;
    // A record without a label adds an empty string instead of being skipped, so the comparison
    // also checks the number and order of the top-level records.
    for (const auto& r : d.records) labels.push_back(r.label.value_or(""));
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(ProgramDefinitions, PicturesAndIconsAreEmbedded) {
  // The return type is spelled out because the body returns both a pointer and nullptr, from which
  // a lambda cannot deduce one type.
  auto find = [](const char* type, const char* name) -> const platform::ResourceEntry* {
    for (const auto& e : resources::ProgramResources())
      if (std::string(e.type) == type && std::string(e.name) == name) return &e;
    return nullptr;
  };
  struct Gif {
    const char* name;
    int width, height;
  } gifs[] = {{"KRD95_GIF", 300, 186}, {"KRD95S_GIF", 276, 63}, {"TRUMPET_GIF", 0, 0}};
  // A width of 0 means that the size is not checked: for TRUMPET_GIF only the length and the
  // signature are.
  for (const Gif& g : gifs) {
    SCOPED_TRACE(g.name);
    const platform::ResourceEntry* e = find("IMAGE", g.name);
    ASSERT_NE(e, nullptr);
    // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, 13 bytes together.
    // Stopping here on a shorter entry keeps the reads below inside the data.
    ASSERT_GT(e->size, 13u);
    EXPECT_EQ(std::memcmp(e->data, "GIF89a", 6), 0);
    if (g.width) {
      // Width and height are 16-bit little-endian values at bytes 6 and 8: 300 is stored as 2C 01,
      // that is 44 + 256.
      EXPECT_EQ(e->data[6] | (e->data[7] << 8), g.width);
      EXPECT_EQ(e->data[8] | (e->data[9] << 8), g.height);
    }
  }
  for (const char* icon : {"WINPYR_ICO", "EXIT_ICO", "32512", "32517", "32533", "32640", "32646"})
    EXPECT_NE(find("ICON", icon), nullptr) << icon;
}

// Raw offsets, read without the decoder.
TEST(ProgramDefinitions, FrameRecordAtItsStoredOffsets) {
  const platform::ResourceEntry* entry = FindDabdump("KRD001_RSC");
  ASSERT_NE(entry, nullptr);
  std::vector<uint8_t> bytes = Bytes(*entry);
  // The resource starts with the zero-terminated reference string; the body begins right after its
  // zero byte. For "KRD16$krd001" that is 12 + 1, so byte 13.
  size_t ref = std::strlen(reinterpret_cast<const char*>(bytes.data())) + 1;
  // Stored offsets count from two bytes before the body. With these two bytes in front, an offset
  // read from a record can be used as an index unchanged, and the body's first word, the offset of
  // the first record, is at 2.
  std::vector<uint8_t> buffer(2, 0);
  buffer.insert(buffer.end(), bytes.begin() + static_cast<long>(ref), bytes.end());

  uint32_t w = static_cast<uint32_t>(Word(buffer, 2));
  EXPECT_EQ(buffer.at(w), 0x19);
  EXPECT_EQ(Word(buffer, w + 0x01), 0);  // the only top-level record
  EXPECT_EQ(Word(buffer, w + 0x05), 0x800);
  // Word returns a signed value, so it is cast back before it is compared with the unsigned
  // constant.
  EXPECT_EQ(static_cast<uint32_t>(Word(buffer, w + 0x0d)), 0x80000000u);
  EXPECT_EQ(static_cast<uint32_t>(Word(buffer, w + 0x11)), 0x80000000u);
  EXPECT_EQ(Word(buffer, w + 0x15), 400);
  EXPECT_EQ(Word(buffer, w + 0x19), 220);
  EXPECT_EQ(Word(buffer, w + 0x1d), 0);  // no controls
  uint32_t label = static_cast<uint32_t>(Word(buffer, w + 0x21));
  EXPECT_LT(label, w);  // strings precede the record that refers to them
  EXPECT_EQ(StringAt(buffer, label), "MAIN$APPFRAME");
  // The font takes two steps: the window holds the offset of a font entry, whose first word is in
  // turn the offset of the name and whose second word is the size.
  uint32_t font = static_cast<uint32_t>(Word(buffer, w + 0x25));
  EXPECT_EQ(StringAt(buffer, static_cast<uint32_t>(Word(buffer, font))), "MS Sans Serif");
  EXPECT_EQ(Word(buffer, font + 4), 8);
  EXPECT_EQ(StringAt(buffer, static_cast<uint32_t>(Word(buffer, w + 0x29))), "Cantaro Pro");
  EXPECT_EQ(StringAt(buffer, static_cast<uint32_t>(Word(buffer, w + 0x39))), "WINPYR.ICO");
  EXPECT_EQ(Word(buffer, w + 0x51), 0x1820);
  std::vector<int32_t> zones;
  // The zones form a linked list with the value in the first word of a node and the offset of the
  // next node in the second. Zero can end it, because no node can start in the two bytes put in
  // front of the body.
  for (uint32_t z = static_cast<uint32_t>(Word(buffer, w + 0x69)); z != 0;
       z = static_cast<uint32_t>(Word(buffer, z + 4)))
    zones.push_back(Word(buffer, z));
  EXPECT_EQ(zones, (std::vector<int32_t>{-1, 80, 120, 45}));

  // Menu bar -> "&File" menu -> first item "&Print Setup ..." (-1, print setup).
  uint32_t bar = static_cast<uint32_t>(Word(buffer, w + 0x5d));
  EXPECT_EQ(buffer.at(bar), 0x16);
  // Where a record keeps the offset of its first child depends on its type: +0x0d in the menu bar,
  // but +0x35 in the menu.
  uint32_t file = static_cast<uint32_t>(Word(buffer, bar + 0x0d));
  EXPECT_EQ(buffer.at(file), 0x13);
  EXPECT_EQ(Word(buffer, file + 0x0d), 0);
  EXPECT_EQ(StringAt(buffer, static_cast<uint32_t>(Word(buffer, file + 0x19))), "&File");
  uint32_t item = static_cast<uint32_t>(Word(buffer, file + 0x35));
  EXPECT_EQ(buffer.at(item), 0x14);
  EXPECT_EQ(Word(buffer, item + 0x0d), -1);
  EXPECT_EQ(Word(buffer, item + 0x31), 0x10);
  // The text compared is "Setup printer", reached through +0x1d of the item, whereas the menu
  // above keeps its text offset at +0x19.
  EXPECT_EQ(StringAt(buffer, static_cast<uint32_t>(Word(buffer, item + 0x1d))), "Setup printer");
}

TEST(ProgramDefinitions, BrowseListAndTabAtTheirStoredOffsets) {
  const platform::ResourceEntry* entry = FindDabdump("KRD002_RSC");
  ASSERT_NE(entry, nullptr);
  std::string reference;
  std::vector<uint8_t> buffer;
  // Only the reference is split off; the records stay undecoded. The buffer is laid out like the
  // one built by hand in the frame test, with the first record's offset at 2.
  ASSERT_TRUE(window::SplitResource(Bytes(*entry), reference, buffer).ok());
  uint32_t w = static_cast<uint32_t>(Word(buffer, 2));
  uint32_t list = static_cast<uint32_t>(Word(buffer, w + 0x1d));
  EXPECT_EQ(buffer.at(list), 0x0e);
  EXPECT_EQ(Word(buffer, list + 0x05), 0x803);
  EXPECT_EQ(Word(buffer, list + 0x0d), 1);
  EXPECT_EQ(Word(buffer, list + 0x15), 0);  // bound by its source
  EXPECT_EQ(Word(buffer, list + 0x1d), 44);
  EXPECT_EQ(Word(buffer, list + 0x29), 145);
  // The source hangs on the list through an offset of its own at +0x52, so it is not one of the
  // window's controls in the sibling chain.
  uint32_t source = static_cast<uint32_t>(Word(buffer, list + 0x52));
  EXPECT_EQ(buffer.at(source), 0x1a);
  EXPECT_EQ(Word(buffer, source + 1), 0);
  EXPECT_EQ(Word(buffer, list + 0x67), -1);
  // The word at +0x01 links a record to its next sibling. The test follows it from the list to the
  // panel, to the sheet and on to the Add button, so a control inserted among these breaks the
  // type checks.
  uint32_t panel = static_cast<uint32_t>(Word(buffer, list + 0x01));
  EXPECT_EQ(buffer.at(panel), 0x27);
  // This field has only 16 bits, so Word would take in two bytes of the next one. FF FF gives
  // 65535, which the cast turns into -1.
  EXPECT_EQ(static_cast<int16_t>(buffer.at(panel + 0x2d) | (buffer.at(panel + 0x2e) << 8)), -1);
  uint32_t sheet = static_cast<uint32_t>(Word(buffer, panel + 0x01));
  EXPECT_EQ(buffer.at(sheet), 0x25);
  // The tab is a child of the sheet, reached through +0x4d, and not the sheet's next sibling.
  uint32_t tab = static_cast<uint32_t>(Word(buffer, sheet + 0x4d));
  EXPECT_EQ(buffer.at(tab), 0x26);
  EXPECT_EQ(StringAt(buffer, static_cast<uint32_t>(Word(buffer, tab + 0x32))), "By Artist");
  // The Add button's built-in icon: FF 02 06 7F.
  uint32_t add = static_cast<uint32_t>(Word(buffer, sheet + 0x01));
  uint32_t icon = static_cast<uint32_t>(Word(buffer, add + 0x49));
  // Five bytes are compared so that the closing zero is checked too; a longer string with the same
  // start would fail.
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + icon, buffer.begin() + icon + 5),
            (std::vector<uint8_t>{0xFF, 0x02, 0x06, 0x7F, 0x00}));
}

// In both cases the sizes follow the headings: Media has 20 and the other three 30, so moving
// Media to the front moves the 20 with it. The last two sizes, 10 and 4, have no heading in the
// list and stay where they are.
TEST(ProgramDefinitions, ReportLayoutOfTheSongReports) {
  struct Case {
    const char* name;
    const char* title;
    std::vector<std::string> headings;
    std::vector<uint32_t> sizes;
  } cases[] = {
      {"KRD003_RSC",
       "Songs by Artist",
       {"Artist", "Title", "Album", "Media"},
       {30, 30, 30, 20, 10, 4}},
      {"KRD006_RSC",
       "Songs by Media",
       {"Media", "Title", "Album", "Artist"},
       {20, 30, 30, 30, 10, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reference;
    window::Definition d;
    ASSERT_TRUE(window::DecodeResource(Bytes(*FindDabdump(c.name)), reference, d).ok());
    // The report is the first top-level record and its progress window the second, the order the
    // label test checks.
    const window::Record& report = d.records.at(0);
    EXPECT_EQ(report.type, 0x1a);
    // Just the two bits of the mask are compared; other attributes may change without failing
    // here.
    EXPECT_EQ(report.attributes & 0x300, 0x200u);
    EXPECT_EQ(report.rect, (window::Rect{1000, 1720, 6000, 7281}));
    // Stops here on another number of bands, because the next lines index all three.
    ASSERT_EQ(report.children.size(), 3u);
    const window::Record& header = report.children[0];
    const window::Record& detail = report.children[1];
    const window::Record& footer = report.children[2];
    EXPECT_EQ(header.type, 0x1b);
    // The header ends at 1000 + 719 = 1719, just above the 1720 where the report's own area
    // starts.
    EXPECT_EQ(header.rect, (window::Rect{1000, 1000, 6000, 719}));
    EXPECT_EQ(header.children[0].text, c.title);
    EXPECT_EQ(header.children[0].attributes, 0x10u);
    // The missing name means that the title's font record gives no typeface, unlike the page
    // number's, which names Arial.
    EXPECT_EQ(header.children[0].font, (window::FontRecord{std::nullopt, 0, -1, 700}));
    EXPECT_EQ(header.children[1].type, 0x06);
    EXPECT_EQ(header.children[1].rect, (window::Rect{0, 260, 6000, 460}));
    EXPECT_EQ(header.children[1].pen->line, 0xC0C0C0);
    std::vector<std::string> headings;
    // The headings are found by position, children 5 to 8, so a control added before them shifts
    // the list. Children 2 to 4 are not looked at.
    for (size_t i = 5; i < 9; ++i) headings.push_back(header.children[i].text.value_or(""));
    EXPECT_EQ(headings, c.headings);
    EXPECT_EQ(detail.type, 0x1f);
    EXPECT_EQ(detail.field, -1);
    EXPECT_EQ(detail.rect.height, 458);
    EXPECT_EQ(detail.reserve[2], -1);
    std::vector<uint32_t> sizes;
    // Only controls of type 0x01 are asked for a size, since `use` is optional and may be empty in
    // other controls, as it is for the page number in the footer.
    for (const auto& control : detail.children)
      if (control.type == 0x01) sizes.push_back(control.use->size);
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(footer.type, 0x1c);
    EXPECT_EQ(footer.rect, (window::Rect{1000, 9000, 6000, 219}));
    const window::Record& page = footer.children.at(0);
    EXPECT_EQ(page.field, 7);
    EXPECT_EQ(page.computed, 6);
    EXPECT_FALSE(page.use.has_value());
    EXPECT_EQ(page.picture, "pPage <<<#p");
    EXPECT_EQ(page.font, (window::FontRecord{"Arial", 8, -1, 400}));
  }
}

}  // namespace
}  // namespace cantaro
