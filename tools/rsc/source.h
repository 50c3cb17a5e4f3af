// The text form of a window-definition module, as written in resources/windows/*.rsc and
// as printed by dumprsc.
//
//   # comment to the end of the line
//   resource KRD002_RSC "KRD95$krd002"
//   window {
//     label "BROWSECANTARO$QUICKWINDOW"
//     size 380 189            # width height; "-" = not given
//     font "MS Sans Serif" 8 - 400
//     list { field 1 rect 44 8 328 145 source queue 0 ... }
//   }
//
// A file holds one resource: its name, its source reference and its top-level records.
// A record is a keyword followed by a block of properties and nested records. A property
// is a name followed by a fixed number of values (numbers, "-", quoted strings with C
// escapes, words) or, for chains, a bracketed list of numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cantaro::rsc {

struct Token {
  enum Kind { kWord, kNumber, kString, kOpen, kClose, kListOpen, kListClose, kDash, kEnd };
  Kind kind = kEnd;
  std::string text;     // word, string contents or number spelling
  int64_t integer = 0;  // numbers
  double real = 0;      // numbers (also set for integers)
  bool is_real = false;
  int line = 0;
};

struct Property {
  std::string name;
  std::vector<Token> values;
  int line = 0;
};

struct SourceRecord {
  std::string keyword;  // "window", "button", "raw" ...
  int raw_type = -1;    // for "raw 0xNN { }"
  std::vector<Property> properties;
  std::vector<SourceRecord> children;
  int line = 0;
};

struct SourceModule {
  std::string name;       // resource name, e.g. "KRD002_RSC"
  std::string reference;  // source reference, e.g. "KRD95$krd002"
  std::vector<SourceRecord> records;
};

// Parses one module. On failure returns false and sets `error` to "line N: message".
bool ParseModule(const std::string& text, SourceModule& module, std::string& error);

}  // namespace cantaro::rsc
