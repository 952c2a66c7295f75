// Who is signed in: the refusals of a sign-in as command errors, `current_user` (the signed-in
// account re-read from the database on every command), and the JSON view of the signed-in user.
#pragma once

#include <expected>

#include "app/app_state.h"
#include "app/call.h"
#include "app/command_error.h"
#include "core/signed_in_user.h"
#include "store/sign_in.h"

namespace zuvo::app {

inline constexpr std::string_view kWrongCredentialsText = "اسم المستخدم أو كلمة المرور غير صحيحة.";
inline constexpr std::string_view kLockedText = "أُوقف الحساب مؤقتاً بعد محاولات خاطئة متكررة. حاول بعد 15 دقيقة.";
inline constexpr std::string_view kDisabledText = "هذا الحساب موقوف. تواصل مع مدير المركز.";
inline constexpr std::string_view kNotManagerText = "الموافقة تحتاج حساب مدير.";
inline constexpr std::string_view kSignInFirstText = "سجّل الدخول أولاً.";

// WrongCredentials and NotManager -> approval_invalid; Locked and Disabled -> forbidden; no field.
CommandError sign_in_error(store::SignInRefusal refusal);
// The refusal's text alone (an approval answers every one with approval_invalid).
std::string_view sign_in_refusal_text(store::SignInRefusal refusal);

// `store::verify_sign_in`, writing one "[zuvo] internal error: " line when the attempt could not be
// recorded (its outcome stands). The caller holds the `db` lock.
std::expected<core::SignedInUser, store::SignInRefusal> sign_in(store::Store& store, std::string_view username,
                                                                std::string_view password);

// The signed-in account, freshly read: refuses "سجّل الدخول أولاً." when nobody is signed in, and
// signs out (refusing with the disabled text) an account that is gone or no longer active. Takes
// the `signed_in` and `db` locks itself; the caller must hold neither.
std::expected<core::SignedInUser, CommandError> current_user(AppState& state);

// {id, full_name, username, role, permissions (catalogue order)}: the page's view of a user.
OrderedJson build_signed_in_user(const core::SignedInUser& user);
// Answers `auth_login` or the first-run setup with the view, or rejects with the error.
void respond_signed_in_user(CallRecord& call, const std::expected<OrderedJson, CommandError>& outcome);

}  // namespace zuvo::app
