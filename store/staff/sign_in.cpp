// The sign-in check with its lockout and the journaled record of each judged attempt.
#include "store/staff/sign_in.h"

#include "core/clock.h"
#include "core/lockout.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/passwords.h"
#include "store/staff/staff.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

struct StoredAccount {
  SignInAccount account;
  std::string password_hash;
  std::string role;
  std::string overrides;
  std::string status;
  std::int64_t failed_attempts = 0;
  std::optional<std::string> locked_until;
};

constexpr std::string_view kSelectByUsername =
    "SELECT id, full_name, username, password_hash, role, permissions_override, status, failed_attempts, locked_until "
    "FROM staff_user WHERE username = ?1";

StoredAccount read_account(Row& row) {
  StoredAccount out;
  out.account.id = row.text(0);
  out.account.full_name = row.text(1);
  out.account.username = row.text(2);
  out.password_hash = row.text(3);
  out.role = row.text(4);
  out.overrides = row.text(5);
  out.status = row.text(6);
  out.failed_attempts = row.i64(7);
  out.locked_until = row.opt_text(8);
  return out;
}

}  // namespace

// Checks run in a fixed order: lookup, the stored count's range, the lock, the status, and only
// then the password. A locked and disabled account is therefore answered Locked. Any refusal
// before the password check returns without writing anything.
SignInCheck verify_sign_in(Store& store, std::string_view username, std::string_view password) {
  const auto refuse = [](SignInRefusal refusal) { return SignInCheck{std::unexpected(refusal), std::nullopt}; };
  auto found = store.conn.query_one(kSelectByUsername, {username}, read_account);
  // A failed query is refused like a wrong password, and `unrecorded` stays empty because no
  // attempt was judged.
  if (!found) return refuse(SignInRefusal::WrongCredentials);
  // For an unknown name the password is still verified against the decoy hash and the result
  // discarded, so this path also pays for one hash verification before giving the same
  // WrongCredentials as a wrong password.
  if (!*found) {
    (void)verify_password(password, decoy_hash());
    return refuse(SignInRefusal::WrongCredentials);
  }
  const StoredAccount& stored = **found;
  // The stored count must fit the unsigned 32-bit argument of after_wrong_password. Outside
  // 0..UINT32_MAX the attempt is refused unrecorded, which keeps the cast below in range.
  if (stored.failed_attempts < 0 || stored.failed_attempts > UINT32_MAX) {
    return refuse(SignInRefusal::WrongCredentials);  // not an unsigned 32-bit count
  }

  const std::int64_t now = core::now_ms();
  const std::optional<std::int64_t> until = core::parse_lock_until(stored.locked_until);
  // The lock is judged against the same `now` that is later passed to after_wrong_password, so
  // both decisions see one instant.
  if (core::lock_running(until, now)) return refuse(SignInRefusal::Locked);
  if (stored.status != "active") return refuse(SignInRefusal::Disabled);

  // A right password is recorded with the count reset to 0 and no lock. If that record fails, the
  // outcome is WrongCredentials carrying the store error in `unrecorded`, so the caller answers
  // the error and nothing counts the attempt as wrong.
  if (verify_password(password, stored.password_hash)) {
    auto recorded = record_sign_in_attempt(store, stored.account, 0, std::nullopt, true, false);
    if (!recorded) return SignInCheck{std::unexpected(SignInRefusal::WrongCredentials), recorded.error()};
    const core::Role role = parse_role(stored.role);
    return SignInCheck{
        core::SignedInUser{stored.account.id, stored.account.full_name, stored.account.username, role,
                           core::effective_permissions(role, parse_permission_overrides(stored.overrides)).permissions},
        std::nullopt};
  }
  // after_wrong_password gives the new count and, when the step locks, the lock end. Whether a
  // lock was set decides `locks_now`, which adds the auth.locked activity row.
  const core::WrongPasswordStep step =
      core::after_wrong_password(static_cast<std::uint32_t>(stored.failed_attempts), until, now);
  auto recorded = record_sign_in_attempt(store, stored.account, step.failed_attempts, step.locked_until, false,
                                         step.locked_until.has_value());
  // A wrong password is always WrongCredentials; a failed record only adds the store error.
  SignInCheck check = refuse(SignInRefusal::WrongCredentials);
  if (!recorded) check.unrecorded = recorded.error();
  return check;
}

// Runs in its own write transaction begun for the account's id. Any failed step returns before
// commit_write, so the counters and the activity row are committed together or not committed by
// this call.
StoreResult<void> record_sign_in_attempt(Store& store, const SignInAccount& account, std::uint32_t failed_attempts,
                                         std::optional<std::int64_t> locked_until, bool success, bool locks_now) {
  auto tx = begin_write(store, account.id);
  if (!tx) return std::unexpected(tx.error());
  // The lock end is stored as decimal milliseconds text; for example 90000 becomes "90000", and no
  // lock stores NULL.
  const std::optional<std::string> lock_text =
      locked_until ? std::optional<std::string>(std::to_string(*locked_until)) : std::nullopt;
  // last_login_at changes only on success (?4). The journal keeps the count and a locked flag
  // rather than the lock time.
  auto updated = exec_journaled(*tx,
                                "UPDATE staff_user SET failed_attempts = ?2, locked_until = ?3, "
                                "last_login_at = CASE WHEN ?4 THEN ?5 ELSE last_login_at END WHERE id = ?1",
                                {account.id, failed_attempts, lock_text, success, tx->now_text()}, "staff_user",
                                account.id, JournalOp::Update,
                                Fields{{"failed_attempts", failed_attempts}, {"locked", lock_text.has_value()}});
  if (!updated) return std::unexpected(updated.error());
  // An ordinary wrong password that does not lock adds no activity row, only the counter update.
  if (success) {
    auto logged = append_activity_log(*tx, activity::kAuthLogin, "staff_user", account.id,
                                      core::fill_template("تسجيل دخول {}", {account.full_name}));
    if (!logged) return std::unexpected(logged.error());
  } else if (locks_now) {
    auto logged =
        append_activity_log(*tx, activity::kAuthLocked, "staff_user", account.id,
                            core::fill_template("إيقاف مؤقت للحساب {} بعد محاولات خاطئة", {account.username}));
    if (!logged) return std::unexpected(logged.error());
  }
  return commit_write(std::move(*tx));
}

}  // namespace zuvo::store
