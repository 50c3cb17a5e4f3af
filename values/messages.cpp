/*
 * Finds message texts by number, first among the overrides and then among the string resources.
 * The overrides sit in one process-wide map that is only touched under its mutex. The buffer form
 * and PostedErrorText both build on the string form of MessageText, which registers the built-in
 * texts when first needed.
 */
#include "values/messages.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/resource.h"

namespace cantaro::values {
namespace {

// Overrides are written at start-up (environment file) and read afterwards; the mutex
// only guards against a test or tool that loads an environment file on another thread.
struct Overrides {
  std::mutex mutex;
  std::map<int, std::string> texts;
};

Overrides& TheOverrides() {
  static Overrides overrides;
  return overrides;
}

void EnsureRegistered() {
  static std::once_flag once;
  // The flag is spent after one run, so clearing the resources later does not trigger a new
  // registration.
  std::call_once(once, [] { RegisterMessageTexts(); });
}

}  // namespace

std::optional<std::string> MessageText(int number) {
  {
    Overrides& overrides = TheOverrides();
    std::lock_guard lock(overrides.mutex);
    // Copied while the lock is held. An empty override also wins, giving an empty string instead
    // of nullopt.
    if (auto it = overrides.texts.find(number); it != overrides.texts.end()) return it->second;
  }
  EnsureRegistered();
  auto text = platform::FindStringResource(number);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

size_t MessageText(int number, char* buffer, size_t buffer_size) {
  if (buffer_size == 0 || buffer == nullptr) return 0;
  auto text = MessageText(number);
  size_t length = text ? std::min(text->size(), buffer_size - 1) : 0;
  if (length > 0) std::memcpy(buffer, text->data(), length);
  buffer[length] = '\0';
  return length;
}

std::string PostedErrorText(int code) {
  if (code == 0) code = kMsgUnknownError;
  char buffer[256];
  size_t length = MessageText(code, buffer, sizeof buffer);
  // Without a text, code 314 becomes "Unknown Error Posted : 314".
  if (length > 0) return std::string(buffer, length);
  std::string unknown = MessageText(kMsgUnknownError).value_or("");
  return unknown + " : " + std::to_string(code);
}

void SetMessageOverride(int number, std::string_view text) {
  Overrides& overrides = TheOverrides();
  std::lock_guard lock(overrides.mutex);
  overrides.texts[number] = std::string(text);
}

void ClearMessageOverrides() {
  Overrides& overrides = TheOverrides();
  std::lock_guard lock(overrides.mutex);
  overrides.texts.clear();
}

}  // namespace cantaro::values
