#include "audio/tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace cantaro::audio {
namespace {

// TagLib's diagnostics would go to standard error; the importer reports its own reasons.
class QuietListener : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
  static QuietListener listener;
  static const bool installed = (TagLib::setDebugListener(&listener), true);
  (void)installed;
}

// A tag's text in UTF-8, without the byte-order mark some taggers leave at its start
// (an invisible character that would make the text differ from the one typed).
std::string Utf8(const TagLib::String& text) {
  std::string out = text.to8Bit(true);
  while (out.starts_with("\xEF\xBB\xBF")) out.erase(0, 3);
  return out;
}

std::string Joined(const TagLib::StringList& values) {
  std::string out;
  for (const TagLib::String& v : values) {
    std::string text = Utf8(v);
    if (text.empty()) continue;
    if (!out.empty()) out += "; ";
    out += text;
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Opens the TagLib file object of `format`; nullptr when TagLib refuses to construct it.
std::unique_ptr<TagLib::File> OpenAs(Format format, const char* path) {
  constexpr bool kProperties = true;
  constexpr auto kStyle = TagLib::AudioProperties::Average;
  switch (format) {
    case Format::kMp3: return std::make_unique<TagLib::MPEG::File>(path, kProperties, kStyle);
    case Format::kFlac: return std::make_unique<TagLib::FLAC::File>(path, kProperties, kStyle);
    case Format::kOggVorbis:
      return std::make_unique<TagLib::Ogg::Vorbis::File>(path, kProperties, kStyle);
    case Format::kOpus: return std::make_unique<TagLib::Ogg::Opus::File>(path, kProperties, kStyle);
    case Format::kMp4: return std::make_unique<TagLib::MP4::File>(path, kProperties, kStyle);
    case Format::kWav: return std::make_unique<TagLib::RIFF::WAV::File>(path, kProperties, kStyle);
    case Format::kAiff:
      return std::make_unique<TagLib::RIFF::AIFF::File>(path, kProperties, kStyle);
    case Format::kWma: return std::make_unique<TagLib::ASF::File>(path, kProperties, kStyle);
  }
  return nullptr;
}

// A readable regular file, checked before TagLib opens it: TagLib would block on a FIFO
// and says nothing about why a file cannot be opened.
bool CheckReadable(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) *error = "not a regular file";
  return regular;
}

ReadResult ReadAs(Format format, const std::string& path) {
  ReadResult result;
  std::unique_ptr<TagLib::File> file = OpenAs(format, path.c_str());
  if (!file || !file->isOpen()) {
    result.error = "cannot be read";
    return result;
  }
  // TagLib takes any bytes for an MP3 stream; one holds at least one frame.
  auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get());
  if (!file->isValid() || (mpeg && mpeg->firstFrameOffset() < 0)) {
    result.error = std::string("not a valid ") + FormatName(format) + " file";
    return result;
  }
  Tags& tags = result.tags;
  tags.format = format;
  if (const TagLib::Tag* tag = file->tag()) {
    tags.artist = Utf8(tag->artist());
    tags.title = Utf8(tag->title());
    tags.album = Utf8(tag->album());
    tags.comment = Utf8(tag->comment());
    if (tag->year() != 0) tags.date = std::to_string(tag->year());
  }
  const TagLib::PropertyMap properties = file->properties();
  // A tag of several values (two artists) gives them joined by "; ", where the tag's
  // own text would run them together with a blank.
  for (auto [name, text] : {std::pair{"ARTIST", &tags.artist}, std::pair{"TITLE", &tags.title},
                            std::pair{"ALBUM", &tags.album}})
    if (auto it = properties.find(name); it != properties.end() && it->second.size() > 1)
      *text = Joined(it->second);
  if (auto it = properties.find("ALBUMARTIST"); it != properties.end())
    tags.album_artist = Joined(it->second);
  // The full date where the tag holds one (the tag's year alone otherwise).
  if (auto it = properties.find("DATE"); it != properties.end()) {
    std::string date = Joined(it->second);
    if (!date.empty()) tags.date = date;
  }
  if (const TagLib::AudioProperties* audio = file->audioProperties())
    tags.duration_ms = audio->lengthInMilliseconds() > 0 ? audio->lengthInMilliseconds() : 0;
  result.ok = true;
  return result;
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::kMp3: return "MP3";
    case Format::kFlac: return "FLAC";
    case Format::kOggVorbis: return "Ogg Vorbis";
    case Format::kOpus: return "Opus";
    case Format::kMp4: return "MP4";
    case Format::kWav: return "WAV";
    case Format::kAiff: return "AIFF";
    case Format::kWma: return "WMA";
  }
  return "?";
}

std::optional<Format> FormatOfName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string ext = Lower(name.substr(dot + 1));
  if (ext == "mp3") return Format::kMp3;
  if (ext == "flac") return Format::kFlac;
  if (ext == "ogg" || ext == "oga") return Format::kOggVorbis;
  if (ext == "opus") return Format::kOpus;
  if (ext == "m4a" || ext == "m4b" || ext == "mp4") return Format::kMp4;
  if (ext == "wav") return Format::kWav;
  if (ext == "aif" || ext == "aiff" || ext == "aifc") return Format::kAiff;
  if (ext == "wma" || ext == "asf") return Format::kWma;
  return std::nullopt;
}

ReadResult ReadTags(const std::string& path) {
  SilenceTagLib();
  ReadResult result;
  const std::optional<Format> format = FormatOfName(path);
  if (!format) {
    result.error = "not an audio file";
    return result;
  }
  if (!CheckReadable(path, &result.error)) return result;
  try {
    result = ReadAs(*format, path);
    // An Ogg file may carry Opus instead of Vorbis.
    if (!result.ok && *format == Format::kOggVorbis) {
      ReadResult opus = ReadAs(Format::kOpus, path);
      if (opus.ok) return opus;
      result.error = "not a valid Ogg Vorbis or Opus file";
    }
  } catch (const std::exception& e) {
    result = ReadResult{};
    result.error = std::string("cannot be read: ") + e.what();
  }
  return result;
}

}  // namespace cantaro::audio
