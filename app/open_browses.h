// The browse windows open in the program, by thread, so that work done elsewhere (an
// import of songs) can have them show the file as it now is.
#pragma once

namespace cantaro::app {

// Registers the calling thread as running a browse for the object's lifetime.
class OpenBrowse {
 public:
  OpenBrowse();
  ~OpenBrowse();
  OpenBrowse(const OpenBrowse&) = delete;
  OpenBrowse& operator=(const OpenBrowse&) = delete;

 private:
  int thread_;
};

// Posts a gain-focus event to every open browse but the caller's: a browse answers it by
// rebuilding its page from the file.
void RefreshOpenBrowses();

}  // namespace cantaro::app
