// Metafiles: recording, the placeable file, parsing, playing at an offset and scaled,
// loading a page file as a picture, and damaged bits refused without harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/gui/metafile.h"
#include "platform/path.h"
#include "tests/report/support.h"
#include "window/definitions/image_lookup.h"

namespace cantaro::platform::gui {
namespace {

using report::testing::Collector;

// A small page: a box, a line and two texts in two fonts, at 600 pixels per inch.
std::vector<uint8_t> Recorded(Rect* extent = nullptr) {
  MetafileRecorder recorder({600, 600}, {1200, 600});
  // The window starts left of and above the drawing's zero point, so playing into a rectangle has
  // to subtract a negative origin; the scaled check below depends on it.
  recorder.SetWindow({-10, -20}, {1220, 640});
  recorder.SetPen(Color{192, 192, 192}, 1, PenStyle::kSolid);
  recorder.SetBrush(std::nullopt);
  recorder.DrawRectangle({0, 0, 1200, 300});
  recorder.SetPen(Color{}, 1, PenStyle::kSolid);
  recorder.DrawLine({600, 0}, {600, 500});
  recorder.SetFont(FontSpec{"Arial", 10, 700});
  recorder.DrawTextInRect({0, 10, 600, 100}, "Songs", kAlignLeft | kTextSingleLine);
  recorder.SetFont(FontSpec{"Arial", 8, 400});
  recorder.DrawText({50, 400}, "Page    1");
  recorder.Marker(3, {700, 400, 200, 80});
  if (extent) *extent = recorder.Extent();
  return recorder.Finish();
}

TEST(MetafileTest, RecordFileParsePlayRoundTrip) {
  Rect extent;
  const std::vector<uint8_t> bits = Recorded(&extent);
  EXPECT_EQ(extent, (Rect{0, 0, 1200, 501}));  // the line's last pixel row is 500
  const std::vector<uint8_t> file = MakePlaceableFile({0, 0, 1220, 640, 600}, bits);
  const std::string path = platform::CreateTempFile("ORV", ".TMP");
  ASSERT_FALSE(path.empty());
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // it is read back.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::vector<uint8_t> read = report::testing::ReadFile(path);
  // Removed before the checks that follow, since a failed ASSERT returns at once and would leave
  // the file behind.
  std::filesystem::remove(path);
  PlaceableHeader header;
  ParsedMetafile picture;
  ASSERT_TRUE(ParsePlaceableFile(read, header, picture).Ok());
  EXPECT_EQ(header.right, 1220);
  EXPECT_EQ(header.units_per_inch, 600);
  // Played at an offset: everything moves by it, fonts come back as recorded.
  Collector at_offset;
  std::vector<std::pair<uint16_t, Rect>> markers;
  PlayOptions options;
  options.offset = {100, 1000};
  options.on_marker = [&](uint16_t id, const Rect& area) { markers.push_back({id, area}); };
  ASSERT_TRUE(PlayMetafile(picture, at_offset, options).Ok());
  ASSERT_EQ(at_offset.rectangles.size(), 1u);
  // The offset is added to the recorded coordinates alone: (0, 0) becomes (100, 1000), and the
  // window origin (-10, -20) plays no part.
  EXPECT_EQ(at_offset.rectangles[0], (Rect{100, 1000, 1200, 300}));
  ASSERT_EQ(at_offset.lines.size(), 1u);
  EXPECT_EQ(at_offset.lines[0].first, (Point{700, 1000}));
  EXPECT_EQ(at_offset.lines[0].second, (Point{700, 1500}));
  ASSERT_EQ(at_offset.texts.size(), 2u);
  EXPECT_EQ(at_offset.texts[0].text, "Songs");
  EXPECT_EQ(at_offset.texts[0].font.face, "Arial");
  EXPECT_EQ(at_offset.texts[0].font.weight, 700);
  // The tolerance allows for a font height held in whole pixels: 10 points at 600 per inch are
  // 83.3 pixels, and 83 pixels come back as 9.96 points.
  EXPECT_NEAR(at_offset.texts[0].font.points, 10, 0.1);
  EXPECT_EQ(at_offset.texts[1].at, (Point{150, 1400}));
  EXPECT_NEAR(at_offset.texts[1].font.points, 8, 0.1);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].first, 3);
  EXPECT_EQ(markers[0].second, (Rect{800, 1400, 200, 80}));
  // Scaled into a rectangle: the recorded window (-10, -20) 1220 x 640 fills it.
  Collector scaled(Size{600, 600});
  PlayOptions into;
  // Half the window's 1220 x 640 in both directions, so every expected value below is halved.
  into.dest = Rect{0, 0, 610, 320};
  ASSERT_TRUE(PlayMetafile(picture, scaled, into).Ok());
  ASSERT_EQ(scaled.rectangles.size(), 1u);
  // The box's corner lies 10 and 20 units inside the window, which halves to (5, 10); its size
  // 1200 x 300 halves to 600 x 150.
  EXPECT_EQ(scaled.rectangles[0], (Rect{5, 10, 600, 150}));
  EXPECT_NEAR(scaled.texts[1].font.points, 4, 0.1);
}

