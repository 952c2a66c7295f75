// UUID version 7 (timestamp, version, 42-bit counter, variant, 32 random bits) and version 4.
#include "core/ids.h"

#include "core/clock.h"
#include "core/system.h"

namespace zuvo::core {
namespace {

constexpr std::uint64_t kCounterBits = 42;
// 2^42 − 1 is the largest counter before next moves the timestamp on.
constexpr std::uint64_t kCounterMax = (std::uint64_t{1} << kCounterBits) - 1;

std::uint64_t random_u64(const Uuid7Generator::RandomFill& random) {
  std::array<std::uint8_t, 8> raw{};
  random(raw);
  std::uint64_t v = 0;
  // The eight random bytes are read big-endian into one 64-bit value.
  for (std::uint8_t b : raw) v = (v << 8) | b;
  return v;
}

// A fresh counter for a new millisecond: 41 random bits, top bit clear, leaving room to count.
std::uint64_t fresh_counter(const Uuid7Generator::RandomFill& random) {
  // kCounterMax >> 1 is 2^41 − 1, so at least 2^41 increments fit within one millisecond before
  // the counter reaches its maximum.
  return random_u64(random) & (kCounterMax >> 1);
}

}  // namespace

std::string uuid_text(const UuidBytes& bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[bytes[i] >> 4]);
    out.push_back(hex[bytes[i] & 0x0f]);
  }
  return out;
}

UuidBytes Uuid7Generator::next(std::int64_t now_ms, const RandomFill& random) {
  std::uint64_t counter = 0;
  std::int64_t ts = 0;
  {
    std::lock_guard hold(mutex_);
    // A clock ahead of the last timestamp takes a new timestamp and a new random counter. An equal
    // or earlier clock keeps last_ms_ and counts up, and a full counter moves last_ms_ on by one
    // millisecond.
    if (now_ms > last_ms_) {
      last_ms_ = now_ms;
      counter_ = fresh_counter(random);
    } else if (counter_ < kCounterMax) {
      ++counter_;
    } else {
      ++last_ms_;
      counter_ = fresh_counter(random);
    }
    // The timestamp and counter are copied under the lock. The random tail is filled outside it,
    // as it has no part in the ordering.
    ts = last_ms_;
    counter = counter_;
  }
  std::array<std::uint8_t, 4> tail{};
  random(tail);

  const auto t = static_cast<std::uint64_t>(ts);
  UuidBytes b{};
  // The low 48 bits of the timestamp go big-endian into bytes 0..5, shifted by 40, 32, …, 0.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(t >> (40 - 8 * i));
  // Counter bits 41..38 sit beside version 7, bits 37..30 fill byte 7, and bits 29..24 sit beside
  // the variant bits 10. Bits 23..0 fill bytes 9..11, which makes 4+8+6+24 = 42.
  b[6] = static_cast<std::uint8_t>(0x70 | ((counter >> 38) & 0x0f));
  b[7] = static_cast<std::uint8_t>(counter >> 30);
  b[8] = static_cast<std::uint8_t>(0x80 | ((counter >> 24) & 0x3f));
  b[9] = static_cast<std::uint8_t>(counter >> 16);
  b[10] = static_cast<std::uint8_t>(counter >> 8);
  b[11] = static_cast<std::uint8_t>(counter);
  for (int i = 0; i < 4; ++i) b[12 + i] = tail[i];
  return b;
}

std::string new_id() {
  // One function-local generator serves the whole process, and its mutex serialises concurrent
  // calls.
  static Uuid7Generator generator;
  return uuid_text(generator.next(now_ms(), [](std::span<std::uint8_t> out) { system().random_bytes(out); }));
}

UuidBytes random_uuid_v4() {
  UuidBytes b{};
  system().random_bytes(b);
  // Only the version nibble (4) and the variant bits (10) are overwritten, leaving the other 122
  // bits random.
  b[6] = static_cast<std::uint8_t>(0x40 | (b[6] & 0x0f));
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3f));
  return b;
}

}  // namespace zuvo::core
