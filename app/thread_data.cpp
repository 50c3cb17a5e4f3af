#include "app/thread_data.h"

namespace cantaro::app {
namespace {

// Per-thread data: each procedure thread starts with zeroes.
thread_local int32_t thread_request = 0;
thread_local int32_t thread_response = 0;
thread_local int32_t song_file_users = 0;

}  // namespace

int32_t& ThreadRequest() { return thread_request; }
int32_t& ThreadResponse() { return thread_response; }
int32_t& SongFileUsers() { return song_file_users; }

}  // namespace cantaro::app