// A text is measured where its size places it (right, centred) or bounds it; a text at a
// point grows the box unless the recording does not track texts (a whole page).
TEST(MetafileTest, TextsAreMeasuredWhereTheirSizePlacesOrBoundsThem) {
  MetafileRecorder band({600, 600}, {2000, 1000});
  band.SetFont(FontSpec{"Arial", 10, 400});
  const Size size = band.MeasureText("Bj\xf6rk");
  ASSERT_GT(size.width, 0);
  band.DrawTextInRect({0, 0, 1000, 200}, "Bj\xf6rk", kAlignRight | kTextSingleLine);
  band.DrawTextInRect({0, 300, 1000, 200}, "Bj\xf6rk", kTextSingleLine);
  band.DrawTextInRect({0, 600, 1000, 200}, "Bj\xf6rk", kAlignHCenter | kTextSingleLine);
  band.DrawText({1500, 800}, "Sigur R\xf3s");
  // The three aligned texts end by x 1000, so the right edge can only come from the text drawn at
  // a point.
  EXPECT_EQ(band.Extent().Right(), 1500 + band.MeasureText("Sigur R\xf3s").width);
  ParsedMetafile picture;
  std::vector<uint8_t> bits = band.Finish();
  ASSERT_TRUE(ParseMetafile(bits, picture).Ok());
  Collector played;
  ASSERT_TRUE(PlayMetafile(picture, played, {}).Ok());
  ASSERT_EQ(played.texts.size(), 4u);
  EXPECT_EQ(played.texts[0].at.x, 1000 - size.width);
  EXPECT_EQ(played.texts[1].at.x, 0);
  // Uses integer division, so for an odd width the player must round the left edge down in the
  // same way.
  EXPECT_EQ(played.texts[2].at.x, (1000 - size.width) / 2);

  MetafileRecorder page({600, 600}, {2000, 1000});
  page.SetTextExtentTracked(false);
  page.SetFont(FontSpec{"Arial", 10, 400});
  page.DrawText({1500, 800}, "Sigur R\xf3s");
  // Only the measuring is off: the playback below still finds the text at its recorded point.
  EXPECT_TRUE(page.Extent().Empty());
  bits = page.Finish();
  ASSERT_TRUE(ParseMetafile(bits, picture).Ok());
  Collector on_page;
  ASSERT_TRUE(PlayMetafile(picture, on_page, {}).Ok());
  ASSERT_EQ(on_page.texts.size(), 1u);
  EXPECT_EQ(on_page.texts[0].at, (Point{1500, 800}));
}

