// Picture decoding from small files built here byte by byte, damaged pictures, and the
// built-in icons and cursors.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/gui/picture.h"

namespace cantaro::platform::gui {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Opaque colours written as 0xAARRGGBB, the layout in which decoded pixels are compared. The GIF,
// BMP and PCX bytes built here carry no alpha for these colours, so a decoder has to fill in 0xFF
// itself for a comparison to hold.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Low byte first, as all four formats store their numbers: 40000 (0x9C40) becomes 40 9C. The casts
// drop anything above 16 bits.
void Put16(Bytes& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writing the low half first keeps all four bytes little-endian, so 54 becomes 36 00 00 00.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>(v >> 16));
}
// Red first and without alpha, as a GIF colour table wants it. BMP pixels run the other way, so
// MakeBmp writes its own.
void PutRgb(Bytes& b, std::uint32_t argb) {
  b.push_back(static_cast<std::uint8_t>(argb >> 16));
  b.push_back(static_cast<std::uint8_t>(argb >> 8));
  b.push_back(static_cast<std::uint8_t>(argb));
}

// A GIF of up to four colours. The LZW stream sends every pixel as a literal code and a
// clear code after every two, so that all codes stay three bits wide.
Bytes MakeGif(int width, int height, const std::vector<int>& indices,
              const std::vector<std::uint32_t>& colours) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, width);
  Put16(b, height);
  // The top bit of 0x91 announces the table and its low three bits, 1, give the size as 2^(1+1) =
  // 4 entries.
  b.insert(b.end(), {0x91, 0, 0});  // global table of 4 colours
  // The table must hold exactly the four entries announced. Missing colours are filled with black,
  // or the reader would take the bytes after the table for colours.
  for (int i = 0; i < 4; ++i) PutRgb(b, i < static_cast<int>(colours.size()) ? colours[i] : 0);
  // The image block covers the whole canvas: offset 0,0 and full size. The zero flags after the
  // size mean no table of its own and no interlacing.
  b.push_back(0x2C);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, width);
  Put16(b, height);
  b.push_back(0);
  // With size 2, codes 0 to 3 are the colours, 4 clears the code table, 5 ends the stream, and
  // codes start out three bits wide.
  b.push_back(2);  // minimum code size
  std::vector<int> codes = {4};
  for (size_t i = 0; i < indices.size(); ++i) {
    codes.push_back(indices[i]);
    // After a clear, the second code adds entry 6 and a third would add entry 7, after which codes
    // grow to four bits. Clearing after each pair prevents that. The last pixel needs no clear, as
    // the end code follows. Pixels 0 1 2 3 give the codes 4 0 1 4 2 3 5.
    if (i % 2 == 1 && i + 1 < indices.size()) codes.push_back(4);
  }
  codes.push_back(5);
  Bytes packed;
  unsigned accumulator = 0;
  int bits = 0;
  // Codes are packed from the lowest bit up, and full bytes leave as soon as they exist. The seven
  // codes of the 2x2 picture make 21 bits, stored as 44 A8 15.
  for (int code : codes) {
    accumulator |= static_cast<unsigned>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<std::uint8_t>(accumulator));
      accumulator >>= 8;
      bits -= 8;
    }
  }
  // The last, partly filled byte goes out with zeros in its unused high bits.
  if (bits > 0) packed.push_back(static_cast<std::uint8_t>(accumulator));
  // All the data goes into one sub-block whose length is a single byte, so the packed codes must
  // not exceed 255 bytes. Larger pictures would need splitting.
  b.push_back(static_cast<std::uint8_t>(packed.size()));
  b.insert(b.end(), packed.begin(), packed.end());
  // An empty sub-block ends the image data; the byte after it ends the file.
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// A 24-bit BMP, rows stored bottom-up and padded to four bytes.
Bytes MakeBmp(int width, int height, const std::vector<std::uint32_t>& pixels) {
  // Rounds the row up to a multiple of four: three pixels take 9 bytes and are stored in 12.
  const int row = (width * 3 + 3) & ~3;
  Bytes b = {'B', 'M'};
  // Pixels start at 54, after a 14-byte file header and a 40-byte information header. A 3x2
  // picture makes a file of 54 + 2 * 12 = 78 bytes.
  Put32(b, static_cast<std::uint32_t>(54 + row * height));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  // A positive height declares the rows bottom-up, which the loop below must match.
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  // Zero in the first of these fields means uncompressed; the other five cover data size,
  // resolution and palette counts, which may stay zero here.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<size_t>(y * width + x)];
      // The lowest byte of a pixel value is blue, so this writes the blue, green, red order of the
      // format.
      b.insert(b.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                         static_cast<std::uint8_t>(p >> 16)});
    }
    for (int pad = width * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

// An icon file with one 32-bit image per entry, each of one colour.
Bytes MakeIco(const std::vector<std::pair<int, std::uint32_t>>& images) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<int>(images.size()));
  // The bodies are built before the directory because each directory entry states its body's size
  // and offset.
  std::vector<Bytes> bodies;
  for (const auto& [side, colour] : images) {
    Bytes body;
    Put32(body, 40);
    Put32(body, static_cast<std::uint32_t>(side));
    // The height counts the colour rows and the mask rows together, so a side of 4 is stored as 8
    // and must still decode as 4x4.
    Put32(body, static_cast<std::uint32_t>(side * 2));  // image and mask
    Put16(body, 1);
    Put16(body, 32);
    for (int i = 0; i < 6; ++i) Put32(body, 0);
    // Little-endian order stores the colour as blue, green, red, alpha. With one colour
    // throughout, the bottom-up row order makes no difference.
    for (int i = 0; i < side * side; ++i) Put32(body, colour);
    // The mask has one bit per pixel in rows padded to 32 bits, so sides 2 and 4 both take 4 bytes
    // a row. Zero bits leave the pixel opaque.
    const int mask_row = ((side + 31) / 32) * 4;
    body.insert(body.end(), static_cast<size_t>(mask_row * side), 0);
    bodies.push_back(body);
  }
  // Bodies follow a 6-byte header and 16 bytes per entry. With two images the first starts at 38;
  // for side 2 it is 40 + 16 + 8 = 64 bytes long, so the second starts at 102.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // Width and height have one byte each, so a side must stay below 256.
    b.push_back(static_cast<std::uint8_t>(images[i].first));
    b.push_back(static_cast<std::uint8_t>(images[i].first));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const Bytes& body : bodies) b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A PCX header; `data` is the run-length encoded picture.
