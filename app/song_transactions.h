// The song form's two writes, each inside a transaction on the song file so that a song
// changed by another station meanwhile is reported (error 89) instead of overwritten.
// Both act on the calling thread's instance of the song file, which must be open, and
// return 0 on success and 1 on failure after showing the warning. A failure is captured
// (saved_error.h) before the rollback so that the warning names its cause.
#pragma once

#include <cstdint>

namespace cantaro::app {

// The transaction time-out, in seconds.
inline constexpr int kTransactionTimeout = 2;

// Deletes the song in the record buffer: remembers its position in SNG:SONGSBYARTIST,
// starts a transaction (failed: kind 34 "Delete"), re-reads the record at that position
// holding it and deletes it (failed: kind 17), commits.
int DeleteSongRecord();

// Writes the record buffer back over the current song: starts a transaction (failed:
// kind 34 "Update"), puts the record (failed: kind 15, naming the other station for 89),
// commits.
int UpdateSongRecord();

}  // namespace cantaro::app
