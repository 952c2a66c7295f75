// Sign-in refusals, the re-read of the signed-in account, the permission checks and approvals.
#include "app/frame/access.h"

#include "app/app_state.h"
#include "core/text.h"
#include "store/approval.h"
#include "store/connection.h"
#include "store/staff/staff.h"
#include "store/store.h"

namespace zuvo::app {

// The switch covers the four named refusals. The final return handles a value outside them, which
// reads as a wrong password.
std::string_view sign_in_refusal_text(store::SignInRefusal refusal) {
  switch (refusal) {
    case store::SignInRefusal::WrongCredentials: return kWrongCredentialsText;
    case store::SignInRefusal::Locked: return kLockedText;
    case store::SignInRefusal::Disabled: return kDisabledText;
    case store::SignInRefusal::NotManager: return kNotManagerText;
  }
  return kWrongCredentialsText;
}

// Wrong credentials and a non-manager both give approval_invalid. Locked and Disabled give
// forbidden. No field is named.
CommandError sign_in_error(store::SignInRefusal refusal) {
  const bool credentials =
      refusal == store::SignInRefusal::WrongCredentials || refusal == store::SignInRefusal::NotManager;
  return CommandError{credentials ? ErrorCode::approval_invalid : ErrorCode::forbidden,
                      std::string(sign_in_refusal_text(refusal)), std::nullopt};
}

// Always approval_invalid with field manager_password, whatever the refusal, so the page points at
// the approving manager's password.
CommandError approval_sign_in_error(store::SignInRefusal refusal) {
  return CommandError{ErrorCode::approval_invalid, std::string(sign_in_refusal_text(refusal)), "manager_password"};
}

// A failure to record the attempt (check.unrecorded) is checked first and wins even when an
// outcome is present; it is mapped with the quiet variant. The refused callback chooses the
// error's shape: sign_in_error for a person signing in, approval_sign_in_error for an approver.
std::expected<core::SignedInUser, CommandError> sign_in(store::Store& store, std::string_view username,
                                                        std::string_view password,
                                                        CommandError (*refused)(store::SignInRefusal)) {
  store::SignInCheck check = store::verify_sign_in(store, username, password);
  if (check.unrecorded) return std::unexpected(store_error_to_command_error_quiet(*check.unrecorded));
  if (!check.outcome) return std::unexpected(refused(check.outcome.error()));
  return std::move(*check.outcome);
}

// Passing nullopt signs the user out. A poisoned lock leaves the session as it was and returns the
// lock error.
std::expected<void, CommandError> set_signed_in(AppState& state, std::optional<core::SignedInUser> user) {
  auto signed_in = state.signed_in.lock();
  if (!signed_in) return std::unexpected(poisoned_lock_error());
  **signed_in = std::move(user);
  return {};
}

// Each call re-reads the account and rebuilds its permissions from role and overrides, so a
// changed role or override takes effect on the next command. A store failure leaves the session
// alone. A missing or non-active account clears it, so the next call answers "sign in first"
// rather than "disabled".
std::expected<core::SignedInUser, CommandError> current_user(AppState& state, store::Store& store) {
  // Held while the account is re-read, so the check and the replacement see one account.
  auto signed_in = state.signed_in.lock();
  if (!signed_in) return std::unexpected(poisoned_lock_error());
  if (!**signed_in) return std::unexpected(forbidden_error(std::string(kSignInFirstText)));
  auto row = store::load_staff_user(store.conn, (**signed_in)->id);
  if (!row) return std::unexpected(store_error_to_command_error(row.error()));
  if (!*row || (*row)->status != "active") {
    (**signed_in).reset();
    return std::unexpected(forbidden_error(std::string(kDisabledText)));
  }
  const store::StaffUserRow& account = **row;
  core::SignedInUser fresh{account.id, account.full_name, account.username, account.role,
                           core::effective_permissions(account.role, account.overrides).permissions};
  **signed_in = fresh;
  return fresh;
}

// The message is kNoPermissionPrefix, then the catalogue label for the key, then a full stop.
CommandError forbidden_for(std::string_view key) {
  const core::PermissionEntry& entry = core::required_permission_entry(key);
  std::string message(kNoPermissionPrefix);
  message.append(entry.label).append(".");
  return forbidden_error(std::move(message));
}

// The key's catalogue lookup runs before the account is read; its result is not used here.
// Approval plays no part: holding the key is enough.
std::expected<core::SignedInUser, CommandError> require_permission(AppState& state, store::Store& store,
                                                                   std::string_view key) {
  core::required_permission_entry(key);
  auto user = current_user(state, store);
  if (!user) return user;
  if (!user->holds(key)) return std::unexpected(forbidden_for(key));
  return user;
}

std::expected<core::SignedInUser, CommandError> require_either_permission(AppState& state, store::Store& store,
                                                                          std::string_view first,
                                                                          std::string_view second) {
  core::required_permission_entry(first);
  core::required_permission_entry(second);
  auto user = current_user(state, store);
  if (!user) return user;
  // When neither key is held, the refusal names only the first key's label.
  if (!user->holds(first) && !user->holds(second)) return std::unexpected(forbidden_for(first));
  return user;
}

// No approval is passed, so a non-manager whose key needs approval gets needs_approval and not the
// user.
std::expected<core::SignedInUser, CommandError> require_write_permission(AppState& state, store::Store& store,
                                                                         std::string_view key) {
  core::required_permission_entry(key);
  auto user = current_user(state, store);
  if (!user) return user;
  auto decided = check_permission(user->role, user->permissions, key, std::nullopt);
  if (!decided) return std::unexpected(decided.error());
  return user;
}

// The checks run in a fixed order. A manager passes at once, with no approval, whatever is held.
// Then a missing key is forbidden, a key without the approval flag passes empty, a missing
// approval gives needs_approval, and an empty reason is a validation error on "reason". Example: a
// cashier holding a flagged key who sends an approval with reason "" is refused on "reason".
std::expected<std::optional<VerifiedApproval>, CommandError> check_permission(
    core::Role role, const core::PermissionSet& held, std::string_view key, std::optional<VerifiedApproval> approval) {
  const core::PermissionEntry& entry = core::required_permission_entry(key);
  if (role == core::Role::manager) return std::optional<VerifiedApproval>{};
  if (!held.contains(key)) return std::unexpected(forbidden_for(key));
  if (!entry.needs_approval) return std::optional<VerifiedApproval>{};
  if (!approval) {
    return std::unexpected(CommandError{ErrorCode::needs_approval, std::string(kNeedsApprovalText), std::nullopt});
  }
  if (approval->reason.empty()) return std::unexpected(validation_error(std::string(kApprovalReasonText), "reason"));
  return approval;
}

// A sent approval is verified first, by signing in the named manager with a trimmed username and
// the password as sent. So a wrong manager password fails even for a manager who needs no
// approval. The result is the id from record_approval, or empty when nothing was recorded.
std::expected<std::optional<std::string>, CommandError> authorize_with_approval(
    store::Store& store, const core::SignedInUser& user, std::string_view key,
    const std::optional<ApprovalIn>& approval, std::string_view action_key) {
  const bool key_needs_approval = core::required_permission_entry(key).needs_approval;
  std::optional<VerifiedApproval> verified;
  if (approval) {
    auto approver =
        sign_in(store, core::trim(approval->manager_username), approval->manager_password, approval_sign_in_error);
    if (!approver) return std::unexpected(approver.error());
    if (approver->role != core::Role::manager) {
      return std::unexpected(
          CommandError{ErrorCode::approval_invalid, std::string(kNotManagerText), "manager_password"});
    }
    // The reason is trimmed here, so "  late  " is stored as "late" and a reason of only spaces
    // fails the empty check.
    verified = VerifiedApproval{approver->id, std::string(core::trim(approval->reason))};
  }

  auto decided = check_permission(user.role, user.permissions, key, verified);
  if (!decided) return std::unexpected(decided.error());

  std::optional<store::StoreResult<std::string>> recorded;
  // Only a manager reaches the else branch with a flagged key, since anyone else without an
  // approval was refused above. The manager is recorded as their own approver, using the sent
  // reason untrimmed or kOwnApprovalReason.
  if (*decided) {
    recorded = store::record_approval(store, user.id, (*decided)->approver_id, action_key, (*decided)->reason);
  } else if (key_needs_approval) {
    // A manager acting alone (or sending an approval anyway) is recorded as the approver.
    const std::string reason = approval ? approval->reason : std::string(kOwnApprovalReason);
    recorded = store::record_approval(store, user.id, user.id, action_key, reason);
  }
  if (!recorded) return std::optional<std::string>{};
  if (!*recorded) return std::unexpected(store_error_to_command_error(recorded->error()));
  return std::optional<std::string>(std::move(**recorded));
}

// Explicit instantiation: the definition of table_of for SignedInView is emitted in this
// translation unit.
template const RecordTable& table_of<SignedInView>();

// A manager is shown the manager role's default grants rather than the held set. Others see their
// held permissions in catalogue order.
SignedInView signed_in_view(const core::SignedInUser& user) {
  const bool manager = user.role == core::Role::manager;
  return SignedInView{
      user.id, user.full_name, user.username, core::role_key(user.role),
      manager ? core::role_default_grants(core::Role::manager) : core::in_catalog_order(user.permissions)};
}

}  // namespace zuvo::app
