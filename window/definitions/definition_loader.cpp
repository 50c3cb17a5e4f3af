/*
 * Turns a source reference and a structure label into a loaded body buffer plus the offset of the
 * matching record. The reference is first reduced to a resource name, which filters the listed
 * resources; the string at the front of each candidate must then equal the full reference. Only
 * after that is the body copied and its sibling chain walked for the label.
 */
#include "window/definitions/definition_loader.h"

#include <cctype>
#include <cstring>
#include <set>

#include "platform/resource.h"
#include "window/definitions/definition_decoder.h"
#include "window/definitions/definition_format.h"

namespace cantaro::window {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts to unsigned char matter because toupper is undefined for negative values other than
  // EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

uint32_t ReadU32(const std::vector<uint8_t>& buffer, uint32_t at) {
  return static_cast<uint32_t>(buffer[at]) | (static_cast<uint32_t>(buffer[at + 1]) << 8) |
         (static_cast<uint32_t>(buffer[at + 2]) << 16) |
         (static_cast<uint32_t>(buffer[at + 3]) << 24);
}

// Walks the top-level chain for the record whose label equals `label` exactly. The walk
// stops at the first offset outside the buffer or already visited.
std::optional<uint32_t> FindLabel(const std::vector<uint8_t>& buffer, std::string_view label) {
  // The first-record word occupies bytes 2 to 5, so a buffer shorter than 6 bytes cannot hold it.
  if (buffer.size() < format::kFirstRecordAt + 4) return std::nullopt;
  std::set<uint32_t> seen;
  for (uint32_t at = ReadU32(buffer, format::kFirstRecordAt); at != 0;) {
    // Room for a whole 21-byte header also covers the sibling word read at +1. The set ends a
    // looping chain such as 40, 90, 40 at the second 40.
    if (at + format::kHeaderSize > buffer.size() || !seen.insert(at).second) break;
    if (RecordLabel(buffer, at) == label) return at;
    at = ReadU32(buffer, at + format::kNext);
  }
  return std::nullopt;
}

}  // namespace

std::string ResourceNameFor(std::string_view reference) {
  size_t dollar = reference.find('$');
  std::string stem(dollar == std::string_view::npos ? reference : reference.substr(dollar + 1));
  return stem + format::kResourceSuffix;
}

std::optional<LoadedDefinition> LoadDefinition(std::string_view reference, std::string_view label) {
  const std::string name = ResourceNameFor(reference);
  for (const platform::ResourceEntry& entry : platform::ListResources(format::kResourceType)) {
    if (!SameNoCase(entry.name, name) || entry.data == nullptr || entry.size == 0) continue;
    std::span<const uint8_t> bytes(entry.data, entry.size);
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    if (nul == nullptr) continue;
    size_t length = static_cast<const uint8_t*>(nul) - bytes.data();
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()), length) != reference)
      continue;  // a resource of this name from another module: try the next one
    LoadedDefinition loaded;
    loaded.buffer = MakeBodyBuffer(bytes.subspan(length + 1));
    std::optional<uint32_t> record = FindLabel(loaded.buffer, label);
    // A matching reference settles the search: a missing label ends it here, and later resources
    // are not tried.
    if (!record) return std::nullopt;
    loaded.record = *record;
    loaded.module = entry.module ? entry.module : "";
    return loaded;
  }
  return std::nullopt;
}

}  // namespace cantaro::window
