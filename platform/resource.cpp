/*
 * Keeps a process-wide list of resource tables and searches it by type and name under one mutex.
 * Only views are stored, and lookups return pointers into the registered data, so neither entries
 * nor bytes are copied on registration. String lookups go through FindResource.
 */
#include "platform/resource.h"

#include <mutex>

namespace cantaro::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::span<const ResourceEntry>> tables;  // in registration order
};

// Built on first use, so tables can be registered from static initialisers in any order.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

bool Matches(const ResourceEntry& entry, std::string_view type) {
  return entry.type != nullptr && entry.name != nullptr && type == entry.type;
}

}  // namespace

void RegisterResources(std::span<const ResourceEntry> entries) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.tables.push_back(entries);
}

void ClearResources() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.tables.clear();
}

std::optional<std::span<const uint8_t>> FindResource(std::string_view type, std::string_view name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The newest table first, and within a table the last entry: a later one wins.
  for (auto table = registry.tables.rbegin(); table != registry.tables.rend(); ++table) {
    for (auto entry = table->rbegin(); entry != table->rend(); ++entry) {
      if (Matches(*entry, type) && name == entry->name) {
        // A match without data is found but empty, and still hides older entries of that name.
        if (entry->data == nullptr) return std::span<const uint8_t>();
        return std::span<const uint8_t>(entry->data, entry->size);
      }
    }
  }
  return std::nullopt;
}

// Overridden duplicates are listed too; the last of a name is the one FindResource returns.
std::vector<ResourceEntry> ListResources(std::string_view type) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<ResourceEntry> out;
  for (const auto& table : registry.tables) {
    for (const auto& entry : table) {
      if (Matches(entry, type)) out.push_back(entry);
    }
  }
  return out;
}

std::optional<std::string> FindStringResource(int number) {
  // The name is plain decimal, so 12 matches "12" but not "012". FindResource takes the lock
  // itself; holding it here would deadlock.
  auto bytes = FindResource("STRING", std::to_string(number));
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // A string resource may carry its terminating NUL; the text ends at the first one.
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace cantaro::platform