Bytes MakePcx(int width, int height, int bits, int planes, int line_bytes, const Bytes& data) {
  // The zero fill also sets the left and top edges to 0 and leaves the 16-colour palette at bytes
  // 16 to 63 black until a test writes to it.
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = static_cast<std::uint8_t>(bits);
  // The header holds the last column and row, not the size: width 3 is stored as 2. Low byte
  // first.
  b[8] = static_cast<std::uint8_t>(width - 1);
  b[9] = static_cast<std::uint8_t>((width - 1) >> 8);
  b[10] = static_cast<std::uint8_t>(height - 1);
  b[11] = static_cast<std::uint8_t>((height - 1) >> 8);
  b[65] = static_cast<std::uint8_t>(planes);
  // Bytes per line and plane. The high byte at 67 stays zero, so the value must fit in 255.
  b[66] = static_cast<std::uint8_t>(line_bytes);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A 256-colour file keeps its palette behind the picture data, not in the header. The three
// indices used get distinct colours, so a misplaced palette or a shifted row shows up in the
// pixels.
Bytes Pcx256() {
  // Row 0: a run of three 1s and a pad byte; row 1: 2, 200 (a value with its two top
  // bits set must travel as a run of one), 2 and a pad byte.
  Bytes b = MakePcx(3, 2, 8, 1, 4, {0xC3, 0x01, 0x00, 0x02, 0xC1, 0xC8, 0x02, 0x00});
  // This marker stands right before the palette, 769 bytes from the end of the file.
  b.push_back(0x0C);
  Bytes palette(768, 0);
  // Entry n occupies bytes 3n to 3n + 2, so index 200 is written at 600 to 602.
  auto set = [&](int index, std::uint32_t rgb) {
    palette[static_cast<size_t>(index) * 3] = static_cast<std::uint8_t>(rgb >> 16);
    palette[static_cast<size_t>(index) * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    palette[static_cast<size_t>(index) * 3 + 2] = static_cast<std::uint8_t>(rgb);
  };
  set(1, kRed);
  set(2, kGreen);
  set(200, kBlue);
  b.insert(b.end(), palette.begin(), palette.end());
  return b;
}

// Returns a copy, so it may be called on a temporary result, as the GIF test does.
std::vector<std::uint32_t> Pixels(const DecodedPicture& d) { return d.picture.pixels; }

// Letter case, a leading path and an icon index in brackets must not affect the choice; a missing
// or unlisted extension gives kUnknown.
TEST(PictureFormatTest, ExtensionChoosesTheReader) {
  struct Case {
    const char* name;
    PictureFormat format;
  } cases[] = {
      {"TRUMPET.GIF", PictureFormat::kGif},     {"c:\\pics\\x.Bmp", PictureFormat::kBmp},
      {"EXIT.ICO[2]", PictureFormat::kIcon},    {"photo.jpeg", PictureFormat::kJpeg},
      {"photo.JPG", PictureFormat::kJpeg},      {"old.pcx", PictureFormat::kPcx},
      {"noextension", PictureFormat::kUnknown}, {"page.TMP", PictureFormat::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFromName(c.name), c.format) << c.name;
}

TEST(PictureDecodeTest, GifPixelsAndSize) {
  const Bytes gif = MakeGif(2, 2, {0, 1, 2, 3}, {kRed, kGreen, kBlue, kWhite});
  const DecodedPicture d = DecodePicture(gif, PictureFormat::kGif);
  ASSERT_TRUE(d.Ok()) << d.error;
  EXPECT_EQ(d.picture.NaturalSize(), (Size{2, 2}));
  EXPECT_EQ(Pixels(d), (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kWhite}));
  // This call is given no format, so the bytes alone must lead to the same pixels.
  EXPECT_EQ(Pixels(DecodePictureAnyFormat(gif)), Pixels(d));
}

TEST(PictureDecodeTest, BmpRowsAreStoredBottomUp) {
  // The two rows differ and each has three padding bytes, so a decoder that keeps the file's row
  // order or ignores the padding gives other pixels.
  const std::vector<std::uint32_t> pixels = {kRed, kGreen, kBlue, kBlue, kWhite, kRed};
  const DecodedPicture d = DecodePicture(MakeBmp(3, 2, pixels), PictureFormat::kBmp);
  ASSERT_TRUE(d.Ok()) << d.error;
  EXPECT_EQ(d.picture.NaturalSize(), (Size{3, 2}));
  EXPECT_EQ(Pixels(d), pixels);
}

// The entries differ in both size and colour, so picking the wrong one cannot pass. Without an
// index the first image is decoded; 2 is one past the last, and it and -1 must fail instead of
// falling back to an image.
TEST(PictureDecodeTest, IconIndexPicksOneImageOfTheFile) {
  const Bytes ico = MakeIco({{2, kRed}, {4, kBlue}});
  const DecodedPicture first = DecodePicture(ico, PictureFormat::kIcon);
  ASSERT_TRUE(first.Ok()) << first.error;
  EXPECT_EQ(first.picture.NaturalSize(), (Size{2, 2}));
  EXPECT_EQ(first.picture.At(1, 1), kRed);
  const DecodedPicture second = DecodePicture(ico, PictureFormat::kIcon, 1);
  ASSERT_TRUE(second.Ok()) << second.error;
  EXPECT_EQ(second.picture.NaturalSize(), (Size{4, 4}));
  EXPECT_EQ(second.picture.At(3, 0), kBlue);
  EXPECT_FALSE(DecodePicture(ico, PictureFormat::kIcon, 2).Ok());
  EXPECT_FALSE(DecodePicture(ico, PictureFormat::kIcon, -1).Ok());
}

TEST(PictureDecodeTest, JpegThroughTheToolkitsEncoder) {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 30));
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(image));
  const Bytes jpeg(encoded.begin(), encoded.end());
  const DecodedPicture d = DecodePicture(jpeg, PictureFormat::kJpeg);
  ASSERT_TRUE(d.Ok()) << d.error;
  EXPECT_EQ(d.picture.NaturalSize(), (Size{16, 8}));
  // JPEG is lossy, so a pixel in the middle of the plain area is compared with a tolerance of 12
  // per channel.
  const std::uint32_t p = d.picture.At(8, 4);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 12);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 30, 12);
}

