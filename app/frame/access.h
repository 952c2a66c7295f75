// Who may run a command: the sign-in refusals, the signed-in account re-read from the database,
// the permission checks and a manager's approval given on the spot. Everything here runs under
// the `db` lock the command frame holds (it takes `signed_in` after it, only to read or replace
// the account), so a command takes each lock once.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json_fwd.h"
#include "app/frame/approval_in.h"
#include "app/frame/record.h"
#include "core/permissions.h"
#include "core/signed_in_user.h"
#include "store/forward.h"
#include "store/staff/sign_in.h"

namespace zuvo::app {

// Named, not defined: a file that only checks access never parses the state's headers.
struct AppState;

inline constexpr std::string_view kWrongCredentialsText = "اسم المستخدم أو كلمة المرور غير صحيحة.";
inline constexpr std::string_view kLockedText = "أُوقف الحساب مؤقتاً بعد محاولات خاطئة متكررة. حاول بعد 15 دقيقة.";
inline constexpr std::string_view kDisabledText = "هذا الحساب موقوف. تواصل مع مدير المركز.";
inline constexpr std::string_view kNotManagerText = "الموافقة تحتاج حساب مدير.";
inline constexpr std::string_view kSignInFirstText = "سجّل الدخول أولاً.";
inline constexpr std::string_view kNoPermissionPrefix = "ليست لديك صلاحية: ";
inline constexpr std::string_view kNeedsApprovalText = "هذه العملية تحتاج موافقة المدير.";
inline constexpr std::string_view kApprovalReasonText = "اكتب سبب الموافقة.";
inline constexpr std::string_view kOwnApprovalReason = "موافقة المدير (المنفّذ)";

// WrongCredentials and NotManager -> approval_invalid; Locked and Disabled -> forbidden; no field.
CommandError sign_in_error(store::SignInRefusal refusal);
// The refusal's text alone (an approval answers every one with approval_invalid).
std::string_view sign_in_refusal_text(store::SignInRefusal refusal);

// The refusal of a manager's approval: approval_invalid with the refusal's text, on `manager_password`.
CommandError approval_sign_in_error(store::SignInRefusal refusal);

// `store::verify_sign_in`, its refusal given by `refused`. An attempt that could not be recorded
// is answered as the failure it is (a full disk says so), never as wrong credentials, and leaves
// no line on the standard error stream (the sign-in keeps its details to itself).
std::expected<core::SignedInUser, CommandError> sign_in(store::Store& store, std::string_view username,
                                                        std::string_view password,
                                                        CommandError (*refused)(store::SignInRefusal) = sign_in_error);

// Replaces the signed-in account (none signs out).
std::expected<void, CommandError> set_signed_in(AppState& state, std::optional<core::SignedInUser> user);

// The signed-in account, freshly read: refuses "سجّل الدخول أولاً." when nobody is signed in, and
// signs out (refusing with the disabled text) an account that is gone or no longer active.
std::expected<core::SignedInUser, CommandError> current_user(AppState& state, store::Store& store);

// "ليست لديك صلاحية: {label}." for a catalogue key.
CommandError forbidden_for(std::string_view key);

// Read commands: a manager, or an account holding `key`.
std::expected<core::SignedInUser, CommandError> require_permission(AppState& state, store::Store& store,
                                                                   std::string_view key);
// Read commands open to either key; the refusal names the first.
std::expected<core::SignedInUser, CommandError> require_either_permission(AppState& state, store::Store& store,
                                                                          std::string_view first,
                                                                          std::string_view second);
// Write commands: `check_permission` without an approval (so a key that needs approval answers
// needs_approval for everyone but a manager).
std::expected<core::SignedInUser, CommandError> require_write_permission(AppState& state, store::Store& store,
                                                                         std::string_view key);

// A manager's credentials that passed.
struct VerifiedApproval {
  std::string approver_id;
  std::string reason;  // trimmed; may be empty here (check_permission refuses that)
};

// The one decision behind the write checks.
std::expected<std::optional<VerifiedApproval>, CommandError> check_permission(core::Role role,
                                                                              const core::PermissionSet& held,
                                                                              std::string_view key,
                                                                              std::optional<VerifiedApproval> approval);

// The check of the five approval actions (`discount.grant`, `receipt.void`, `credit.refund`,
// `expense.reverse`, `period.reopen`). Verifies the manager's credentials as a sign-in, checks
// the key, and commits the approval row in its own transaction; gives its id (present for every
// success on a key that needs approval, absent for a key that does not).
std::expected<std::optional<std::string>, CommandError> authorize_with_approval(
    store::Store& store, const core::SignedInUser& user, std::string_view key,
    const std::optional<ApprovalIn>& approval, std::string_view action_key);

// The page's view of a user: a manager holds every key a manager is given; others the keys they
// hold, in catalogue order.
struct SignedInView {
  std::string id;
  std::string full_name;
  std::string username;
  std::string_view role;
  std::vector<std::string_view> permissions;
};

template <>
struct RecordOf<SignedInView> {
  using R = SignedInView;
  static constexpr auto description = record<R>(
      {"SignedInUser", RecordForm::object, KeyOrder::declared}, field("id", &R::id), field("full_name", &R::full_name),
      field("username", &R::username), field("role", &R::role), field("permissions", &R::permissions));
};

// Built once, in access.cpp.
extern template const RecordTable& table_of<SignedInView>();

SignedInView signed_in_view(const core::SignedInUser& user);

}  // namespace zuvo::app
