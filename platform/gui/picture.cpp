// Picture decoding: the toolkit's readers for GIF, BMP, JPEG and ICO, ours for PCX and
// for placeable metafiles (metafile.h).
#include "platform/gui/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cctype>
#include <string>

#include "platform/gui/metafile.h"
#include "platform/gui/pcx.h"
#include "platform/gui/qt_convert.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

// Takes what follows the last dot and upper-cases it, so that FormatFromName compares against one
// spelling: "logo.gif" gives "GIF". A name without a dot gives an empty string, which matches no
// format there.
std::string UpperExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  // A trailing icon index ("EXIT.ICO[2]") is not part of the extension.
  if (const size_t bracket = ext.find('['); bracket != std::string::npos) ext.resize(bracket);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // signed char above 127 would become.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

DecodedPicture Fail(std::string why) { return DecodedPicture{{}, std::move(why)}; }

// Reads one image of the file with the toolkit reader named by `format`. Each failure becomes an
// error text with the format in front. An index below 0, or at or past the image count, is an
// error: with 3 images, 0 to 2 are accepted.
DecodedPicture DecodeWithReader(std::span<const std::uint8_t> bytes, const char* format,
                                int index) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Holds the reader to the named format; otherwise the toolkit could choose a different one from
  // the content.
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  if (!reader.canRead()) return Fail(std::string(format) + " picture: not readable");
  // Index 0 is read without asking for the count, since a format without several images may report
  // a count of 0.
  if (index > 0) {
    const int count = reader.imageCount();
    if (index >= count || !reader.jumpToImage(index)) {
      return Fail(std::string(format) + " picture: no image " + std::to_string(index));
    }
  } else if (index < 0) {
    return Fail(std::string(format) + " picture: no image " + std::to_string(index));
  }
  // The size announced by the file is tested before the pixels are decoded, so an oversized
  // picture is refused before memory is taken for it.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) {
    return Fail(std::string(format) + " picture: too large");
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    return Fail(std::string(format) + " picture: " + reader.errorString().toStdString());
  }
  // Repeated on the decoded image, because a reader that cannot tell the size in advance skips the
  // test above.
  if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) {
    return Fail(std::string(format) + " picture: too large");
  }
  return DecodedPicture{FromQt(image), {}};
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  const QImage image = ToQt(picture);
  if (image.isNull()) return {};
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

PictureFormat FormatFromName(std::string_view name) {
  const std::string ext = UpperExtension(name);
  if (ext == "GIF") return PictureFormat::kGif;
  if (ext == "BMP" || ext == "DIB") return PictureFormat::kBmp;
  if (ext == "PCX") return PictureFormat::kPcx;
  if (ext == "JPG" || ext == "JPEG" || ext == "JPE") return PictureFormat::kJpeg;
  if (ext == "ICO" || ext == "CUR") return PictureFormat::kIcon;
  return PictureFormat::kUnknown;
}

DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format,
                             int icon_index) {
  if (bytes.empty()) return Fail("picture is empty");
  switch (format) {
    case PictureFormat::kGif: return DecodeWithReader(bytes, "gif", 0);
    case PictureFormat::kBmp: return DecodeWithReader(bytes, "bmp", 0);
    case PictureFormat::kJpeg: return DecodeWithReader(bytes, "jpeg", 0);
    // Icons are the one format that uses `icon_index`; for the others it is ignored and the first
    // image is read.
    case PictureFormat::kIcon: return DecodeWithReader(bytes, "ico", icon_index);
    case PictureFormat::kPcx: return DecodePcx(bytes);
    case PictureFormat::kPlaceableMetafile: return RenderPlaceableFile(bytes);
    // Leaves the switch for the error below, where a value outside the enumeration ends up too.
    case PictureFormat::kUnknown: break;
  }
  return Fail("unknown picture format");
}

DecodedPicture DecodePictureAnyFormat(std::span<const std::uint8_t> bytes) {
  // Compares the leading bytes with a signature; input shorter than the signature does not match,
  // so nothing is read past the end.
  auto starts = [&](std::initializer_list<std::uint8_t> sig) {
    if (bytes.size() < sig.size()) return false;
    size_t i = 0;
    for (std::uint8_t b : sig) {
      if (bytes[i++] != b) return false;
    }
    return true;
  };
  if (IsPlaceableFile(bytes)) return DecodePicture(bytes, PictureFormat::kPlaceableMetafile);
  if (starts({'G', 'I', 'F', '8'})) return DecodePicture(bytes, PictureFormat::kGif);
  if (starts({'B', 'M'})) return DecodePicture(bytes, PictureFormat::kBmp);
  if (starts({0xFF, 0xD8, 0xFF})) return DecodePicture(bytes, PictureFormat::kJpeg);
  // The third byte tells icons (1) from cursors (2); the same reader takes both.
  if (starts({0x00, 0x00, 0x01, 0x00}) || starts({0x00, 0x00, 0x02, 0x00})) {
    return DecodePicture(bytes, PictureFormat::kIcon);
  }
  // Tested last because a single byte is the weakest signature. DecodePcx then checks the rest of
  // the header and may still refuse the bytes.
  if (starts({0x0A})) return DecodePicture(bytes, PictureFormat::kPcx);
  return Fail("unknown picture format");
}

}  // namespace cantaro::platform::gui