TEST(PcxDecodeTest, ColourLayouts) {
  struct Case {
    const char* name;
    Bytes file;
    Size size;
    std::vector<std::uint32_t> pixels;
  };
  // Each row holds the red, green and blue planes in turn, two bytes each: FF 00, 00 FF, 00 00.
  // Every FF has its two top bits set and so travels as C1 FF. Reading down the planes gives red,
  // then green.
  Bytes rgb = MakePcx(2, 1, 8, 3, 2, {0xC1, 0xFF, 0x00, 0x00, 0xC1, 0xFF, 0x00, 0x00});
  // The first plane supplies bit 0 of the colour index and the fourth bit 3; the leftmost pixel is
  // the top bit of a byte. Pixel 0 is set in planes 0 and 3, so 1 + 8 = 9; pixel 1 in planes 1 and
  // 2, so 2 + 4 = 6.
  Bytes ega = MakePcx(2, 1, 1, 4, 2, {0x80, 0x00, 0x40, 0x00, 0x40, 0x00, 0x80, 0x00});
  for (int i = 0; i < 3; ++i) ega[16 + 9 * 3 + i] = i == 2 ? 0xFF : 0x00;  // 9: blue
  ega[16 + 6 * 3] = 0xFF;                                                  // 6: red
  // 0xA0 is 1010 0000 in binary. Only one of its two top bits is set, so it counts as plain data
  // and not as a run.
  Bytes mono = MakePcx(3, 1, 1, 1, 2, {0xA0, 0x00});                       // 1 0 1
  const Case cases[] = {
      {"256 colours with palette", Pcx256(), {3, 2}, {kRed, kRed, kRed, kGreen, kBlue, kGreen}},
      {"24-bit in three planes", rgb, {2, 1}, {kRed, kGreen}},
      {"16 colours in four planes", ega, {2, 1}, {kBlue, kRed}},
      {"monochrome", mono, {3, 1}, {kWhite, 0xFF000000, kWhite}},
  };
  for (const Case& c : cases) {
    const DecodedPicture d = DecodePicture(c.file, PictureFormat::kPcx);
    ASSERT_TRUE(d.Ok()) << c.name << ": " << d.error;
    EXPECT_EQ(d.picture.NaturalSize(), c.size) << c.name;
    EXPECT_EQ(Pixels(d), c.pixels) << c.name;
  }
}

