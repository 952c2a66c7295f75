// The bridge key: 16 random bytes written as 20 characters of Z85 (ZeroMQ RFC 32), new at every
// start and never stored; every page call must carry it. And the served address that hands it to
// the page.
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

// The address `zuvo --serve` prints: "http://127.0.0.1:PORT/#key=" and the key with every byte
// outside A-Z a-z 0-9 - . _ ~ percent-encoded (Z85 holds "%", "#", "<" and ">"), so that it reaches
// the page whole from any browser's address bar. A browser never sends the fragment.
std::string served_address(std::uint16_t port, std::string_view key);

// Compares a presented key with the current one in time independent of where they differ.
bool bridge_key_matches(std::string_view presented, std::string_view key);

}  // namespace zuvo::platform
