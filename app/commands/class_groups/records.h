// The class-group records on the wire: the group and its weekly slots as the page sends them
// (with the group's own pay rule, which the store takes already checked), the group and slot
// views, and the timetable row, each described once.
#pragma once

#include <optional>

#include "app/frame/pay_rule_json.h"
#include "app/frame/record.h"
#include "store/class_groups/groups.h"
#include "store/class_groups/input.h"
#include "store/class_groups/timetable.h"

namespace zuvo::app {

// The group as `group_conflicts` and `group_save` take it, with its own pay rule as sent: absent
// (keep the stored one), null (no rule of its own) or a value for the pay rules to judge.
struct GroupInWithRule : store::GroupIn {
  std::optional<std::optional<core::PayRuleIn>> pay_rule;
};

template <>
struct RecordOf<store::SlotIn> {
  using R = store::SlotIn;
  static constexpr auto description =
      record<R>({"SlotIn", RecordForm::named}, field("weekday", &R::weekday), field("start", &R::start),
                field("end", &R::end), field("room_id", &R::room_id));
};

template <>
struct RecordOf<GroupInWithRule> {
  using R = GroupInWithRule;
  static constexpr auto description = record<R>(
      {"GroupIn", RecordForm::named}, field("id", &R::id), field("course_id", &R::course_id), field("name", &R::name),
      field("pricing_type", &R::pricing_type), field("price", &R::price), field("capacity", &R::capacity),
      field("start_date", &R::start_date), field("end_date", &R::end_date), field("instructor_id", &R::instructor_id),
      field("slots", &R::slots), field("status", &R::status), field("pay_rule", &R::pay_rule));
};

template <>
struct RecordOf<store::GroupSlotView> {
  using R = store::GroupSlotView;
  static constexpr auto description = record<R>({"GroupSlotView"}, field("end", &R::end), field("room_id", &R::room_id),
                                                field("start", &R::start), field("weekday", &R::weekday));
};

// A group as every group command answers it: its row, names, counts and slots, with its own pay
// rule as the pay rules read the stored text (a text that is no valid rule shows as the default
// rule), none when it has no rule of its own.
struct GroupDetail : store::GroupView {
  std::optional<core::PayRule> rule;
};

template <>
struct RecordOf<GroupDetail> {
  using R = GroupDetail;
  static constexpr auto description =
      record<R>({"GroupDetail"}, field("capacity", &R::capacity), field("course_id", &R::course_id),
                field("course_name", &R::course_name), field("end_date", &R::end_date), field("enrolled", &R::enrolled),
                field("id", &R::id), field("instructor_id", &R::instructor_id),
                field("instructor_name", &R::instructor_name), field("name", &R::name), field("pay_rule", &R::rule),
                field("price", &R::price), field("pricing_type", &R::pricing_type), field("slots", &R::slots),
                field("start_date", &R::start_date), field("status", &R::status), field("waiting", &R::waiting));
};

// Every member but `minutes`, which the page does not need.
template <>
struct RecordOf<store::TimetableRow> {
  using R = store::TimetableRow;
  static constexpr auto description = record<R>(
      {"TimetableRow"}, field("course_name", &R::course_name), field("date", &R::date), field("end", &R::end),
      field("group_id", &R::group_id), field("group_name", &R::group_name),
      field("instructor_name", &R::instructor_name), field("room_id", &R::room_id), field("room_name", &R::room_name),
      field("session_id", &R::session_id), field("start", &R::start), field("status", &R::status));
};

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::SlotIn>();
extern template const RecordTable& table_of<GroupInWithRule>();
extern template const RecordTable& table_of<store::GroupSlotView>();
extern template const RecordTable& table_of<GroupDetail>();
extern template const RecordTable& table_of<store::TimetableRow>();

}  // namespace zuvo::app
