// The song file's declaration: label Cantaro, prefix SNG, file "krd" served by the VDB
// driver, a 124-byte record, the memo SNG:NOTES and four keys, one instance per thread.
//
//   field            offset  type    size
//   SNG:ARTIST       0       STRING  30
//   SNG:TITLE        30      STRING  30
//   SNG:ALBUM        60      STRING  30
//   SNG:MEDIA        90      STRING  20
//   SNG:FILENUMBER   110     STRING  10
//   SNG:RELEASEDATE  120     LONG    4     (a day number)
//
//   key                 components                      attributes
//   SNG:SONGSBYARTIST   ARTIST, TITLE                   5 (duplicates, no case)
//   SNG:SONGSBYTITLE    TITLE, ARTIST                   5
//   SNG:SONGSBYALBUM    ALBUM, ARTIST, TITLE            5
//   SNG:SONGSBYMEDIA    MEDIA, FILENUMBER, TITLE        5
//
// Attribute byte 0x3C: create allowed, 0x08 (recorded), one instance per thread, OEM.
// The declaration is static; because it is a thread file, a thread's record and memo are
// those of its own instance (SongRecordOf, SongNotesOf).
#pragma once

#include <cstdint>

#include "access/declarations.h"

namespace cantaro::app {

#pragma pack(push, 1)
struct SongRecord {
  char artist[30];
  char title[30];
  char album[30];
  char media[20];
  char file_number[10];
  int32_t release_date;
};
#pragma pack(pop)
static_assert(sizeof(SongRecord) == 124);

inline constexpr uint8_t kSongFileAttributes = 0x3C;
inline constexpr uint32_t kSongNotesSize = 2000;
inline constexpr int kSongFieldListLength = 103;

// The declaration (the template of every thread's instance).
access::FileDecl* SongFile();
// The four keys, 0 = by artist, 1 = by title, 2 = by album, 3 = by media.
access::KeyDecl* SongKey(int index);
access::KeyDecl* SongsByArtist();
access::KeyDecl* SongsByTitle();
access::KeyDecl* SongsByAlbum();
access::KeyDecl* SongsByMedia();
access::MemoDecl* SongNotes();

// The field list bytes (kSongFieldListLength of them).
const uint8_t* SongFieldList();

// The record buffer of a file instance (the calling thread's when given the template).
SongRecord* SongRecordOf(access::FileDecl* file);
// The memo buffer of the calling thread's instance (null until the driver allocated it).
char* SongNotesOf(access::FileDecl* file);

}  // namespace cantaro::app
