/*
 * Writes sample files of about one second in eight audio formats and tags them with TagLib. Each
 * format has a function that builds its bytes in memory, and Stream chooses among them.
 * WriteSilence puts those bytes on disk untagged. WriteSample calls it first, then opens the same
 * path with the TagLib class for the format and saves the tags, so each call starts from a fresh
 * file. The headers give a length, but not every stream holds audio that a decoder could play.
 */
#include "tests/audio/audio_samples.h"

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// GCC 12 at -O2 reports overflows in the growth of these small byte vectors that cannot
// happen (its known -Wstringop-overflow false positive on inlined vector inserts).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif

namespace cantaro::test {
namespace {

using Bytes = std::vector<uint8_t>;
using audio::Format;

// Also the number of samples and, at one byte per sample, of data bytes. The AIFF rate is written
// out by hand below and must be changed with it.
constexpr uint32_t kRate = 8000;  // one second of 8-bit mono at 8 kHz

// Low byte first, the order of RIFF, Ogg and ASF: 8000 (0x1F40) in 4 bytes gives 40 1F 00 00. Bits
// beyond n bytes are dropped.
void Le(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// High byte first, the order of AIFF, FLAC and MP4: the same 8000 gives 00 00 1F 40.
void Be(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
void Zeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// A box of an MP4 file: 32-bit size, type, payload.
Bytes Box(std::string_view type, const Bytes& payload) {
  Bytes b;
  b.reserve(payload.size() + 8);
  Be(b, payload.size() + 8, 4);
  Text(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Wav() {
  Bytes b;
  Text(b, "RIFF");
  // Counts all that follows this field: "WAVE" (4), the fmt chunk with its header (24), the data
  // header (8) and 8000 samples, 8036 in all.
  Le(b, 4 + 24 + 8 + kRate, 4);
  Text(b, "WAVEfmt ");
  Le(b, 16, 4);
  Le(b, 1, 2);  // PCM
  Le(b, 1, 2);  // mono
  Le(b, kRate, 4);
  Le(b, kRate, 4);  // bytes per second
  Le(b, 1, 2);      // block align
  Le(b, 8, 2);      // bits
  Text(b, "data");
  Le(b, kRate, 4);
  // 8-bit WAV samples are unsigned, so silence is the middle value 0x80; the signed samples of
  // AIFF use 0.
  b.insert(b.end(), kRate, 0x80);
  return b;
}

Bytes Aiff() {
  Bytes comm;
  Be(comm, 1, 2);      // channels
  Be(comm, kRate, 4);  // sample frames
  Be(comm, 8, 2);      // bits
  // 8000 as an 80-bit extended number: exponent 16383 + 12, mantissa 8000 << 51.
  Be(comm, 0x400B, 2);
  Be(comm, 0xFA00000000000000ull, 8);
  Bytes ssnd;
  Be(ssnd, 0, 4);
  Be(ssnd, 0, 4);
  Zeros(ssnd, kRate);
  Bytes form;
  Text(form, "AIFF");
  Text(form, "COMM");
  Be(form, comm.size(), 4);
  form.insert(form.end(), comm.begin(), comm.end());
  Text(form, "SSND");
  Be(form, ssnd.size(), 4);
  form.insert(form.end(), ssnd.begin(), ssnd.end());
  Bytes b;
  Text(b, "FORM");
  Be(b, form.size(), 4);
  b.insert(b.end(), form.begin(), form.end());
  return b;
}

// MPEG-1 layer III frames of 32 kbit/s at 44.1 kHz, mono, 104 bytes each, silent.
Bytes Mp3() {
  Bytes b;
  // A frame holds 1152 samples, so 39 give 44928, or 1.02 seconds at 44.1 kHz.
  for (int frame = 0; frame < 39; ++frame) {
    Be(b, 0xFFFB10C0u, 4);
    // With the 4 header bytes this makes 104, the whole part of 144 * 32000 / 44100; the next
    // header must start exactly there.
    Zeros(b, 100);
  }
  return b;
}

Bytes Flac() {
  Bytes b;
  Text(b, "fLaC");
  b.push_back(0x80);  // last metadata block, STREAMINFO
  Be(b, 34, 3);
  Be(b, 4096, 2);
  Be(b, 4096, 2);
  Be(b, 0, 3);
  Be(b, 0, 3);
  // Rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36).
  Be(b, (uint64_t{kRate} << 44) | (uint64_t{7} << 36) | kRate, 8);
  Zeros(b, 16);  // MD5 of the samples: not given
  // One frame header of a constant subframe of silence would follow; TagLib does not
  // decode audio, a few bytes of stream stand for it.
  Be(b, 0xFFF8, 2);
  Zeros(b, 14);
  return b;
}

// The checksum of Ogg: it starts at 0, takes the high bit first and has no final inversion, so the
// CRC-32 of zlib gives other values.
uint32_t OggCrc(const Bytes& page) {
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= uint32_t{byte} << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// One Ogg page holding whole packets (each below 255 * 255 bytes).
Bytes OggPage(uint8_t flags, uint64_t granule, uint32_t sequence,
              const std::vector<Bytes>& packets) {
  Bytes lacing;
  Bytes body;
  for (const Bytes& p : packets) {
    size_t n = p.size();
    // A packet's length is a run of 255s ended by a smaller value: 300 becomes 255, 45 and 255
    // becomes 255, 0. The closing 0 is needed, since a final 255 says the packet goes on.
    while (n >= 255) {
      lacing.push_back(255);
      n -= 255;
    }
    lacing.push_back(static_cast<uint8_t>(n));
    body.insert(body.end(), p.begin(), p.end());
  }
  Bytes page;
  page.reserve(27 + lacing.size() + body.size());
  Text(page, "OggS");
  page.push_back(0);
  page.push_back(flags);
  Le(page, granule, 8);
  Le(page, 0x43414E54, 4);  // stream serial number
  Le(page, sequence, 4);
  Le(page, 0, 4);  // CRC, filled below
  page.push_back(static_cast<uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  page.insert(page.end(), body.begin(), body.end());
  const uint32_t crc = OggCrc(page);
  // The field starts at 22 = 4 + 1 + 1 + 8 + 4 + 4. It had to be zero while the sum was taken, as
  // readers compute it with these bytes zeroed.
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return page;
}

Bytes Vorbis() {
  Bytes id;
  id.push_back(1);
  Text(id, "vorbis");
  Le(id, 0, 4);
  id.push_back(1);
  Le(id, kRate, 4);
  Le(id, 0, 4);
  Le(id, 16000, 4);
  Le(id, 0, 4);
  id.push_back(0xB8);  // block sizes 256 and 2048
  id.push_back(1);
  Bytes comments;
  comments.push_back(3);
  Text(comments, "vorbis");
  Le(comments, 4, 4);
  Text(comments, "test");
  Le(comments, 0, 4);
  comments.push_back(1);
  Bytes setup;
  setup.push_back(5);
  Text(setup, "vorbis");
  // Zeros stand where the codebooks belong: enough for reading tags and length, not for decoding.
  Zeros(setup, 16);
  Bytes audio(40, 0);
  // Flag 0x02 marks the first page, which holds the id packet alone as Vorbis in Ogg requires, and
  // 0x04 the last, whose granule of 8000 at 8000 Hz is one second.
  return Concat({OggPage(0x02, 0, 0, {id}), OggPage(0, 0, 1, {comments, setup}),
                 OggPage(0x04, kRate, 2, {audio})});
}

Bytes Opus() {
  Bytes head;
  Text(head, "OpusHead");
  head.push_back(1);
  head.push_back(1);
  Le(head, 0, 2);  // pre-skip
  // Only the rate of the source; Opus positions always count at 48 kHz, so 48000 on the last page
  // less a pre-skip of 0 is one second.
  Le(head, 48000, 4);
  Le(head, 0, 2);
  head.push_back(0);
  Bytes tags;
  Text(tags, "OpusTags");
  Le(tags, 4, 4);
  Text(tags, "test");
  Le(tags, 0, 4);
  Bytes audio(40, 0);
  return Concat(
      {OggPage(0x02, 0, 0, {head}), OggPage(0, 0, 1, {tags}), OggPage(0x04, 48000, 2, {audio})});
}

Bytes Mp4() {
  Bytes ftyp;
  Text(ftyp, "M4A ");
  Be(ftyp, 0, 4);
  Text(ftyp, "M4A mp42isom");
  Bytes mvhd;
  Be(mvhd, 0, 4);  // version and flags
  Be(mvhd, 0, 4);
  Be(mvhd, 0, 4);
  Be(mvhd, 1000, 4);  // time scale
  Be(mvhd, 1000, 4);  // duration
  Be(mvhd, 0x00010000, 4);
  Be(mvhd, 0x0100, 2);
  Zeros(mvhd, 10);
  for (uint32_t m : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) Be(mvhd, m, 4);
  Zeros(mvhd, 24);
  Be(mvhd, 2, 4);
  Bytes mdhd;
  Be(mdhd, 0, 4);
  Be(mdhd, 0, 4);
  Be(mdhd, 0, 4);
  Be(mdhd, kRate, 4);
  Be(mdhd, kRate, 4);
  Be(mdhd, 0x55C4, 2);  // "und"
  Be(mdhd, 0, 2);
  Bytes hdlr;
  Be(hdlr, 0, 4);
  Be(hdlr, 0, 4);
  Text(hdlr, "soun");
  Zeros(hdlr, 12);
  hdlr.push_back(0);
  Bytes mp4a;
  Zeros(mp4a, 6);
  Be(mp4a, 1, 2);  // data reference
  Zeros(mp4a, 8);
  Be(mp4a, 1, 2);  // channels
  Be(mp4a, 16, 2);
  Be(mp4a, 0, 4);
  Be(mp4a, uint64_t{kRate} << 16, 4);
  Bytes stsd;
  Be(stsd, 0, 4);
  Be(stsd, 1, 4);
  stsd = Concat({stsd, Box("mp4a", mp4a)});
  // No chunk offset table is written, so no stored position goes stale when saving tags makes moov
  // longer and moves mdat.
  const Bytes moov = Box(
      "moov",
      Concat({Box("mvhd", mvhd),
              Box("trak", Box("mdia", Concat({Box("mdhd", mdhd), Box("hdlr", hdlr),
                                              Box("minf", Box("stbl", Box("stsd", stsd)))})))}));
  return Concat({Box("ftyp", ftyp), moov, Box("mdat", Bytes(32, 0))});
}

// An ASF GUID in its stored byte order (the first three groups little-endian).
void Guid(Bytes& b, std::string_view text) {
  // Reads n hex digits at a position that skips the dashes of the 8-4-4-4-12 form; "8CABDCA1" is
  // then stored as A1 DC AB 8C.
  auto hex = [&](size_t at, int n) {
    return std::stoull(std::string(text.substr(at, static_cast<size_t>(n))), nullptr, 16);
  };
  Le(b, hex(0, 8), 4);
  Le(b, hex(9, 4), 2);
  Le(b, hex(14, 4), 2);
  Be(b, hex(19, 4), 2);
  Be(b, hex(24, 12), 6);
}

Bytes Wma() {
  Bytes file_properties;
  Guid(file_properties, "8CABDCA1-A947-11CF-8EE4-00C00C205365");
  // Object sizes include the 24 bytes of GUID and size; 80 bytes of fields follow here.
  Le(file_properties, 24 + 80, 8);
  Zeros(file_properties, 16);                       // file id
  Le(file_properties, 0, 8);                        // file size
  Le(file_properties, 0, 8);                        // creation date
  Le(file_properties, 1, 8);                        // data packets
  // 40,000,000 units are 4 seconds, of which the preroll below takes 3, so a reader finds 1
  // second.
  Le(file_properties, 10'000'000 + 30'000'000, 8);  // play duration, 100 ns (with preroll)
  Le(file_properties, 10'000'000, 8);               // send duration
  Le(file_properties, 3000, 8);                     // preroll, ms
  Le(file_properties, 2, 4);                        // seekable
  Le(file_properties, 64, 4);
  Le(file_properties, 64, 4);
  Le(file_properties, 8000, 4);
  Bytes stream_properties;
  Guid(stream_properties, "B7DC0791-A9B7-11CF-8EE6-00C00C205365");
  Le(stream_properties, 24 + 54 + 18, 8);
  Guid(stream_properties, "F8699E40-5B4D-11CF-A8FD-00805F5C442B");  // audio
  Guid(stream_properties, "20FB5700-5B55-11CF-A8FD-00805F5C442B");  // no error correction
  Le(stream_properties, 0, 8);
  Le(stream_properties, 18, 4);
  Le(stream_properties, 0, 4);
  Le(stream_properties, 1, 2);
  Le(stream_properties, 0, 4);
  Le(stream_properties, 0x0161, 2);  // WMA 2
  Le(stream_properties, 1, 2);
  Le(stream_properties, kRate, 4);
  Le(stream_properties, 1000, 4);
  Le(stream_properties, 64, 2);
  Le(stream_properties, 16, 2);
  Le(stream_properties, 0, 2);
  Bytes b;
  Guid(b, "75B22630-668E-11CF-A6D9-00AA0062CE6C");
  // The header object's own part is 16 + 8 + 4 + 1 + 1 = 30 bytes; with 104 and 96 for the two
  // objects inside, the size is 230.
  Le(b, 30 + file_properties.size() + stream_properties.size(), 8);
  Le(b, 2, 4);
  b.push_back(1);
  b.push_back(2);
  b.insert(b.end(), file_properties.begin(), file_properties.end());
  b.insert(b.end(), stream_properties.begin(), stream_properties.end());
  Guid(b, "75B22636-668E-11CF-A6D9-00AA0062CE6C");  // the data object
  Le(b, 50 + 64, 8);
  Zeros(b, 16);
  Le(b, 1, 8);
  b.push_back(1);
  b.push_back(1);
  Zeros(b, 64);
  return b;
}

Bytes Stream(Format format) {
  switch (format) {
    case Format::kMp3: return Mp3();
    case Format::kFlac: return Flac();
    case Format::kOggVorbis: return Vorbis();
    case Format::kOpus: return Opus();
    case Format::kMp4: return Mp4();
    case Format::kWav: return Wav();
    case Format::kAiff: return Aiff();
    case Format::kWma: return Wma();
  }
  return {};
}

// The encoding is named because TagLib takes a std::string as Latin-1 by default.
TagLib::String Utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

void Put(TagLib::PropertyMap& map, const char* key, const std::string& value) {
  // An empty field leaves the key out, so the file lacks that tag instead of holding an empty one.
  if (!value.empty()) map.replace(key, TagLib::StringList(Utf8(value)));
}

TagLib::PropertyMap Properties(const SampleTags& tags) {
  TagLib::PropertyMap map;
  Put(map, "ARTIST", tags.artist);
  Put(map, "ALBUMARTIST", tags.album_artist);
  Put(map, "TITLE", tags.title);
  Put(map, "ALBUM", tags.album);
  Put(map, "DATE", tags.date);
  Put(map, "COMMENT", tags.comment);
  return map;
}

template <typename File>
bool Tag(const std::string& path, const SampleTags& tags) {
  File file(path.c_str());
  if (!file.isValid()) return false;
  file.setProperties(Properties(tags));
  return file.save();
}

}  // namespace

const char* SampleExtension(Format format) {
  switch (format) {
    case Format::kMp3: return ".mp3";
    case Format::kFlac: return ".flac";
    case Format::kOggVorbis: return ".ogg";
    case Format::kOpus: return ".opus";
    case Format::kMp4: return ".m4a";
    case Format::kWav: return ".wav";
    case Format::kAiff: return ".aiff";
    case Format::kWma: return ".wma";
  }
  return "";
}

bool WriteSilence(const std::string& path, Format format) {
  const Bytes bytes = Stream(format);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open or write also shows here: the stream stays in its failed state, and the result
  // is false.
  return static_cast<bool>(out.flush());
}

bool WriteSample(const std::string& path, Format format, const SampleTags& tags) {
  if (!WriteSilence(path, format)) return false;
  switch (format) {
    case Format::kMp3: {
      TagLib::MPEG::File file(path.c_str());
      if (!file.isValid()) return false;
      // This flag is read for MP3 alone. Either way StripOthers leaves just the one kind of tag in
      // the file.
      if (!tags.id3v1_only) {
        file.setProperties(Properties(tags));
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
      }
      // The argument true creates the tag when it is missing; the file owns it. ID3v1 has no album
      // artist field, so tags.album_artist is not written.
      TagLib::Tag* v1 = file.ID3v1Tag(true);
      v1->setArtist(Utf8(tags.artist));
      v1->setTitle(Utf8(tags.title));
      v1->setAlbum(Utf8(tags.album));
      v1->setComment(Utf8(tags.comment));
      // ID3v1 stores a year only: "2020-05-17" gives 2020 and an empty date gives 0, no year. A
      // date that does not start with a number makes stoul throw.
      v1->setYear(tags.date.empty() ? 0
                                    : static_cast<unsigned>(std::stoul(tags.date.substr(0, 4))));
      return file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers);
    }
    case Format::kFlac: return Tag<TagLib::FLAC::File>(path, tags);
    case Format::kOggVorbis: return Tag<TagLib::Ogg::Vorbis::File>(path, tags);
    case Format::kOpus: return Tag<TagLib::Ogg::Opus::File>(path, tags);
    case Format::kMp4: return Tag<TagLib::MP4::File>(path, tags);
    case Format::kWav: return Tag<TagLib::RIFF::WAV::File>(path, tags);
    case Format::kAiff: return Tag<TagLib::RIFF::AIFF::File>(path, tags);
    case Format::kWma: return Tag<TagLib::ASF::File>(path, tags);
  }
  return false;
}

}  // namespace cantaro::test
