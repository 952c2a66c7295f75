// Argon2id through the reference libargon2, the salt from the machine seam's random source, and
// the new-password policy.
#include "store/passwords.h"

#include <argon2.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/system.h"

namespace zuvo::store {
namespace {

constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKiB = 19456;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kOutputBytes = 32;

constexpr std::string_view kDecoyPassword = "stand-phrase-kept-idle-xy";

constexpr std::array<std::string_view, 12> kWeakPasswords = {
    "12345678", "password", "qwertyui", "11111111",  "00000000",  "87654321",
    "abcd1234", "zuvo1234", "admin123", "123456789", "password1", "1234567890",
};

// The salt: 16 random bytes shaped as a version-4 UUID (122 random bits).
std::array<std::uint8_t, kSaltBytes> new_salt() {
  std::array<std::uint8_t, kSaltBytes> salt{};
  core::system().random_bytes(salt);
  salt[6] = static_cast<std::uint8_t>((salt[6] & 0x0f) | 0x40);
  salt[8] = static_cast<std::uint8_t>((salt[8] & 0x3f) | 0x80);
  return salt;
}

// The Unicode scalar values of valid UTF-8 text, one per code point.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

// Lower-cased for comparison with the weak list. That list is ASCII letters and digits, so only
// characters whose lower case is one ASCII character can take part in a match: A-Z, and the
// Kelvin sign (lower case "k"). Every other character lower-cases to non-ASCII text (or stays as
// it is), which no entry contains, so it is kept unchanged as a non-matching marker.
bool is_weak(std::string_view password) {
  std::string lowered;
  for (char32_t c : code_points(password)) {
    if (c >= U'A' && c <= U'Z') {
      lowered.push_back(static_cast<char>(c - U'A' + U'a'));
    } else if (c == U'\u212A') {
      lowered.push_back('k');
    } else if (c < 0x80) {
      lowered.push_back(static_cast<char>(c));
    } else {
      lowered.push_back('\x80');
    }
  }
  for (std::string_view weak : kWeakPasswords) {
    if (lowered == weak) return true;
  }
  return false;
}

// Splits "$alg$v=19$params$salt$hash" and checks what the hasher does not: the algorithm name,
// the version (16 or 19; absent means 19) and the output length (10 to 64 bytes). Gives the
// string to verify with the version written out, or none.
std::optional<std::pair<std::string, argon2_type>> normalise_phc(std::string_view stored) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t next = stored.find('$', start);
    parts.push_back(stored.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  if (parts.size() != 5 && parts.size() != 6) return std::nullopt;
  if (!parts[0].empty()) return std::nullopt;
  argon2_type type;
  if (parts[1] == "argon2id") {
    type = Argon2_id;
  } else if (parts[1] == "argon2i") {
    type = Argon2_i;
  } else if (parts[1] == "argon2d") {
    type = Argon2_d;
  } else {
    return std::nullopt;
  }
  std::string_view version = "v=19";
  if (parts.size() == 6) {
    version = parts[2];
    if (version != "v=16" && version != "v=19") return std::nullopt;
  }
  const std::string_view params = parts[parts.size() - 3];
  const std::string_view salt = parts[parts.size() - 2];
  const std::string_view output = parts.back();
  const std::size_t output_bytes = output.size() * 3 / 4;
  if (output_bytes < 10 || output_bytes > 64) return std::nullopt;
  std::string normalised = "$";
  normalised.append(parts[1]).append("$").append(version).append("$").append(params);
  normalised.append("$").append(salt).append("$").append(output);
  return std::pair{std::move(normalised), type};
}

}  // namespace

StoreResult<std::string> hash_password(std::string_view password) {
  const auto salt = new_salt();
  std::string encoded(argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltBytes, kOutputBytes, Argon2_id), '\0');
  const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, password.data(), password.size(), salt.data(),
                                       salt.size(), kOutputBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) return std::unexpected(StoreError::domain(argon2_error_message(rc)));
  encoded.resize(encoded.find('\0'));
  return encoded;
}

bool verify_password(std::string_view password, std::string_view stored) {
  auto phc = normalise_phc(stored);
  if (!phc) return false;
  return argon2_verify(phc->first.c_str(), password.data(), password.size(), phc->second) == ARGON2_OK;
}

const std::string& decoy_hash() {
  static const std::string decoy = [] {
    auto hashed = hash_password(kDecoyPassword);
    return hashed ? *hashed : std::string();
  }();
  return decoy;
}

StoreResult<std::string> check_password_policy(std::string_view new_password) {
  const std::vector<char32_t> chars = code_points(new_password);
  if (chars.size() < 8) return std::unexpected(domain_error(kPasswordTooShort));
  if (is_weak(new_password)) return std::unexpected(domain_error(kPasswordTooWeak));
  bool all_same = true;
  for (char32_t c : chars) all_same = all_same && c == chars.front();
  if (all_same) return std::unexpected(domain_error(kPasswordTooWeak));
  return hash_password(new_password);
}

}  // namespace zuvo::store
