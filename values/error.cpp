#include "values/error.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/error.h"
#include "values/messages.h"
#include "values/string_stack.h"

namespace cantaro::values {
namespace {

// The error text and the driver fields hold their significant characters; readers pad.
// The state is guarded by a mutex only so that engine tests that post from several
// threads without the run lock stay well-defined; the program itself posts under the run
// lock. Every record operation asks for the code and clears the state, so those two take
// no lock: the code is an atomic, and a flag says when the state is already clear (a
// clear that finds it so has nothing to do, and one that races a post is as if it came
// first).
struct SavedState {
  std::unique_ptr<SavedState> below;
  int code = 0;
  uint32_t system_error = 0;
  std::string text;
};

struct ErrorState {
  std::mutex mutex;
  std::atomic<int> code{0};
  std::atomic<bool> clear{false};  // code 0, no text, driver fields blank
  uint32_t system_error = 0;
  std::string text;  // at most 79 characters
  std::string driver_code;
  std::string driver_text;
  std::unique_ptr<SavedState> saved;
  size_t saved_depth = 0;
};

ErrorState& State() {
  static ErrorState state;
  return state;
}

constexpr size_t kDriverTextLimit = kDriverFieldSize - 1;

// A driver field is blanked unless its first character already is a blank.
void BlankField(std::string& field) {
  if (!field.empty() && field.front() == ' ') return;
  field.assign(kDriverTextLimit, ' ');
}

void ClearLocked(ErrorState& state) {
  state.code.store(0, std::memory_order_relaxed);
  state.text.clear();
  BlankField(state.driver_code);
  BlankField(state.driver_text);
  state.clear.store(true, std::memory_order_release);
}

uint32_t CapturedSystemError() { return static_cast<uint32_t>(platform::LastError()); }

}  // namespace

void ClearError() {
  ErrorState& state = State();
  if (state.clear.load(std::memory_order_acquire)) return;
  std::lock_guard lock(state.mutex);
  ClearLocked(state);
}

void PostError(int code) {
  uint32_t system_error = CapturedSystemError();
  if (code == 0) code = kMsgSystemErrorBase + static_cast<int>(system_error);
  PostErrorText(code, PostedErrorText(code));
}

void PostErrorText(int code, std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  text = text.substr(0, std::min(text.size(), kErrorTextSignificant));
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  ClearLocked(state);
  state.clear.store(false, std::memory_order_relaxed);
  state.code.store(code, std::memory_order_relaxed);
  state.text.assign(text);
  state.system_error = CapturedSystemError();
}

int GetErrorCode() { return State().code.load(std::memory_order_relaxed); }

std::string GetErrorText() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  std::string text = state.text;
  text.resize(kErrorTextSize, ' ');
  return text;
}

void PushErrorText() { PushCopy(GetErrorText()); }

uint32_t GetSystemError() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  return state.system_error;
}

std::string GetDriverErrorCode() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  return state.driver_code;
}

std::string GetDriverErrorText() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  return state.driver_text;
}

void SetDriverError(std::string_view code_text, std::string_view message_text) {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  state.clear.store(false, std::memory_order_relaxed);
  state.driver_code.assign(code_text.substr(0, std::min(code_text.size(), kDriverTextLimit)));
  state.driver_text.assign(message_text.substr(0, std::min(message_text.size(), kDriverTextLimit)));
}

void SaveErrorState() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  auto entry = std::make_unique<SavedState>();
  entry->code = state.code.load(std::memory_order_relaxed);
  entry->system_error = state.system_error;
  entry->text = state.text;
  entry->below = std::move(state.saved);
  state.saved = std::move(entry);
  ++state.saved_depth;
}

void RestoreErrorState() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.saved) return;
  std::unique_ptr<SavedState> entry = std::move(state.saved);
  state.saved = std::move(entry->below);
  state.clear.store(false, std::memory_order_relaxed);
  state.code.store(entry->code, std::memory_order_relaxed);
  state.system_error = entry->system_error;
  state.text = std::move(entry->text);
  --state.saved_depth;
}

size_t SavedErrorStateDepth() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  return state.saved_depth;
}

}  // namespace cantaro::values
