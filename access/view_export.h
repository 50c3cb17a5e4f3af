// A view over one file for tools: filter and order texts given by a user, checked before
// the view takes them (a view by itself goes on without a text that does not compile,
// which would export records the user meant to keep out).
//
//   ViewReading reading(file);
//   if (std::string why = reading.Open(filter, order); !why.empty()) fail(why);
//   while (reading.ReadNext() == 0) ...   // the record is in file's record buffer
//
// Without a filter and an order nothing is opened and ReadNext reads the file itself in
// its current sequence. The fields of `file` are bound in a binding scope of the reading's
// own, popped when it goes.
#pragma once

#include <string>

#include "access/view.h"

namespace cantaro::access {

class ViewReading {
 public:
  explicit ViewReading(FileDecl* file);
  ~ViewReading();
  ViewReading(const ViewReading&) = delete;
  ViewReading& operator=(const ViewReading&) = delete;

  // Opens the view when `filter` or `order` is not empty. Answers "" or why the texts
  // were refused: a filter that does not compile, an order naming no field.
  std::string Open(const std::string& filter, const std::string& order);
  // Reads the next record; answers the error code (33 at the end).
  int ReadNext();

 private:
  FileDecl* file_;
  FileDecl* files_[1] = {};
  ViewDecl view_;
  bool open_ = false;
};

}  // namespace cantaro::access
