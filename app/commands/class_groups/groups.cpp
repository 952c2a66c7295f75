// Class groups: the list by status, the live clash check while a group is planned or edited, and
// saving a group with its weekly slots and its own instructor pay rule (a monthly group's months
// due so far billed at its old price before its price changes).
#include <string>
#include <string_view>

#include "app/commands/class_groups/groups_view.h"
#include "app/commands/class_groups/records.h"
#include "app/commands/class_groups/registry.h"
#include "core/clock.h"
#include "core/pay_rules.h"
#include "core/scheduling.h"
#include "store/class_groups/save.h"
#include "store/class_groups/schedule.h"
#include "store/enroll/monthly_charges.h"
#include "store/pay/rules.h"

namespace zuvo::app {
namespace {

// A clash as the page shows it: the times as stored (HH:MM), the message in the clock form the
// centre prefers, the other group's id only for a clash with another group.
struct ConflictView {
  std::string end;
  std::string_view kind;
  std::string message_ar;
  std::optional<std::string> other_group_id;
  std::string other_group_name;
  std::string start;
  std::uint8_t weekday = 0;
};

}  // namespace

template <>
struct RecordOf<ConflictView> {
  using R = ConflictView;
  static constexpr auto description = record<R>(
      {"GroupConflict"}, field("end", &R::end), field("kind", &R::kind), field("message_ar", &R::message_ar),
      field("other_group_id", &R::other_group_id).omit_none(), field("other_group_name", &R::other_group_name),
      field("start", &R::start), field("weekday", &R::weekday));
};

namespace {

namespace perm = core::perm;

Result<std::vector<GroupDetail>> list_groups(Work& work, const std::optional<std::string>& status) {
  auto groups = store::list_groups(work.conn(), status);
  if (!groups) return std::unexpected(groups.error());
  std::vector<GroupDetail> out;
  out.reserve(groups->size());
  for (store::GroupView& group : *groups) out.push_back(group_detail(std::move(group)));
  return out;
}

ConflictView conflict_view(const core::GroupConflict& conflict, bool twelve_hour) {
  return ConflictView{core::format_hhmm(conflict.end),
                      core::conflict_kind_text(conflict.kind),
                      core::conflict_message(conflict, twelve_hour),
                      conflict.other_group_id,
                      conflict.other_group_name,
                      core::format_hhmm(conflict.start),
                      conflict.weekday};
}

Result<std::vector<ConflictView>> find_conflicts(Work& work, const GroupInWithRule& input) {
  const bool twelve_hour = store::read_time_format(work.conn());
  auto conflicts = store::find_group_conflicts(work.conn(), input);
  if (!conflicts) return std::unexpected(conflicts.error());
  std::vector<ConflictView> out;
  out.reserve(conflicts->size());
  for (const core::GroupConflict& conflict : *conflicts) out.push_back(conflict_view(conflict, twelve_hour));
  return out;
}

// The own rule as sent, checked by the pay rules; a refusal waits in its turn among the save's
// checks (after the clash check).
store::PayRuleIn checked_pay_rule(const std::optional<std::optional<core::PayRuleIn>>& sent) {
  using Sent = store::PayRuleIn::Sent;
  if (!sent) return {Sent::absent};
  if (!*sent) return {Sent::none};
  auto rule = core::validate_pay_rule(**sent);
  if (!rule) return {Sent::rule, std::unexpected(store::domain_error(rule.error()))};
  return {Sent::rule, store::OwnPayRule{core::pay_rule_text(*rule), store::pay_rule_fields(*rule)}};
}

// A stored own rule in normal form, to tell whether the one sent differs.
std::string stored_rule_text(std::string_view stored) { return core::pay_rule_text(core::normalize_pay_rule(stored)); }

Result<GroupDetail> save_group(Work& work, const GroupInWithRule& input) {
  const core::CalendarDate today = core::business_today();
  auto request =
      store::prepare_group_save(work.conn(), input, checked_pay_rule(input.pay_rule), stored_rule_text, today);
  if (!request) return std::unexpected(request.error());
  // The months billed here stay even when the save itself fails afterwards.
  if (store::bills_months_before_save(*request)) {
    auto billed = store::generate_group_monthly_charges(work.store(), work.signed_in().id, request->group_id, today);
    if (!billed) return std::unexpected(billed.error());
  }
  auto saved = work.write([&](store::WriteTx& tx) { return store::save_group(tx, *request); });
  if (!saved) return std::unexpected(saved.error());
  return load_group_detail(work.conn(), request->group_id);
}

}  // namespace

std::vector<CommandEntry> group_commands() {
  return {
      declare({.name = "groups_list", .check = Check::read(perm::catalog_view)}, list_groups,
              arg::optional_text("status")),
      declare({.name = "group_conflicts", .check = Check::read(perm::groups_manage)}, find_conflicts,
              arg::record<GroupInWithRule>("input")),
      declare({.name = "group_save", .check = Check::write(perm::groups_manage)}, save_group,
              arg::record<GroupInWithRule>("input")),
  };
}

}  // namespace zuvo::app