TEST(PcxDecodeTest, DamagedFilesAreRefusedWithAReason) {
  Bytes no_palette = Pcx256();
  // Cuts the marker and the 768 palette bytes, leaving the picture data whole.
  no_palette.resize(no_palette.size() - 769);
  // The data yields the first row of four bytes and nothing for the second.
  Bytes truncated = MakePcx(3, 2, 8, 1, 4, {0xC3, 0x01, 0x00});
  // The run announces six bytes, exactly the three planes of two bytes the row needs, but the
  // value to repeat is absent.
  Bytes run_without_value = MakePcx(1, 1, 8, 3, 2, {0xC6});
  Bytes huge = MakePcx(3, 2, 8, 1, 4, {});
  huge[8] = 0x40;
  huge[9] = 0x9C;  // xmax 40000
  Bytes inverted = MakePcx(3, 2, 8, 1, 4, {});
  inverted[4] = 9;  // xmin beyond xmax
  // Twenty pixels of 8 bits need 20 bytes a line, and the header states 4.
  Bytes short_lines = MakePcx(20, 1, 8, 1, 4, {});
  Bytes two_planes = MakePcx(2, 1, 8, 2, 2, {});
  Bytes not_pcx = Pcx256();
  // Only the first byte differs from a valid file, so the refusal must come from the signature.
  not_pcx[0] = 0x0B;
  const std::pair<const char*, Bytes> cases[] = {
      {"header only", Bytes(100, 0x0A)},
      {"256-colour palette missing", no_palette},
      {"data truncated", truncated},
      {"run count at the end", run_without_value},
      {"too large", huge},
      {"empty rectangle", inverted},
      {"lines shorter than the width", short_lines},
      {"two planes of 8 bits", two_planes},
      {"wrong signature", not_pcx},
  };
  // A refusal has three parts: not Ok, a message, and no partly decoded picture left behind.
  for (const auto& [name, file] : cases) {
    const DecodedPicture d = DecodePicture(file, PictureFormat::kPcx);
    EXPECT_FALSE(d.Ok()) << name;
    EXPECT_FALSE(d.error.empty()) << name;
    EXPECT_TRUE(d.picture.Empty()) << name;
  }
}

