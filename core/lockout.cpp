// The lockout arithmetic.
#include "core/lockout.h"

#include <charconv>
#include <limits>

namespace zuvo::core {

std::optional<std::int64_t> parse_lock_until(std::optional<std::string_view> stored) {
  if (!stored || stored->empty()) return std::nullopt;
  std::string_view digits = *stored;
  // from_chars takes no leading '+', so one is stripped here; "+-5" is refused because from_chars
  // would then read the minus.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Trailing text or a value beyond 64 bits also counts as no lock.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

WrongPasswordStep after_wrong_password(std::uint32_t failed_attempts, std::optional<std::int64_t> until,
                                       std::int64_t now_ms) {
  // A lock that has run out restarts the count at 1 instead of adding to the old run.
  const bool lock_ran_out = until.has_value() && now_ms >= *until;
  std::uint32_t count = 1;
  if (!lock_ran_out) {
    count = failed_attempts == std::numeric_limits<std::uint32_t>::max() ? failed_attempts : failed_attempts + 1;
  }
  WrongPasswordStep step{count, std::nullopt};
  if (count >= kWrongPasswordsToLock) {
    constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max() - kLockDurationMs;
    // Clamping now keeps the sum inside 64 bits; 4 earlier failures at now 1000 give count 5 and a
    // lock until 901000.
    step.locked_until = (now_ms > kLatest ? kLatest : now_ms) + kLockDurationMs;
  }
  return step;
}

}  // namespace zuvo::core
