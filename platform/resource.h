// The program's own resources, found by type and name.
//
// Types are the resource type names the program uses: "DABDUMP" (window definitions),
// "IMAGE" (pictures), "ICON", "CURSOR", and "STRING" (string resources, named by their
// number in decimal). Names are matched exactly (case-sensitive). Resources live in
// tables registered at start-up: the compiled-in table of the executable, and in tests
// tables of their own. A later registration of the same type and name wins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::platform {

struct ResourceEntry {
  const char* type;
  const char* name;
  const uint8_t* data;
  size_t size;
  const char* module = "";  // source module file name of a window definition, if any
};

// Registers a table of entries (which must outlive every lookup; compiled-in tables are
// static). Thread-safe.
void RegisterResources(std::span<const ResourceEntry> entries);

// Removes every registered table (tests only).
void ClearResources();

// The bytes of the resource, or nullopt when there is none.
std::optional<std::span<const uint8_t>> FindResource(std::string_view type, std::string_view name);

// Every registered entry of a type, in registration order (later tables last).
std::vector<ResourceEntry> ListResources(std::string_view type);

// String resource `number` as ANSI text, or nullopt.
std::optional<std::string> FindStringResource(int number);

}  // namespace cantaro::platform
