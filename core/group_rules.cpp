// Stored texts and labels of the group choices, the reach of its dates, and the status transition
// table.
#include "core/group_rules.h"

#include "core/text.h"

namespace zuvo::core {
namespace {

// These four texts are the refusals of the transition table below.
constexpr std::string_view kNotOpenedYet = "لا يمكن إنهاء مجموعة لم تُفتح بعد.";
constexpr std::string_view kOpenCannotGoBack = "لا يمكن إرجاع مجموعة مفتوحة إلى مخطّطة.";
constexpr std::string_view kCompletedOnlyReopen = "المجموعة منتهية؛ يمكن للمدير إعادة فتحها فقط.";
constexpr std::string_view kCancelledIsFinal = "المجموعة ملغاة ولا يمكن تغيير حالتها.";

// Whether `later` falls after the same month and day the reach's years after `earlier`.
bool beyond_reach(const CalendarDate& earlier, const CalendarDate& later) {
  // The test is strictly greater, so a date exactly five years on still passes: start 2021-03-10
  // passes on 2026-03-10 and is beyond on 2026-03-11.
  return later > add_years(earlier, kGroupDateReachYears);
}

std::unexpected<StatusChangeRefusal> refuse(StatusChangeRefusal::Kind kind, std::string_view message) {
  return std::unexpected(StatusChangeRefusal{kind, std::string(message)});
}

// The cell of the table for a change to another status: none when allowed.
std::optional<std::string_view> table_refusal(GroupStatus from, GroupStatus to) {
  // The table allows planned to anything but completed, open to anything but planned, and
  // completed only to open, while cancelled allows nothing. The same status is caught earlier by
  // check_status_change.
  switch (from) {
    case GroupStatus::planned:
      if (to == GroupStatus::completed) return kNotOpenedYet;
      return std::nullopt;
    case GroupStatus::open:
      if (to == GroupStatus::planned) return kOpenCannotGoBack;
      return std::nullopt;
    case GroupStatus::completed:
      if (to == GroupStatus::open) return std::nullopt;
      return kCompletedOnlyReopen;
    case GroupStatus::cancelled: return kCancelledIsFinal;
  }
  // A value outside the four enumerators is refused as if it were cancelled.
  return kCancelledIsFinal;
}

}  // namespace

std::string_view group_status_text(GroupStatus status) {
  switch (status) {
    case GroupStatus::planned: return "planned";
    case GroupStatus::open: return "open";
    case GroupStatus::completed: return "completed";
    case GroupStatus::cancelled: return "cancelled";
  }
  return "planned";
}

std::optional<GroupStatus> parse_group_status(std::string_view text) {
  // Each status is round-tripped through group_status_text, so parsing accepts exactly the stored
  // texts, byte for byte.
  for (GroupStatus status : {GroupStatus::planned, GroupStatus::open, GroupStatus::completed, GroupStatus::cancelled}) {
    if (group_status_text(status) == text) return status;
  }
  return std::nullopt;
}

std::string_view session_status_text(SessionStatus status) {
  switch (status) {
    case SessionStatus::scheduled: return "scheduled";
    case SessionStatus::held: return "held";
    case SessionStatus::cancelled: return "cancelled";
  }
  return "scheduled";
}

std::optional<SessionStatus> parse_session_status(std::string_view text) {
  for (SessionStatus status : {SessionStatus::scheduled, SessionStatus::held, SessionStatus::cancelled}) {
    if (session_status_text(status) == text) return status;
  }
  return std::nullopt;
}

std::string_view pricing_type_text(PricingType pricing) {
  // Any value other than monthly is written as "fixed".
  return pricing == PricingType::monthly ? "monthly" : "fixed";
}

std::optional<PricingType> parse_pricing_type(std::string_view text) {
  if (text == "fixed") return PricingType::fixed;
  if (text == "monthly") return PricingType::monthly;
  return std::nullopt;
}

std::string_view group_status_label(GroupStatus status) {
  switch (status) {
    case GroupStatus::planned: return "مخطّطة";
    case GroupStatus::open: return "مفتوحة";
    case GroupStatus::completed: return "منتهية";
    case GroupStatus::cancelled: return "ملغاة";
  }
  return "مخطّطة";
}

std::optional<RuleRefusal> check_date_reach(const GroupDates& sent, const std::optional<GroupDates>& stored,
                                            const CalendarDate& today) {
  // With no stored dates both count as changed, so a new group goes through every check.
  const bool start_changed = !stored || stored->start != sent.start;
  const bool end_changed = !stored || stored->end != sent.end;
  // A changed start is refused once start plus five years falls before today.
  if (start_changed && beyond_reach(sent.start, today)) {
    return RuleRefusal{std::string(kStartTooOldMessage), "start_date"};
  }
  // The end is checked when either date changed, since moving the start alone can put a kept end
  // out of reach. For example, start 2026-01-01 with end 2031-01-02 is refused, and an open-ended
  // group skips this check.
  if ((start_changed || end_changed) && sent.end && beyond_reach(sent.start, *sent.end)) {
    return RuleRefusal{std::string(kEndTooFarMessage), "end_date"};
  }
  return std::nullopt;
}

bool group_still_meets(GroupStatus status) { return status == GroupStatus::planned || status == GroupStatus::open; }

std::expected<void, StatusChangeRefusal> check_status_change(GroupStatus from, GroupStatus to, Role role,
                                                             const std::optional<std::string>& reason) {
  // This comes first, so the message names the current status instead of giving the table's
  // refusal.
  if (from == to) {
    return refuse(StatusChangeRefusal::Kind::rule, "المجموعة " + std::string(group_status_label(from)) + " أصلاً.");
  }
  if (auto refused = table_refusal(from, to)) return refuse(StatusChangeRefusal::Kind::rule, *refused);
  // After the table only completed to open is left as a reopen. The role is checked before the
  // reason, so a non-manager with no reason gets not_a_manager.
  if (from == GroupStatus::completed && to == GroupStatus::open) {
    if (role != Role::manager) return refuse(StatusChangeRefusal::Kind::not_a_manager, kReopenNeedsManagerMessage);
    // A reason of only spaces counts as no reason.
    if (!reason || trim(*reason).empty())
      return refuse(StatusChangeRefusal::Kind::missing_reason, kReopenNeedsReasonMessage);
  }
  return {};
}

}  // namespace zuvo::core
