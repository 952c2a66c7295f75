// Record ids: UUID version 7 with a dedicated 42-bit counter (RFC 9562, 6.2 method 1), so the ids
// one process makes are unique and increase strictly as text in the order they were made; and
// version-4 random UUIDs, the raw material of the database key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace zuvo::core {

using UuidBytes = std::array<std::uint8_t, 16>;

// The lower-case hyphenated 36-character form.
std::string uuid_text(const UuidBytes& bytes);

// The generator's state machine, with the clock reading and the random source passed in.
class Uuid7Generator {
 public:
  using RandomFill = std::function<void(std::span<std::uint8_t>)>;

  Uuid7Generator() = default;
  // Resumes from a known state: the last timestamp used and the counter given with it.
  Uuid7Generator(std::int64_t last_ms, std::uint64_t counter) : last_ms_(last_ms), counter_(counter) {}

  // `now_ms` below the last timestamp used reuses the last one; a counter that would pass 42 bits
  // moves the timestamp on by one millisecond.
  UuidBytes next(std::int64_t now_ms, const RandomFill& random);

 private:
  std::mutex mutex_;
  std::int64_t last_ms_ = -1;
  std::uint64_t counter_ = 0;
};

// A new record id from the process-wide generator (clock and random source of the machine seam).
std::string new_id();

// A version-4 random UUID from the machine seam's random source.
UuidBytes random_uuid_v4();

}  // namespace zuvo::core
