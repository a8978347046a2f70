#pragma once

#include <QLoggingCategory>

#include <atomic>
#include <utility>

namespace velmarin {

// Remembers, for one call site, that a failure there has been logged. For steps that run per
// frame or per tick: a failure that persists is logged the first time only instead of flooding
// the log. Declare it as a function-local static beside the call; every object passing there
// shares it. Only a failure that is actually written counts, so enabling the category later
// still shows the next one. Safe from any thread.
class FirstFailureOnly {
 public:
  // True for the first caller only.
  bool claim() noexcept { return !logged_.exchange(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> logged_{false};
};

namespace detail {
void log_carried_on(const QLoggingCategory& category, const char* attempt,
                    FirstFailureOnly* once) noexcept;

template <typename Step>
bool run_carrying_on(const QLoggingCategory& category, const char* attempt, FirstFailureOnly* once,
                     Step&& step) noexcept {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (...) {
    log_carried_on(category, attempt, once);
    return false;
  }
}
}  // namespace detail

// Try, and on failure carry on: runs `step`; whatever it throws is caught and logged once through
// `category` (a warning, so off unless the category is enabled) with `attempt`, a short text
// saying what was being done. Returns whether `step` finished. Usable from any thread.
template <typename Step>
bool best_effort(const QLoggingCategory& category, const char* attempt, Step&& step) noexcept {
  return detail::run_carrying_on(category, attempt, nullptr, std::forward<Step>(step));
}

// The same for a step that runs per frame or per tick: only the first failure logged at this
// call site is written (see FirstFailureOnly).
template <typename Step>
bool best_effort(const QLoggingCategory& category, const char* attempt, FirstFailureOnly& once,
                 Step&& step) noexcept {
  return detail::run_carrying_on(category, attempt, &once, std::forward<Step>(step));
}

// For a catch handler that deals with the failure itself (a fallback, an error shown) but drops
// the exception: writes the same one warning about the exception being handled. Nothing is
// written outside a handler. Never throws.
inline void log_caught(const QLoggingCategory& category, const char* attempt) noexcept {
  detail::log_carried_on(category, attempt, nullptr);
}

}  // namespace velmarin
