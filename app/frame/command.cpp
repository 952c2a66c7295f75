// The checks of the command frame and the mapping of a body's failure.
#include "app/frame/command.h"

namespace zuvo::app {

CommandError Failure::resolve(CommandError (*errors)(const store::StoreError&)) const {
  if (const auto* own = std::get_if<CommandError>(&failure_)) return *own;
  return errors(std::get<store::StoreError>(failure_));
}

void WorkAccess::set_user(Work& work, core::SignedInUser user) { work.user_ = std::move(user); }
void WorkAccess::set_approval_id(Work& work, std::optional<std::string> id) { work.approval_id_ = std::move(id); }
void WorkAccess::set_approval(Work& work, std::optional<ApprovalIn> approval) { work.approval_ = std::move(approval); }

void validate_check_keys(const Check& check) {
  switch (check.kind) {
    case Check::Kind::anyone:
    case Check::Kind::signed_in: return;
    case Check::Kind::either: core::required_permission_entry(check.other); [[fallthrough]];
    case Check::Kind::read:
    case Check::Kind::write:
    case Check::Kind::approval: core::required_permission_entry(check.key); return;
  }
}

namespace {

std::expected<core::SignedInUser, CommandError> who(const Check& check, Work& work) {
  AppState& state = work.state();
  store::Store& store = work.store();
  switch (check.kind) {
    case Check::Kind::signed_in:
    case Check::Kind::approval: return current_user(state, store);
    case Check::Kind::read: return require_permission(state, store, check.key);
    case Check::Kind::either: return require_either_permission(state, store, check.key, check.other);
    case Check::Kind::write: return require_write_permission(state, store, check.key);
    case Check::Kind::anyone: break;
  }
  return std::unexpected(internal_error_from_text("a command without a check asked for its user"));
}

}  // namespace

std::expected<void, CommandError> run_check(const Check& check, Work& work,
                                            const std::optional<CommandError>& refused) {
  if (check.kind != Check::Kind::anyone) {
    auto user = who(check, work);
    if (!user) return std::unexpected(user.error());
    WorkAccess::set_user(work, std::move(*user));
  }
  // A value the page sent that means nothing is the caller's mistake; it is told after we know
  // who is calling, and before an approval row is written for a request that cannot run.
  if (refused) return std::unexpected(*refused);
  if (check.kind != Check::Kind::approval) return {};
  if (check.key_before_approval && !work.signed_in().holds(check.key)) return std::unexpected(forbidden_for(check.key));
  auto approval_id = authorize_with_approval(work.store(), work.signed_in(), check.key, work.approval(), check.other);
  if (!approval_id) return std::unexpected(approval_id.error());
  if (!*approval_id) {
    return std::unexpected(CommandError{ErrorCode::needs_approval, std::string(check.missing_approval), std::nullopt});
  }
  WorkAccess::set_approval_id(work, std::move(*approval_id));
  return {};
}

}  // namespace zuvo::app
