// The permission checks and the approval flow: verify the approving manager as a sign-in, decide,
// and record the approval row.
#include "app/permission_checks.h"

#include "core/text.h"
#include "store/approval.h"

namespace zuvo::app {

// Each field is read by name as text.
void decode(RecordReader& reader, ApprovalIn& out) {
  out.manager_username = reader.text("manager_username");
  out.manager_password = reader.text("manager_password");
  out.reason = reader.text("reason");
}

CommandError forbidden_for(std::string_view key) {
  const core::PermissionEntry& entry = core::required_permission_entry(key);
  // Example: the prefix, then the catalogue label of `key`, then a full stop.
  std::string message(kNoPermissionPrefix);
  message.append(entry.label).append(".");
  return forbidden_error(std::move(message));
}

std::expected<core::SignedInUser, CommandError> require_permission(AppState& state, std::string_view key) {
  // The result is discarded; the call is made so that an unknown key fails before the account is
  // read.
  core::required_permission_entry(key);
  auto user = current_user(state);
  // A failure from `current_user` is passed on as it is.
  if (!user) return user;
  if (!user->holds(key)) return std::unexpected(forbidden_for(key));
  return user;
}

std::expected<core::SignedInUser, CommandError> require_either_permission(AppState& state, std::string_view first,
                                                                          std::string_view second) {
  core::required_permission_entry(first);
  core::required_permission_entry(second);
  auto user = current_user(state);
  if (!user) return user;
  // When the account holds neither key, the refusal names only `first`.
  if (!user->holds(first) && !user->holds(second)) return std::unexpected(forbidden_for(first));
  return user;
}

std::expected<core::SignedInUser, CommandError> require_write_permission(AppState& state, std::string_view key) {
  core::required_permission_entry(key);  // a key outside the catalogue fails here, before any lock is held
  auto user = current_user(state);
  if (!user) return user;
  // The lock lives until the function returns and covers only the decision.
  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  auto decided = check_permission(user->role, user->permissions, key, std::nullopt);
  // Because no approval is passed, success here always carries an empty approval and is dropped; a
  // key that needs approval refuses every non-manager.
  if (!decided) return std::unexpected(decided.error());
  return user;
}

std::optional<std::optional<ApprovalIn>> decode_approval_arg(CallRecord& call) {
  return arg_optional_record<ApprovalIn>(call, "approval");
}

std::expected<std::optional<VerifiedApproval>, CommandError> check_permission(
    core::Role role, const core::PermissionSet& held, std::string_view key, std::optional<VerifiedApproval> approval) {
  const core::PermissionEntry& entry = core::required_permission_entry(key);
  // A manager passes before held permissions are looked at, so a manager needs no key and no
  // approval.
  if (role == core::Role::manager) return std::optional<VerifiedApproval>{};
  if (!held.contains(key)) return std::unexpected(forbidden_for(key));
  if (!entry.needs_approval) return std::optional<VerifiedApproval>{};
  // Example: an account holding `receipt.void` that sends no approval gets needs_approval here,
  // with no field.
  if (!approval) {
    return std::unexpected(CommandError{ErrorCode::needs_approval, std::string(kNeedsApprovalText), std::nullopt});
  }
  // The reason is trimmed by the caller, so a reason of only spaces is refused here, with field
  // `reason`.
  if (approval->reason.empty()) return std::unexpected(validation_error(std::string(kApprovalReasonText), "reason"));
  return approval;
}

std::expected<std::optional<std::string>, CommandError> authorize_with_approval(
    AppState& state, const core::SignedInUser& user, std::string_view key, const std::optional<ApprovalIn>& approval,
    std::string_view action_key) {
  const bool key_needs_approval = core::required_permission_entry(key).needs_approval;  // before any lock is held
  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  store::Store& store = **db;

  std::optional<VerifiedApproval> verified;
  if (approval) {
    // Credentials are checked before the permission decision, so bad approval credentials are
    // refused even for a manager or for a key that needs no approval.
    auto approver = sign_in(store, core::trim(approval->manager_username), approval->manager_password);
    if (!approver) {
      return std::unexpected(CommandError{ErrorCode::approval_invalid, std::string(sign_in_refusal_text(approver.error())),
                                          "manager_password"});
    }
    // Valid credentials for a non-manager are refused in the same way, with `manager_password` as
    // the field.
    if (approver->role != core::Role::manager) {
      return std::unexpected(CommandError{ErrorCode::approval_invalid, std::string(kNotManagerText), "manager_password"});
    }
    verified = VerifiedApproval{approver->id, std::string(core::trim(approval->reason))};
  }

  auto decided = check_permission(user.role, user.permissions, key, verified);
  if (!decided) return std::unexpected(decided.error());

  std::optional<store::StoreResult<std::string>> recorded;
  // An approval is present only for a non-manager, on a key that needs approval, with verified
  // credentials.
  if (*decided) {
    recorded = store::record_approval(store, user.id, (*decided)->approver_id, action_key, (*decided)->reason);
  } else if (key_needs_approval) {
    // A manager acting alone (or sending an approval anyway) is recorded as the approver.
    const std::string reason = approval ? approval->reason : std::string(kOwnApprovalReason);
    recorded = store::record_approval(store, user.id, user.id, action_key, reason);
  }
  // No row was recorded, which happens only for a key that needs no approval: success without an
  // id.
  if (!recorded) return std::optional<std::string>{};
  // A failure to record the approval row fails the whole check.
  if (!*recorded) return std::unexpected(store_error_to_command_error(recorded->error()));
  // The recorded row's id is returned for the command to store as `approval_id`.
  return std::optional<std::string>(std::move(**recorded));
}

}  // namespace zuvo::app
