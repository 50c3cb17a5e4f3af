/*
 * Builds the static declaration of the song file, in which the file, its keys, its memo and the
 * record buffer point at one another, and hands out their addresses. Record and memo contents are
 * reached through ThreadInstance, which leads from the declaration to the calling thread's own
 * copy. The field list, the SongRecord layout and the key component numbers describe the same six
 * fields and have to change together.
 */
#include "app/song_file.h"

#include "access/thread_instance.h"
#include "vdb/driver/driver.h"

namespace cantaro::app {
namespace {

using access::Text;

// Header (size 124, 6 entries, 103 bytes), five strings and one LONG, names NUL-ended.
constexpr uint8_t kFieldList[kSongFieldListLength] = {
    0x16, 0x00, 124, 0,   0,   0,   6,   0,    0,    0,    103,  0,    0,    0,    0x12,
    0x02, 0x1E, 'S', 'N', 'G', ':', 'A', 'R',  'T',  'I',  'S',  'T',  0,    0x12, 0x02,
    0x1E, 'S',  'N', 'G', ':', 'T', 'I', 'T',  'L',  'E',  0,    0x12, 0x02, 0x1E, 'S',
    'N',  'G',  ':', 'A', 'L', 'B', 'U', 'M',  0,    0x12, 0x02, 0x14, 'S',  'N',  'G',
    ':',  'M',  'E', 'D', 'I', 'A', 0,   0x12, 0x02, 0x0A, 'S',  'N',  'G',  ':',  'F',
    'I',  'L',  'E', 'N', 'U', 'M', 'B', 'E',  'R',  0,    0x06, 0x02, 'S',  'N',  'G',
    ':',  'R',  'E', 'L', 'E', 'A', 'S', 'E',  'D',  'A',  'T',  'E',  0,
};

// Components are field numbers counted from 1 in field list order, so {4, 5, 2} is media, file
// number, title.
constexpr int32_t kByArtist[] = {1, 2};
constexpr int32_t kByTitle[] = {2, 1};
constexpr int32_t kByAlbum[] = {3, 1, 2};
constexpr int32_t kByMedia[] = {4, 5, 2};

SongRecord song_record{};

// Declared ahead of their definitions because song_file needs the arrays' addresses while each key
// points back at song_file.
extern access::KeyDecl* const key_list[4];
extern access::MemoDecl* const memo_list[1];

access::FileDecl song_file{
    .driver = &vdb::VantorEntry,
    .name = Text("krd"),
    .second = {},
    .owner = {},
    .attributes = kSongFileAttributes,
    .key_count = 4,
    .memo_count = 1,
    .record_length = sizeof(SongRecord),
    .field_list = kFieldList,
    .keys = key_list,
    .memos = memo_list,
    .record = reinterpret_cast<uint8_t*>(&song_record),
};

access::KeyDecl keys[4] = {
    {{}, Text("SNG:SONGSBYARTIST"), nullptr, 5, 2, kByArtist, &song_file},
    {{}, Text("SNG:SONGSBYTITLE"), nullptr, 5, 2, kByTitle, &song_file},
    {{}, Text("SNG:SONGSBYALBUM"), nullptr, 5, 3, kByAlbum, &song_file},
    {{}, Text("SNG:SONGSBYMEDIA"), nullptr, 5, 3, kByMedia, &song_file},
};
access::KeyDecl* const key_list[4] = {&keys[0], &keys[1], &keys[2], &keys[3]};

access::MemoDecl notes{{}, Text("SNG:NOTES"), nullptr, nullptr, 0, 0x01, kSongNotesSize};
access::MemoDecl* const memo_list[1] = {&notes};

}  // namespace

access::FileDecl* SongFile() { return &song_file; }

// An index outside 0 to 3 gives null, so a caller can walk the keys until none is left.
access::KeyDecl* SongKey(int index) { return index >= 0 && index < 4 ? &keys[index] : nullptr; }
access::KeyDecl* SongsByArtist() { return SongKey(0); }
access::KeyDecl* SongsByTitle() { return SongKey(1); }
access::KeyDecl* SongsByAlbum() { return SongKey(2); }
access::KeyDecl* SongsByMedia() { return SongKey(3); }

access::MemoDecl* SongNotes() { return &notes; }

const uint8_t* SongFieldList() { return kFieldList; }

// The cast relies on SongRecord being packed to the same 124 bytes that the declaration gives as
// record length.
SongRecord* SongRecordOf(access::FileDecl* file) {
  return reinterpret_cast<SongRecord*>(access::ThreadInstance(file)->record);
}

char* SongNotesOf(access::FileDecl* file) {
  access::FileDecl* instance = access::ThreadInstance(file);
  return instance->memo_count ? instance->memos[0]->buffer : nullptr;
}

}  // namespace cantaro::app
