// The bridge key: 16 random bytes written as 20 characters of Z85 (ZeroMQ RFC 32), new at every
// start and never stored; every page call must carry it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zuvo::platform {

// Z85 text of `bytes` (each 4 bytes, big-endian, become 5 characters, most significant first);
// none when the length is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// A fresh key from the kernel's random source: always 20 Z85 characters.
std::string new_bridge_key();

// Compares a presented key with the current one in time independent of where they differ.
bool bridge_key_matches(std::string_view presented, std::string_view key);

}  // namespace zuvo::platform
