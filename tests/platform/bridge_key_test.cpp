// Z85 against the known vectors of ZeroMQ RFC 32, the bridge key made from it, and the served
// address that carries it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/linux/bridge_key.h"

namespace zuvo::platform {
namespace {

// The 85 Z85 characters in digit-value order. Keys are checked to hold nothing outside this set.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85, EncodesTheKnownVectors) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  // Each 4 bytes become 5 characters: 8 bytes make "HelloWorld", and 32 bytes make 40 characters.
  // All-zero and all-FF words give the lowest and highest texts, and no bytes give an empty text.
  const Case cases[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{0x8E, 0x0B, 0xDD, 0x69, 0x76, 0x28, 0xB9, 0x1D, 0x8F, 0x24, 0x55, 0x87, 0xEE, 0x95, 0xC5, 0xB0,
        0x4D, 0x48, 0x96, 0x3F, 0x79, 0x25, 0x98, 0x77, 0xB4, 0x9C, 0xD9, 0x06, 0x3A, 0xEA, 0xD3, 0xB7},
       "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6"},
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(z85_encode(c.bytes), c.text);
}

TEST(Z85, RefusesALengthThatIsNotAMultipleOfFour) {
  const std::vector<std::uint8_t> five(5, 0x41);
  // Five bytes cannot be split into 4-byte words, so the encoder returns nullopt instead of
  // padding.
  EXPECT_EQ(z85_encode(five), std::nullopt);
}

TEST(BridgeKey, IsTwentyZ85CharactersAndNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string key = new_bridge_key();
    // At 5 characters per 4 bytes, 20 characters encode 16 bytes. The 50 keys must all differ.
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(kZ85Alphabet), std::string::npos) << key;
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(BridgeKey, MatchesOnlyTheExactKey) {
  const std::string key = "HelloWorldHelloWorld";
  EXPECT_TRUE(bridge_key_matches(key, key));
  // Matching is exact and case-sensitive. A key one character short, one character longer, or with
  // one character changed does not match.
  for (std::string_view other :
       {"", "HelloWorldHelloWorl", "HelloWorldHelloWorldX", "helloWorldHelloWorld", "HelloWorldHelloWorle"}) {
    EXPECT_FALSE(bridge_key_matches(other, key)) << other;
  }
  // Z85 holds "%": a key with what reads as escapes matches itself only, never its decoded form.
  const std::string percent = "Zuvo%41Bridge%2fKey0";
  EXPECT_TRUE(bridge_key_matches(percent, percent));
  // The stored key is compared as raw text. Percent sequences are never decoded on either side.
  for (std::string_view decoded : {"ZuvoABridge/Key0", "ZuvoABridge%2fKey0", "%5Auvo%41Bridge%2fKey0"}) {
    EXPECT_FALSE(bridge_key_matches(decoded, percent)) << decoded;
  }
}

TEST(ServedAddress, CarriesTheKeyInItsFragmentWithEveryByteButTheUnreservedOnesEncoded) {
  EXPECT_EQ(served_address(8765, kZ85Alphabet),
            "http://127.0.0.1:8765/#key=0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-"
            "%3A%2B%3D%5E%21%2F%2A%3F%26%3C%3E%28%29%5B%5D%7B%7D%40%25%24%23");
  EXPECT_EQ(served_address(1, "_~ \xff\x01"), "http://127.0.0.1:1/#key=_~%20%FF%01");
}

}  // namespace
}  // namespace zuvo::platform
