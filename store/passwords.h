// Staff passwords: Argon2id PHC strings with fixed parameters, their verification, the decoy hash
// that makes a sign-in with an unknown user name cost as much as a wrong password, and the policy
// every new password passes before it is hashed.
#pragma once

#include <string>
#include <string_view>

#include "store/store_error.h"

namespace zuvo::store {

// "$argon2id$v=19$m=19456,t=2,p=1$" + 22-character salt + "$" + 43-character output (97 in all).
// A hasher failure is a Domain error with the hasher's own text.
StoreResult<std::string> hash_password(std::string_view password);
// True only when `stored` is a well-formed Argon2 PHC string of this password (compared in
// constant time); every other outcome is false.
bool verify_password(std::string_view password, std::string_view stored);
// The PHC string of a fixed decoy password, hashed once per process; empty if that failed.
const std::string& decoy_hash();
// Checks a new password (length, weak list, one repeated character) and returns its hash.
StoreResult<std::string> check_password_policy(std::string_view new_password);

inline constexpr std::string_view kPasswordTooShort = "كلمة المرور قصيرة؛ استخدم 8 أحرف على الأقل.";
inline constexpr std::string_view kPasswordTooWeak = "كلمة المرور سهلة التخمين؛ اختر غيرها.";

}  // namespace zuvo::store
