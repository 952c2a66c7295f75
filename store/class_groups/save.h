// Saving a class group: the checks a group must pass, in their fixed order, each refusal with the
// field it is about; the clash check against every group that still meets; the decisions of what
// really changed (its own pay rule, its schedule); and the write itself inside the caller's
// transaction: the group row, its own rule, its weekly slots, its regenerated sessions, the
// one-off fixed pay of a group created open, and the activity row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/group_rules.h"
#include "core/scheduling.h"
#include "store/class_groups/input.h"
#include "store/class_groups/schedule.h"
#include "store/forward.h"
#include "store/journal_fields.h"
#include "store/store_error.h"

namespace zuvo::store {

// A group's own instructor pay rule after the pay rules have checked and normalised it.
struct OwnPayRule {
  std::string json;  // compact JSON, keys in ascending order: what class_group.pay_rule holds
  Fields fields;     // the same rule as change-journal fields
};

// The `pay_rule` of a save as sent: absent, null (no rule of its own), or a value that the pay
// rules' `validate_pay_rule` has already looked at. Its refusal is raised here in its turn (after
// the schedule clash check) with the field "pay_rule", so the order of refusals stays whole.
struct PayRuleIn {
  enum class Sent { absent, none, rule };
  Sent sent = Sent::absent;
  StoreResult<OwnPayRule> checked = OwnPayRule{};  // for `rule`: the normalised rule, or the refusal
};

// The pay rules' `normalize_pay_rule`: a stored pay_rule text in normal form, as compact JSON (a
// text that is not a valid rule gives the default rule).
using NormalizeStoredPayRule = std::function<std::string(std::string_view stored_text)>;

// A checked save, ready to write.
struct GroupSaveRequest {
  std::string group_id;  // a new id for a creation
  std::string name;      // trimmed
  GroupIn input;         // read for course_id, price, capacity, instructor_id
  core::PricingType pricing = core::PricingType::fixed;
  std::string start_date_text;
  std::optional<std::string> end_date_text;               // none: open-ended
  std::optional<GroupFacts> stored;                       // present exactly for an edit
  core::GroupStatus status = core::GroupStatus::planned;  // after the save
  // The own rule to write: stored with a new group; for an edit written only when rule_changed.
  // None means no rule of its own.
  std::optional<OwnPayRule> own_rule;
  bool rule_changed = false;
  core::CalendarDate today;
  bool schedule_changed = false;
  core::CalendarDate start_date;
  std::optional<core::CalendarDate> end_date;
  std::vector<core::WeeklySlot> slots;  // in the order sent
  std::string display_name;             // "course — name"
};

// Everything before the write, on the connection (the caller holds the database lock): the checks
// in order, each refusal a Domain error with its field —
//   name "اكتب اسم المجموعة."; pricing_type "اختر نوع التسعير: سعر ثابت أو اشتراك شهري.";
//   price "السعر لا يمكن أن يكون سالباً."; capacity "سعة المجموعة يجب أن تكون أكبر من صفر.";
//   new group with another status: "المجموعة الجديدة تبدأ مخطّطة أو مفتوحة فقط." (no field);
//   edit of a missing group: "لم يُعثر على المجموعة." (no field); the stored row's own refusals;
//   the slot and date messages of the strict schedule build; end before start (end_date); a start
//   newly set too far in the past (start_date) or an end too far after the start (end_date), as
//   core::check_date_reach says;
//   course (course_id), instructor (instructor_id), rooms (slots), enrolled students (capacity,
//   pricing_type) —
// then the first clash as a schedule_conflict refusal (its message in the clock form the
// preferences ask for), then the pay rule's refusal (pay_rule), then the rule and schedule
// change decisions. `today` is the business date the command read once.
StoreResult<GroupSaveRequest> prepare_group_save(Connection& conn, const GroupIn& input, const PayRuleIn& pay_rule,
                                                 const NormalizeStoredPayRule& normalize_stored_rule,
                                                 const core::CalendarDate& today);

// An edit that changes a monthly group's price: the months its students owe up to `today` are
// billed at the old price first (generate_group_monthly_charges), in their own transactions,
// before the save's transaction begins, so the new price applies only to months due after it.
bool bills_months_before_save(const GroupSaveRequest& request);

// Writes a checked save in the caller's transaction, in this order: the group row (inserted, or
// updated on every edit), the own rule and its date when it changed, the slots replaced and the
// sessions regenerated when the schedule changed (sessions only for a planned or open group), the
// fixed pay of a group created open, and the group.create / group.update activity row.
StoreResult<void> save_group(WriteTx& tx, const GroupSaveRequest& request);

}  // namespace zuvo::store
