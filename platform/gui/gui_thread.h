// Private: carrying calls from procedure threads to the GUI thread.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace cantaro::platform::gui::detail {

// Runs `fn` on the GUI thread and waits until it has run. On the GUI thread itself `fn`
// runs directly. False (and `fn` not run) when the GUI is not running or stops before the
// call is reached.
bool RunOnGui(const std::function<void()>& fn);

// Queues `fn` for the GUI thread without waiting (dropped when the GUI is not running).
void PostToGui(std::function<void()> fn);

// RunOnGui for a function with a result; the result is value-initialised when the call
// could not run.
template <class F>
auto OnGui(F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    RunOnGui(std::function<void()>(std::forward<F>(fn)));
  } else {
    R result{};
    RunOnGui([&] { result = fn(); });
    return result;
  }
}

}  // namespace cantaro::platform::gui::detail
