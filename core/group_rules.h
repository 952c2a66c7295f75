// The fixed choices of a class group (its status, its sessions' status, its pricing) with their
// stored texts and Arabic labels, how far its dates may reach, and the rule that says which status
// changes are allowed and who may reopen a finished group. Pure functions.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/permissions.h"
#include "core/rule_refusal.h"

namespace zuvo::core {

enum class GroupStatus { planned, open, completed, cancelled };
enum class SessionStatus { scheduled, held, cancelled };
enum class PricingType { fixed, monthly };

// The stored texts; parsing takes exactly these (letter case counts, nothing trimmed).
std::string_view group_status_text(GroupStatus status);
std::optional<GroupStatus> parse_group_status(std::string_view text);
std::string_view session_status_text(SessionStatus status);
std::optional<SessionStatus> parse_session_status(std::string_view text);
std::string_view pricing_type_text(PricingType pricing);
std::optional<PricingType> parse_pricing_type(std::string_view text);

// "مخطّطة", "مفتوحة", "منتهية", "ملغاة".
std::string_view group_status_label(GroupStatus status);

// Planned and open groups still meet: they are compared for clashes and get sessions.
bool group_still_meets(GroupStatus status);

// A group's first day and its last (none: open-ended).
struct GroupDates {
  CalendarDate start;
  std::optional<CalendarDate> end;
};

// How far a group's dates may reach, in years (`add_years`: the same month and day, 29 February
// cut to the 28th): the end at most this long after the start, the start at most this long before
// today. A date beyond is almost surely a slip of the keyboard (2999 for 2029, 2016 for 2026), and
// the save would write a session for every meeting up to it or owe pay for every one since.
inline constexpr std::int32_t kGroupDateReachYears = 5;
inline constexpr std::string_view kEndTooFarMessage = "تاريخ النهاية بعيد جداً عن تاريخ البداية.";
inline constexpr std::string_view kStartTooOldMessage = "تاريخ البداية بعيد جداً في الماضي.";

// The dates a save sends against those stored (none for a new group). A start that changed and
// lies beyond the reach before `today` is refused on `start_date`; then an end beyond the reach
// after the start, when either date changed, on `end_date`. Dates kept as stored pass however far
// they are, so a group saved before this rule stays editable.
std::optional<RuleRefusal> check_date_reach(const GroupDates& sent, const std::optional<GroupDates>& stored,
                                            const CalendarDate& today);

// Why a status change is refused.
struct StatusChangeRefusal {
  enum class Kind {
    rule,            // the change itself is not allowed
    not_a_manager,   // only a manager may reopen a finished group
    missing_reason,  // reopening needs a reason
  };
  Kind kind = Kind::rule;
  std::string message;
};

inline constexpr std::string_view kReopenNeedsManagerMessage = "إعادة فتح مجموعة منتهية تحتاج حساب المدير.";
inline constexpr std::string_view kReopenNeedsReasonMessage = "اكتب سبب إعادة فتح المجموعة.";

// The change from `from` to `to` by a user of `role` giving `reason` (none, or blank, means no
// reason): the same status again is refused ("المجموعة مفتوحة أصلاً."), then the transition table;
// completed to open needs a manager, then a reason.
std::expected<void, StatusChangeRefusal> check_status_change(GroupStatus from, GroupStatus to, Role role,
                                                             const std::optional<std::string>& reason);

}  // namespace zuvo::core
