// The catalogue's shared data: the request and response that pass between procedures,
// the count of song-file users (all three one per thread) and the request codes.
//
// A procedure is asked to do something by setting ThreadRequest just before calling it;
// when it returns, ThreadResponse says whether it was done. Both start at 0 on a new
// thread. SongFileUsers counts the procedures of the calling thread that use the song
// file: the file is opened when it goes from 0 to 1 and closed when it returns to 0.
#pragma once

#include <cstdint>

namespace cantaro::app {

// Requests (ThreadRequest).
inline constexpr int32_t kRequestNone = 0;  // started from the menu
inline constexpr int32_t kRequestInsert = 1;
inline constexpr int32_t kRequestChange = 2;
inline constexpr int32_t kRequestDelete = 3;
inline constexpr int32_t kRequestCopy = 4;  // insert a copy of the current record

// Responses (ThreadResponse).
inline constexpr int32_t kResponseCompleted = 1;
inline constexpr int32_t kResponseCancelled = 2;

// The calling thread's variables (thread-local; valid for the thread's lifetime).
int32_t& ThreadRequest();
int32_t& ThreadResponse();
int32_t& SongFileUsers();

}  // namespace cantaro::app
