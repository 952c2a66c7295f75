// The permission checks every command passes before it works, and a manager's approval given on
// the spot for the five actions that need one. Each check re-reads the signed-in account
// (`current_user`) and releases every lock before it returns; the command then takes `db` again
// for its own work and uses the returned user's id as the acting user.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/auth.h"
#include "app/call.h"
#include "app/command_error.h"
#include "core/permissions.h"
#include "core/signed_in_user.h"

namespace zuvo::app {

inline constexpr std::string_view kNoPermissionPrefix = "ليست لديك صلاحية: ";
inline constexpr std::string_view kNeedsApprovalText = "هذه العملية تحتاج موافقة المدير.";
inline constexpr std::string_view kApprovalReasonText = "اكتب سبب الموافقة.";
inline constexpr std::string_view kOwnApprovalReason = "موافقة المدير (المنفّذ)";

// The optional command argument `approval`.
struct ApprovalIn {
  std::string manager_username;  // trimmed, then looked up as at sign-in
  std::string manager_password;  // as typed
  std::string reason;            // trimmed before it is judged and stored
};
void decode(RecordReader& reader, ApprovalIn& out);

// A manager's credentials that passed.
struct VerifiedApproval {
  std::string approver_id;
  std::string reason;  // trimmed; may be empty here (check_permission refuses that)
};

// "ليست لديك صلاحية: {label}." for a catalogue key.
CommandError forbidden_for(std::string_view key);

// Read commands: a manager, or an account holding `key`.
std::expected<core::SignedInUser, CommandError> require_permission(AppState& state, std::string_view key);
// Read commands open to either key; the refusal names the first.
std::expected<core::SignedInUser, CommandError> require_either_permission(AppState& state, std::string_view first,
                                                                          std::string_view second);
// Write commands: `check_permission` without an approval, under the `db` lock (so a key that
// needs approval answers needs_approval for everyone but a manager).
std::expected<core::SignedInUser, CommandError> require_write_permission(AppState& state, std::string_view key);

// Reads the argument `approval`: absent or null gives a present none; a value that is not an
// ApprovalIn is refused by the bridge (the call is answered) and gives none. The refusal never
// repeats the value.
std::optional<std::optional<ApprovalIn>> decode_approval_arg(CallRecord& call);

// The one decision behind the write checks.
std::expected<std::optional<VerifiedApproval>, CommandError> check_permission(
    core::Role role, const core::PermissionSet& held, std::string_view key, std::optional<VerifiedApproval> approval);

// The check of the five approval actions (`discount.grant`, `receipt.void`, `credit.refund`,
// `expense.reverse`, `period.reopen`). Verifies the manager's credentials as a sign-in, checks
// the key, and commits the approval row in its own transaction; gives its id (present for every
// success on a key that needs approval, absent for a key that does not). Store the id in the
// command's rows as `approval_id`.
std::expected<std::optional<std::string>, CommandError> authorize_with_approval(
    AppState& state, const core::SignedInUser& user, std::string_view key, const std::optional<ApprovalIn>& approval,
    std::string_view action_key);

}  // namespace zuvo::app