// Every prefix of every valid file, and bytes flipped at random, decode or fail cleanly
// (the sanitizers catch any access out of bounds).
TEST(PictureDecodeTest, TruncatedAndCorruptedPicturesNeverCrash) {
  const std::pair<PictureFormat, Bytes> files[] = {
      {PictureFormat::kGif, MakeGif(2, 2, {0, 1, 2, 3}, {kRed, kGreen, kBlue, kWhite})},
      {PictureFormat::kBmp, MakeBmp(3, 2, {kRed, kGreen, kBlue, kBlue, kWhite, kRed})},
      {PictureFormat::kIcon, MakeIco({{2, kRed}, {4, kBlue}})},
      {PictureFormat::kPcx, Pcx256()},
  };
  // A fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (const auto& [format, file] : files) {
    // Starts with an empty file and stops one byte short of the whole one.
    for (size_t length = 0; length < file.size(); ++length) {
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(length));
      const DecodedPicture d = DecodePicture(prefix, format);
      // A shortened file may still decode, for instance when only trailing bytes are gone. What
      // counts is that the result and the picture agree.
      if (d.Ok()) EXPECT_FALSE(d.picture.Empty());
      else EXPECT_TRUE(d.picture.Empty());
    }
    for (int round = 0; round < 200; ++round) {
      Bytes damaged = file;
      for (int flips = 0; flips < 3; ++flips) {
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      }
      const DecodedPicture d = DecodePicture(damaged, format);
      if (d.Ok()) {
        // Damage to the header can change the size. Whatever it becomes, there must be exactly one
        // pixel per position, or reading by coordinates would leave the vector.
        EXPECT_EQ(d.picture.pixels.size(), static_cast<size_t>(d.picture.width) * d.picture.height);
      }
    }
  }
  EXPECT_FALSE(DecodePicture({}, PictureFormat::kGif).Ok());
  EXPECT_FALSE(DecodePictureAnyFormat(Bytes{'x', 'y', 'z'}).Ok());
  EXPECT_FALSE(DecodePicture(Bytes{1, 2, 3}, PictureFormat::kUnknown).Ok());
}

TEST(BuiltinTest, IconsOfBothSetsAndCursors) {
  for (int id : {32512, 32513, 32514, 32515, 32516}) {
    EXPECT_FALSE(BuiltinIcon(kBuiltinSystemSet, id).Empty()) << id;
  }
  for (int id = 32512; id <= 32533; ++id) {
    EXPECT_FALSE(BuiltinIcon(kBuiltinProgramSet, id).Empty()) << id;
  }
  for (int id = 32640; id <= 32646; ++id) {
    EXPECT_FALSE(BuiltinIcon(kBuiltinProgramSet, id).Empty()) << id;
  }
  // The ids next to the two filled ranges, after 32533 and before 32640, must give an empty
  // picture, as must an unknown set.
  EXPECT_TRUE(BuiltinIcon(kBuiltinProgramSet, 32534).Empty());
  EXPECT_TRUE(BuiltinIcon(kBuiltinProgramSet, 32639).Empty());
  EXPECT_TRUE(BuiltinIcon(3, 32512).Empty());

  EXPECT_EQ(BuiltinCursor(kBuiltinSystemSet, 32513), CursorShape::kIBeam);
  EXPECT_EQ(BuiltinCursor(kBuiltinSystemSet, 32514), CursorShape::kWait);
  EXPECT_EQ(BuiltinCursor(kBuiltinSystemSet, 32644), CursorShape::kSizeWe);
  EXPECT_EQ(BuiltinCursor(kBuiltinSystemSet, 32649), CursorShape::kHand);
  EXPECT_EQ(BuiltinCursor(kBuiltinProgramSet, 32645), CursorShape::kSizeNs);
  // An id without a cursor falls back to the arrow, whereas an unknown icon id gives an empty
  // picture.
  EXPECT_EQ(BuiltinCursor(kBuiltinSystemSet, 1), CursorShape::kArrow);
}

}  // namespace
}  // namespace cantaro::platform::gui
