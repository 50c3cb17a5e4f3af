/*
 * Turns names into strings of collating weights from the current locale tables, and passes string
 * comparison straight on to CompareStrings.
 */
#include "values/expr_locale.h"

#include "values/locale.h"
#include "values/string_stack.h"

namespace cantaro::values {

int CompareCollated(std::string_view a, std::string_view b) { return CompareStrings(a, b); }

std::string NameKey(std::string_view name) {
  const LocaleTables& locale = Locale();
  std::string key;
  key.reserve(name.size());
  auto weigh = [&](char c) {
    key += static_cast<char>(locale.collating[static_cast<unsigned char>(c)]);
  };
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Folding comes before the digraph search, so a lower-case digraph code is looked up as its
    // partner; a partner of 0 leaves the letter unchanged.
    if (locale.char_class[u] == kClassLower && locale.case_partner[u] != 0)
      c = static_cast<char>(locale.case_partner[u]);
    bool expanded = false;
    for (const Digraph& digraph : locale.digraphs) {
      if (digraph.code == c) {
        weigh(digraph.first);
        weigh(digraph.second);
        expanded = true;
        break;
      }
    }
    if (!expanded) weigh(c);
  }
  return key;
}

}  // namespace cantaro::values