TEST(MetafileTest, PageFilesLoadAsPicturesOfTheirNaturalSize) {
  const std::vector<uint8_t> file = MakePlaceableFile({0, 0, 1220, 640, 600}, Recorded());
  const DecodedPicture shown = RenderPlaceableFile(file, Size{60, 60});
  ASSERT_TRUE(shown.Ok()) << shown.error;
  // 1220 units at 600 per inch, shown at 60 pixels per inch, give 1220 * 60 / 600 = 122 pixels;
  // 640 give 64.
  EXPECT_EQ(shown.picture.width, 122);
  EXPECT_EQ(shown.picture.height, 64);
  // The vertical line at x 600 of the recording (610 of the window): column 61.
  int dark = 0;
  for (int y = 0; y < shown.picture.height; ++y)
    if ((shown.picture.At(61, y) & 0xFFFFFF) != 0xFFFFFF) ++dark;
  // The line runs from y 0 to 500, which is 20 to 520 in the window and so about rows 2 to 52. A
  // count over 30 leaves room for rounding at the ends.
  EXPECT_GT(dark, 30);
  // This pixel lies below the box and the line and right of the texts. The full value is compared,
  // so the sheet must be opaque as well as white.
  EXPECT_EQ(shown.picture.At(120, 62), 0xFFFFFFFFu);  // the sheet is white
  // An image control names the file: the reader knows it by its key.
  const std::string path = platform::CreateTempFile("ORV", ".TMP");
  ASSERT_FALSE(path.empty());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  window::ImageName name;
  name.file = path;
  const std::optional<Picture> loaded = window::LoadNamedPicture(name);
  std::filesystem::remove(path);
  ASSERT_TRUE(loaded.has_value());
  const Size dpi = ScreenPixelsPerInch();
  // The division drops the fraction: at 96 pixels per inch, 1220 * 96 / 600 = 195.2 is expected as
  // 195.
  EXPECT_EQ(loaded->width, 1220 * dpi.width / 600);
  EXPECT_EQ(loaded->height, 640 * dpi.height / 600);
}

// Little-endian helpers for building damaged bits.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  // Overwrites two bytes in place, so at + 1 must lie inside the vector.
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Append16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// A metafile of the given records (each: function and parameters) and object slots.
std::vector<uint8_t> Bits(const std::vector<std::vector<uint16_t>>& records, uint16_t slots = 0) {
  std::vector<uint8_t> b;
  // Sizes are in 16-bit words: 9 for the header and 3 for the end record. A record adds two words
  // for its own size, so {0x0213, 5, 5} takes 5 and makes the total 17.
  uint32_t total = 9 + 3;
  for (const auto& r : records) total += 2 + static_cast<uint32_t>(r.size());
  for (uint16_t w : {uint16_t{1}, uint16_t{9}, uint16_t{0x300}, uint16_t(total & 0xFFFF),
                     uint16_t(total >> 16), slots, uint16_t{3}, uint16_t{0}, uint16_t{0}})
    Append16(b, w);
  for (const auto& r : records) {
    const uint32_t size = 2 + static_cast<uint32_t>(r.size());
    Append16(b, static_cast<uint16_t>(size & 0xFFFF));
    Append16(b, static_cast<uint16_t>(size >> 16));
    for (uint16_t w : r) Append16(b, w);
  }
  // The end record: a size of 3 words, as two halves, and function 0.
  for (uint16_t w : {uint16_t{3}, uint16_t{0}, uint16_t{0}}) Append16(b, w);
  return b;
}

