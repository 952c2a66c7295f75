// Password hashing, verification and the new-password policy. Each hash is a full Argon2id run,
// so the cases share hashes where they can.
#include "store/passwords.h"

#include <argon2.h>
#include <gtest/gtest.h>

namespace zuvo::store {
namespace {

// Every hash this module makes must begin with this head: the Argon2id variant, version 19, 19456
// KiB of memory, two passes and one lane.
constexpr std::string_view kPrefix = "$argon2id$v=19$m=19456,t=2,p=1$";

// Two hashes of one password must differ, because each draws a fresh salt, yet both must verify;
// the fixed size of 97 also pins the salt and tag lengths behind the prefix.
TEST(Passwords, HashWithANewSaltEachTimeAndVerifyExactly) {
  auto first = hash_password("Correct horse 1");
  auto second = hash_password("Correct horse 1");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const std::string& hash : {*first, *second}) {
    EXPECT_EQ(hash.size(), 97u);
    EXPECT_TRUE(hash.starts_with(kPrefix)) << hash;
    EXPECT_TRUE(verify_password("Correct horse 1", hash));
  }
  // Near misses with a trailing space, other case, a cut end or nothing at all are refused, so
  // verification neither trims nor folds case.
  for (std::string_view other : {"Correct horse 1 ", "correct horse 1", "Correct horse", ""}) {
    EXPECT_FALSE(verify_password(other, *first)) << other;
  }
  std::string changed = *first;
  // Position 90 lies in the encoded tail; the ternary makes sure the character really changes.
  changed[90] = changed[90] == 'A' ? 'B' : 'A';
  std::string other_algorithm = *first;
  // The first 9 characters, which name the variant, become a variant the library does not know.
  other_algorithm.replace(0, 9, "$argon2x");
  for (const std::string& stored : {std::string(), std::string("not a hash"), changed, other_algorithm}) {
    EXPECT_FALSE(verify_password("Correct horse 1", stored)) << stored;
  }
}

TEST(Passwords, VerifyTheParametersWrittenInTheString) {
  const char salt[] = "0123456789abcdef";
  char encoded[128];
  // Made straight with the library at other costs (3 passes, 1024 KiB, one lane), so verification
  // must read the costs from the string rather than apply its own.
  ASSERT_EQ(argon2id_hash_encoded(3, 1024, 1, "other params", 12, salt, 16, 32, encoded, sizeof encoded), ARGON2_OK);
  EXPECT_TRUE(verify_password("other params", encoded));
  EXPECT_FALSE(verify_password("other param", encoded));
  // Without the version the string means version 19, which it was made with.
  std::string no_version = encoded;
  no_version.erase(no_version.find("v=19$"), 5);
  EXPECT_TRUE(verify_password("other params", no_version));
  std::string version_17 = encoded;
  // Version 17 hashes differently from version 19, so the same password no longer matches.
  version_17.replace(version_17.find("v=19"), 4, "v=17");
  EXPECT_FALSE(verify_password("other params", version_17));
}

TEST(Passwords, DecoyHashIsMadeOnceAndMatchesNoGuess) {
  const std::string& decoy = decoy_hash();
  EXPECT_TRUE(decoy.starts_with(kPrefix));
  // The same address on a second call shows one stored string handed out by reference, not one
  // made per call.
  EXPECT_EQ(&decoy_hash(), &decoy);
  EXPECT_FALSE(verify_password("password", decoy));
}

TEST(PasswordPolicy, RefusesShortWeakAndRepeatedPasswords) {
  struct Case {
    std::string password;
    std::string_view refusal;
  };
  const Case cases[] = {
      {"Abc1234", kPasswordTooShort}, {"ابتثجحخ", kPasswordTooShort},  // 7 letters, 14 bytes: characters are counted
      {"PassWord", kPasswordTooWeak}, {"ADMIN123", kPasswordTooWeak}, {"1234567890", kPasswordTooWeak},
      {"zzzzzzzz", kPasswordTooWeak}, {"        ", kPasswordTooWeak},
  };
  for (const Case& c : cases) {
    auto result = check_password_policy(c.password);
    ASSERT_FALSE(result.has_value()) << c.password;
    EXPECT_TRUE(result.error().is_domain());
    EXPECT_EQ(result.error().text(), c.refusal) << c.password;
  }
}

// The leading and trailing spaces survive: the hash verifies against the password exactly as
// typed.
TEST(PasswordPolicy, PassesOtherPasswordsAndHashesThemAsEntered) {
  for (std::string_view password : {"ابتثجحخد", "xpassword", "zzzzzzzZ", " Spaced pass "}) {
    auto hash = check_password_policy(password);
    ASSERT_TRUE(hash.has_value()) << password;
    EXPECT_TRUE(verify_password(password, *hash)) << password;
  }
}

}  // namespace
}  // namespace zuvo::store
