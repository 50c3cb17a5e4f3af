// Finding a window definition among the program's resources.
//
// A source reference names the module and the resource: "KRD95$krd002" is the resource
// KRD002_RSC whose leading string is exactly "KRD95$krd002". Every registered resource
// table counts as one module of the program, searched in registration order (the
// compiled-in table first); the first resource of that name (any case) whose leading
// string equals the whole reference is taken. The structure label then picks one
// top-level record, compared case-sensitively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::window {

struct LoadedDefinition {
  std::vector<uint8_t> buffer;  // two leading bytes (first 0) followed by the body
  uint32_t record = 0;          // buffer offset of the labelled top-level record
  std::string module;           // the module the definition came from ("KRD95")
};

// The resource name a reference selects: the part after the first "$" with "_RSC"
// appended, or the whole reference with "_RSC" when it has no "$".
std::string ResourceNameFor(std::string_view reference);

// Loads the definition; nullopt when no resource matches or no record has the label.
// A damaged resource (no leading string, chain outside the body) counts as no match.
std::optional<LoadedDefinition> LoadDefinition(std::string_view reference, std::string_view label);

}  // namespace cantaro::window
