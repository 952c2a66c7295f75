// Z85 encoding, the bridge key and the served address.
#include "platform/linux/bridge_key.h"

#include <array>

#include "platform/platform.h"

namespace zuvo::platform {
namespace {

// A character's index in this string is its digit value, from 0 to 84.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

// Each group holds the value's five base-85 digits, the last one written first. A value of 85
// gives "00010", and an empty span gives an empty string.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    for (int digit = 4; digit >= 0; --digit) {
      group[digit] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::string new_bridge_key() {
  std::array<std::uint8_t, 16> bytes{};
  random_bytes(bytes);
  // 16 is a multiple of 4, so the optional always holds 20 characters.
  return *z85_encode(bytes);
}

std::string served_address(std::uint16_t port, std::string_view key) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string address = "http://127.0.0.1:" + std::to_string(port) + "/#key=";
  for (unsigned char c : key) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      address += static_cast<char>(c);
    } else {
      // For example, '#' (0x23) becomes "%23".
      address += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return address;
}

bool bridge_key_matches(std::string_view presented, std::string_view key) {
  // A length mismatch returns at once. Texts of equal length are always scanned to their end,
  // OR-ing every byte difference together.
  if (presented.size() != key.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    difference |= static_cast<unsigned char>(presented[i] ^ key[i]);
  }
  return difference == 0;
}

}  // namespace zuvo::platform
