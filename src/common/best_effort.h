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
// Writes one warning through `category`: "<attempt> failed, carried on: <what()>". Call only
// from inside a catch handler (it looks at the exception being handled). Never throws.
void log_carried_on(const QLoggingCategory& category, const char* attempt,
                    FirstFailureOnly* once) noexcept;
}  // namespace detail

// Try, and on failure carry on: runs `step`; whatever it throws is caught and logged once through
// `category` (a warning, so off unless the category is enabled) with `attempt`, a short text
// saying what was being done. Returns whether `step` finished. Usable from any thread.
template <typename Step>
bool best_effort(const QLoggingCategory& category, const char* attempt, Step&& step,
                 FirstFailureOnly* once = nullptr) noexcept {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (...) {
    detail::log_carried_on(category, attempt, once);
    return false;
  }
}

}  // namespace velmarin