TEST(MetafileTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = MakePlaceableFile({0, 0, 1220, 640, 600}, Recorded());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto damaged = [&](const char* name, auto&& change) {
    // Each case starts from a fresh copy of the good file, so damage does not add up from one case
    // to the next.
    std::vector<uint8_t> b = good;
    change(b);
    cases.push_back({name, std::move(b)});
  };
  damaged("empty", [](auto& b) { b.clear(); });
  damaged("header only", [](auto& b) { b.resize(kPlaceableHeaderSize); });
  damaged("wrong key", [](auto& b) { b[0] ^= 1; });
  damaged("checksum", [](auto& b) { b[20] ^= 1; });
  damaged("empty box", [](auto& b) {
    // Offset 10 holds the right edge. Setting it to 0, the same as the left edge, leaves a box
    // without width.
    Put16(b, 10, 0);
    // The checksum covers the first 20 bytes and is made to match again, so that the box is the
    // reason for the refusal and not the checksum.
    Put16(b, 20, PlaceableChecksum(std::span<const uint8_t, 20>(b.data(), 20)));
  });
  damaged("truncated", [](auto& b) { b.resize(b.size() - 7); });
  damaged("no end record", [](auto& b) {
    // Cuts off the 3-word end record. The total is then rewritten to the new length in words, so
    // the missing end is the only thing wrong.
    b.resize(b.size() - 6);
    const size_t words = (b.size() - kPlaceableHeaderSize) / 2;
    Put16(b, 22 + 6, static_cast<uint16_t>(words & 0xFFFF));
    Put16(b, 22 + 8, static_cast<uint16_t>(words >> 16));
  });
  damaged("total too large", [](auto& b) {
    // The metafile header follows the 22-byte placeable header, and its total size in words sits
    // at bytes 6 to 9, low half first.
    Put16(b, 22 + 6, 0xFFFF);
    Put16(b, 22 + 8, 0x7FFF);
  });
  // The first record starts after the 18-byte metafile header. A size of 0 would never move a
  // reader on to the next record.
  damaged("record size 0", [](auto& b) { Put16(b, 22 + 18, 0); });
  damaged("record past end", [](auto& b) { Put16(b, 22 + 18, 0xFFF0); });
  damaged("not a metafile", [](auto& b) { Put16(b, 22, 7); });
  for (const Case& c : cases) {
    PlaceableHeader header;
    ParsedMetafile picture;
    EXPECT_FALSE(ParsePlaceableFile(c.bytes, header, picture).Ok()) << c.name;
    // The decoder that takes any picture format must refuse the same bytes, not only the parser
    // for this one.
    EXPECT_FALSE(DecodePictureAnyFormat(c.bytes).Ok()) << c.name;
  }
}

TEST(MetafileTest, RecordsThatCannotBePlayedAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint16_t>> records;
    uint16_t slots;
    MetafileError error;
  };
  // The sizes of these records are all sound, so the fault shows only when they are played. The
  // text record claims 200 characters but carries one word, the escape claims 100 bytes and
  // carries one word, and the second object finds the single slot taken.
  const Case cases[] = {
      {"select outside the table", {{0x012D, 4}}, 1, MetafileError::kDamaged},
      {"select an empty slot", {{0x012D, 0}}, 1, MetafileError::kDamaged},
      {"more objects than slots",
       {{0x02FC, 0, 0, 0, 0}, {0x02FC, 0, 0, 0, 0}},
       1,
       MetafileError::kDamaged},
      {"line without parameters", {{0x0213}}, 0, MetafileError::kDamaged},
      {"text longer than its record",
       {{0x0A32, 10, 10, 200, 0, 0x4141}},
       0,
       MetafileError::kDamaged},
      {"escape longer than its record", {{0x0626, 0x7C01, 100, 0}}, 0, MetafileError::kDamaged},
      {"baseline alignment", {{0x012E, 0x18}}, 0, MetafileError::kDamaged},
      {"unknown records are skipped", {{0x0F43, 1, 2, 3}, {0x0213, 5, 5}}, 0, MetafileError::kNone},
  };
  for (const Case& c : cases) {
    ParsedMetafile picture;
    // Parsing has to succeed first; otherwise the error checked below would not come from playing.
    ASSERT_TRUE(ParseMetafile(Bits(c.records, c.slots), picture).Ok()) << c.name;
    Collector target;
    EXPECT_EQ(PlayMetafile(picture, target, {}).error, c.error) << c.name;
  }
  // A record over 32768 words is too large to copy onto a page.
  std::vector<uint16_t> huge(32767, 0);
  // The 32767 words here and the two size words that Bits adds make 32769, one more than the
  // limit.
  huge[0] = 0x0F43;
  ParsedMetafile picture;
  ASSERT_TRUE(ParseMetafile(Bits({huge}), picture).Ok());
  Collector target;
  EXPECT_EQ(PlayMetafile(picture, target, {}).error, MetafileError::kRecordTooLarge);
}

}  // namespace
}  // namespace cantaro::platform::gui
