// The credential check of a sign-in (also of a manager's approval): the lookup by user name, the
// lockout after five wrong passwords, the decoy verification for unknown names, and the journaled
// record of each judged attempt.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "core/signed_in_user.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

enum class SignInRefusal { WrongCredentials, Locked, Disabled, NotManager };

struct SignInCheck {
  std::expected<core::SignedInUser, SignInRefusal> outcome;
  // The store error of a judged attempt that could not be recorded (a full disk): the caller
  // answers it instead of the outcome, since neither a sign-in nor a wrong password was kept.
  std::optional<StoreError> unrecorded;
};

// Looks `username` up (ASCII letter case ignored) and judges `password`. A failed lookup is
// answered WrongCredentials; a failed record of the attempt is given in `unrecorded`, and a right
// password whose record failed is never counted as a wrong one. The caller trims the user name;
// the password is used as typed.
SignInCheck verify_sign_in(Store& store, std::string_view username, std::string_view password);

// The account's row as the sign-in read it (for the activity summaries).
struct SignInAccount {
  std::string id;
  std::string full_name;
  std::string username;
};

// Writes one judged attempt in its own transaction: the counters (and the last sign-in time on
// success), and the activity row of a success (`auth.login`) or of the attempt that locks
// (`auth.locked`).
StoreResult<void> record_sign_in_attempt(Store& store, const SignInAccount& account, std::uint32_t failed_attempts,
                                         std::optional<std::int64_t> locked_until, bool success, bool locks_now);

}  // namespace zuvo::store
