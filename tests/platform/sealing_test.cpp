// Sealing to this machine: what is sealed opens again; anything altered or cut is refused.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace zuvo::platform {
namespace {

TEST(Sealing, RoundTripsASecretAndSealsItFreshEachTime) {
  // The length 44 is given so that the embedded NUL and every byte after it stay part of the
  // secret.
  const std::string secret("a 32-byte database key\x00\xff\x10 with binary bytes", 44);
  auto first = seal_to_machine(secret);
  auto second = seal_to_machine(secret);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_NE(*first, *second) << "a fresh nonce for every seal";
  EXPECT_EQ(first->find("database key"), std::string::npos) << "the secret must not show in the blob";
  auto opened = unseal_on_machine(*first);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, secret);
}

TEST(Sealing, RefusesATamperedOrShortenedBlob) {
  auto sealed = seal_to_machine("the database key");
  ASSERT_TRUE(sealed.has_value()) << sealed.error();
  // Index of the final byte, used both to alter the tag and to cut the blob one byte short.
  const size_t last = sealed->size() - 1;
  struct Case {
    const char* what;
    std::string blob;
  };
  auto flipped = [&](size_t at) {
    std::string blob = *sealed;
    // XOR with 0x01 flips the lowest bit of one byte, the smallest change a check must still
    // catch.
    blob[at] = static_cast<char>(blob[at] ^ 0x01);
    return blob;
  };
  // Offsets follow the case names: byte 0 in a 4-byte magic, byte 5 in the 12-byte nonce after it,
  // 4 + 12 + 2 two bytes into the ciphertext, and the tag at the end.
  const Case cases[] = {
      {"magic", flipped(0)},
      {"nonce", flipped(5)},
      {"ciphertext", flipped(4 + 12 + 2)},
      {"tag", flipped(last)},
      {"cut short", sealed->substr(0, last)},
      {"empty", ""},
  };
  // Every altered, shortened or empty blob must fail to open.
  for (const Case& c : cases) EXPECT_FALSE(unseal_on_machine(c.blob).has_value()) << c.what;
}

}  // namespace
}  // namespace zuvo::platform
