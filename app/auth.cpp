// Sign-in refusals, the re-read of the signed-in account, and the signed-in user's JSON view.
#include "app/auth.h"

#include "store/staff.h"

namespace zuvo::app {

std::string_view sign_in_refusal_text(store::SignInRefusal refusal) {
  switch (refusal) {
    case store::SignInRefusal::WrongCredentials: return kWrongCredentialsText;
    case store::SignInRefusal::Locked: return kLockedText;
    case store::SignInRefusal::Disabled: return kDisabledText;
    case store::SignInRefusal::NotManager: return kNotManagerText;
  }
  // Reached only for a value outside the four named refusals, which is then answered with the
  // wrong-credentials text.
  return kWrongCredentialsText;
}

CommandError sign_in_error(store::SignInRefusal refusal) {
  // NotManager is grouped with wrong credentials, so both come out as approval_invalid; Locked and
  // Disabled come out as forbidden.
  const bool credentials = refusal == store::SignInRefusal::WrongCredentials || refusal == store::SignInRefusal::NotManager;
  return CommandError{credentials ? ErrorCode::approval_invalid : ErrorCode::forbidden,
                      std::string(sign_in_refusal_text(refusal)), std::nullopt};
}

std::expected<core::SignedInUser, store::SignInRefusal> sign_in(store::Store& store, std::string_view username,
                                                                std::string_view password) {
  store::SignInCheck check = store::verify_sign_in(store, username, password);
  // A failure to record the attempt is only logged; the sign-in outcome is returned unchanged
  // either way.
  if (check.unrecorded) log_internal_error(check.unrecorded->display());
  return std::move(check.outcome);
}

std::expected<core::SignedInUser, CommandError> current_user(AppState& state) {
  std::string id;
  {
    auto signed_in = state.signed_in.lock();
    if (!signed_in) return std::unexpected(poisoned_lock_error());
    if (!**signed_in) return std::unexpected(forbidden_error(std::string(kSignInFirstText)));
    // Only the id is copied out, and this lock is released at the end of the block before `db` is
    // taken, so the two locks are never held together here.
    id = (**signed_in)->id;
  }
  std::optional<core::SignedInUser> fresh;
  {
    auto db = state.db.lock();
    if (!db) return std::unexpected(poisoned_lock_error());
    auto row = store::load_staff_user((*db)->conn, id);
    if (!row) return std::unexpected(store_error_to_command_error(row.error()));
    // A missing row and any status other than "active" both leave `fresh` empty, which signs the
    // account out below.
    if (*row && (*row)->status == "active") {
      const store::StaffUserRow& account = **row;
      fresh = core::SignedInUser{account.id, account.full_name, account.username, account.role,
                                 core::effective_permissions(account.role, account.overrides).permissions};
    }
  }
  // The `signed_in` lock is taken again only after `db` has been released; whatever is stored is
  // then replaced by the fresh read or cleared.
  auto signed_in = state.signed_in.lock();
  if (!signed_in) return std::unexpected(poisoned_lock_error());
  if (!fresh) {
    (**signed_in).reset();
    return std::unexpected(forbidden_error(std::string(kDisabledText)));
  }
  **signed_in = *fresh;
  return *fresh;
}

OrderedJson build_signed_in_user(const core::SignedInUser& user) {
  OrderedJson view = OrderedJson::object();
  view["id"] = user.id;
  view["full_name"] = user.full_name;
  view["username"] = user.username;
  view["role"] = core::role_key(user.role);
  OrderedJson keys = OrderedJson::array();
  // A manager is listed with the manager role's default grants, not with `user.permissions`; other
  // roles list their own permissions in catalogue order.
  if (user.role == core::Role::manager) {
    for (std::string_view key : core::role_default_grants(core::Role::manager)) keys.push_back(key);
  } else {
    for (std::string_view key : core::in_catalog_order(user.permissions)) keys.push_back(key);
  }
  view["permissions"] = std::move(keys);
  return view;
}

void respond_signed_in_user(CallRecord& call, const std::expected<OrderedJson, CommandError>& outcome) {
  send_own_record(call, outcome);
}

}  // namespace zuvo::app
