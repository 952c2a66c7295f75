// The sign-in lockout rule: five wrong passwords in a row lock an account for 15 minutes; once a
// lock has run out, counting starts again. Pure arithmetic over the stored counters and "now".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvo::core {

inline constexpr std::uint32_t kWrongPasswordsToLock = 5;
inline constexpr std::int64_t kLockDurationMs = 900'000;

// The stored lock end (decimal Unix milliseconds); text that does not read as a signed 64-bit
// decimal integer counts as no lock.
std::optional<std::int64_t> parse_lock_until(std::optional<std::string_view> stored);

// True while a lock runs: refuse without looking at the password.
inline bool lock_running(std::optional<std::int64_t> until, std::int64_t now_ms) {
  return until.has_value() && now_ms < *until;
}

struct WrongPasswordStep {
  std::uint32_t failed_attempts;             // the count to store
  std::optional<std::int64_t> locked_until;  // set exactly when this attempt locks
};

// What a wrong password does to the counters (no lock may be running).
WrongPasswordStep after_wrong_password(std::uint32_t failed_attempts, std::optional<std::int64_t> until,
                                       std::int64_t now_ms);

}  // namespace zuvo::core
