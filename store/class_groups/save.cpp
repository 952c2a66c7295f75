// The ordered checks of a group save, its change decisions, and its write.
#include "store/class_groups/save.h"

#include <algorithm>
#include <utility>

#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/class_groups/groups.h"
#include "store/class_groups/sessions.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/pay/hooks.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Holds the course row read for the archived-course check; status is compared against "active".
struct CourseRef {
  std::string name;
  std::string status;
};

// kind is tested for "staff" before status is tested, so an archived staff member gets the staff
// message.
struct InstructorRef {
  std::string full_name;
  std::string status;
  std::string kind;
};

// Refusal tied to an input field, so the page can mark that field. The overload below carries no
// field.
std::unexpected<StoreError> refuse(std::string_view message, std::string_view field) {
  return std::unexpected(field_error(message, field));
}

std::unexpected<StoreError> refuse(std::string_view message) { return std::unexpected(domain_error(message)); }

// Forwards the error of any failed result. Precondition: result holds an error, because calling
// error() on a std::expected that holds a value is undefined.
template <class T>
std::unexpected<StoreError> failed(const StoreResult<T>& result) {
  return std::unexpected(result.error());
}

// A new group may start planned (the default) or open, nothing else.
StoreResult<core::GroupStatus> new_group_status(const std::optional<std::string>& status) {
  // An absent status means planned. Any text that does not parse is refused with the same message
  // as a parsed status that no longer meets.
  if (!status) return core::GroupStatus::planned;
  const auto parsed = core::parse_group_status(*status);
  if (!parsed || !core::group_still_meets(*parsed)) {
    return refuse("المجموعة الجديدة تبدأ مخطّطة أو مفتوحة فقط.");
  }
  return *parsed;
}

// The stored facts of an edited group; its unreadable start date is marked on the start date.
StoreResult<GroupFacts> stored_facts(Connection& conn, std::string_view group_id) {
  auto facts = check_group_input(conn, group_id);
  if (!facts) {
    // check_group_input raises an unreadable stored start date with no field. It is re-raised here
    // tied to start_date. Other domain errors, such as an unknown status, and storage errors pass
    // on unchanged.
    if (facts.error().is_domain() && facts.error().text() == kBadGroupStartMessage) {
      return refuse(kBadGroupStartMessage, "start_date");
    }
    return failed(facts);
  }
  // A missing row for an edited id is a refusal without a field, not a storage error.
  if (!*facts) return refuse("لم يُعثر على المجموعة.");
  return std::move(**facts);
}

// Takes a course, instructor or room only when it is new to the group: a group may keep an
// archived one it already has.
bool newly_chosen(const std::optional<GroupFacts>& stored, std::string_view id, std::string_view stored_id) {
  // For a creation there are no stored facts, so every choice counts as new. For an edit, only an
  // id that differs from the stored one counts. Keeping archived course c1 passes, while switching
  // to another archived course is refused.
  return !stored || id != stored_id;
}

StoreResult<void> check_course(Connection& conn, const GroupIn& input, const std::optional<GroupFacts>& stored) {
  auto course = conn.query_one("SELECT name, status FROM course WHERE id = ?1", {input.course_id}, [](Row& row) {
    return CourseRef{row.text(0), row.text(1)};
  });
  if (!course) return failed(course);
  if (!*course) return refuse("اختر الدورة.", "course_id");
  const bool newly = newly_chosen(stored, input.course_id, stored ? stored->course_id : "");
  if ((*course)->status != "active" && newly) {
    return refuse(core::fill_template("الدورة «{}» مؤرشفة؛ لا يمكن فتح مجموعات لها.", {(*course)->name}), "course_id");
  }
  return {};
}

StoreResult<void> check_instructor(Connection& conn, const GroupIn& input, const std::optional<GroupFacts>& stored) {
  // The trim is used only for this emptiness test. The untrimmed id is what gets queried, and an
  // id with no row gets the same message as a blank one.
  if (core::trim(input.instructor_id).empty()) return refuse("اختر المدرّب.", "instructor_id");
  auto person = conn.query_one("SELECT full_name, status, kind FROM instructor WHERE id = ?1", {input.instructor_id},
                               [](Row& row) {
                                 return InstructorRef{row.text(0), row.text(1), row.text(2)};
                               });
  if (!person) return failed(person);
  if (!*person) return refuse("اختر المدرّب.", "instructor_id");
  const bool newly = newly_chosen(stored, input.instructor_id, stored ? stored->instructor_id : "");
  if ((*person)->kind == "staff" && newly) {
    return refuse(
        core::fill_template("«{}» مسجّل في الموظفين لا في المدرّبين؛ اختر مدرّباً للمجموعة.", {(*person)->full_name}),
        "instructor_id");
  }
  if ((*person)->status != "active" && newly) {
    return refuse(core::fill_template("المدرّب {} مؤرشف؛ اختر مدرّباً آخر.", {(*person)->full_name}), "instructor_id");
  }
  return {};
}

// slots comes from the strict schedule build, so every entry has already passed validate_slot. An
// empty list therefore means no usable slot was sent.
StoreResult<void> check_rooms(Connection& conn, const std::vector<core::WeeklySlot>& slots,
                              const std::optional<GroupFacts>& stored) {
  if (slots.empty()) return refuse("أضف موعداً أسبوعياً واحداً على الأقل.", "slots");
  for (const core::WeeklySlot& slot : slots) {
    auto room = lookup_room(conn, slot.room_id);
    if (!room) return failed(room);
    if (!*room) return refuse("اختر قاعة موجودة لكل موعد.", "slots");
    const bool already_used =
        stored && std::find(stored->room_ids.begin(), stored->room_ids.end(), slot.room_id) != stored->room_ids.end();
    if ((*room)->status != "active" && !already_used) {
      return refuse(core::fill_template("{} مؤرشفة؛ اختر قاعة أخرى.", {(*room)->name}), "slots");
    }
  }
  return {};
}

// Limits on editing a group that has students: not below its enrolled count, and its pricing
// fixed once anyone enrolled.
StoreResult<void> check_students(const GroupIn& input, const GroupFacts& stored) {
  // enrolled counts only active or frozen enrollments, while enrollment_count counts every
  // enrollment. With 3 enrolled, capacity 2 is refused and 3 passes. Pricing stays locked even
  // when every enrollment has since ended.
  if (input.capacity < stored.enrolled) {
    return refuse(core::fill_template("في المجموعة {} طالباً مسجلاً؛ لا يمكن أن تكون السعة أقل من ذلك.",
                                      {std::to_string(stored.enrolled)}),
                  "capacity");
  }
  if (input.pricing_type != stored.pricing_type && stored.enrollment_count >= 1) {
    return refuse("لا يمكن تغيير نوع التسعير بعد تسجيل طلاب في المجموعة.", "pricing_type");
  }
  return {};
}

StoreResult<void> check_conflicts(Connection& conn, const core::GroupSchedule& proposed) {
  // Only the first conflict found is reported. The creation order that active_group_schedules uses
  // keeps that choice stable between saves.
  auto others = active_group_schedules(conn);
  if (!others) return failed(others);
  const auto conflicts = core::detect_conflicts(proposed, *others);
  if (conflicts.empty()) return {};
  // The clock-format preference is read only when there is a clash to word.
  const bool twelve_hour = read_time_format(conn);
  return std::unexpected(StoreError::domain(core::conflict_message(conflicts.front(), twelve_hour), std::nullopt,
                                            RefusalKind::schedule_conflict));
}

// The rule sent, after the pay rules: none for absent or null, else the normalised rule.
StoreResult<std::optional<OwnPayRule>> sent_rule(const PayRuleIn& pay_rule) {
  // Both absent and none give none here. own_rule_changed still tells them apart through
  // pay_rule.sent.
  if (pay_rule.sent != PayRuleIn::Sent::rule) return std::nullopt;
  if (!pay_rule.checked) {
    const StoreError& refusal = pay_rule.checked.error();
    // A storage failure from the earlier validation passes on as it is. A domain refusal is
    // re-raised with the pay_rule field, in its place after the clash check.
    if (!refusal.is_domain()) return failed(pay_rule.checked);
    return refuse(refusal.text(), "pay_rule");
  }
  return *pay_rule.checked;
}

// An edit changes the own rule only when a rule (or none) was sent and differs from the stored
// one in normal form.
StoreResult<bool> own_rule_changed(Connection& conn, const std::string& group_id, const PayRuleIn& pay_rule,
                                   const std::optional<OwnPayRule>& sent,
                                   const NormalizeStoredPayRule& normalize_stored_rule) {
  // Absent means keep whatever is stored. Sent none means the wanted rule is none. The stored text
  // is first put in normal form by the callback, so two spellings of one rule compare equal. A
  // stored text that is not a valid rule normalises to the default rule, so sending the default
  // rule counts as unchanged.
  if (pay_rule.sent == PayRuleIn::Sent::absent) return false;
  auto stored_text = load_own_pay_rule(conn, group_id);
  if (!stored_text) return failed(stored_text);
  const std::optional<std::string> stored =
      *stored_text ? std::optional<std::string>(normalize_stored_rule(**stored_text)) : std::nullopt;
  const std::optional<std::string> wanted = sent ? std::optional<std::string>(sent->json) : std::nullopt;
  return stored != wanted;
}

std::optional<core::GroupDates> stored_dates(const std::optional<GroupFacts>& stored) {
  // A creation has no stored dates, so check_date_reach sees both dates as newly set.
  if (!stored) return std::nullopt;
  return core::GroupDates{stored->start_date, stored->end_date};
}

bool schedule_differs(const GroupFacts& stored, const GroupSaveRequest& request) {
  // Both sides go through sorted slot keys, so the order in which the page sent the slots does not
  // affect the comparison. Any change to either date does.
  return stored.start_date != request.start_date || stored.end_date != request.end_date ||
         stored.slot_keys != core::sorted_slot_keys(request.slots);
}

Fields group_row_fields(const GroupSaveRequest& request) {
  // These seven fields are journaled for both insert and update. pricing_type, status and pay_rule
  // are written by the SQL but are not in this field set.
  return Fields{{"name", request.name},
                {"course_id", request.input.course_id},
                {"price_dh", request.input.price},
                {"capacity", request.input.capacity},
                {"start_date", request.start_date_text},
                {"end_date", request.end_date_text},
                {"instructor_id", request.input.instructor_id}};
}

StoreResult<void> write_group_row(WriteTx& tx, const GroupSaveRequest& request) {
  const GroupIn& in = request.input;
  // An edit always runs the UPDATE, which refreshes updated_at even when no value differs. The
  // UPDATE never touches status or pay_rule. A creation writes its status and own rule, or NULL,
  // directly in the INSERT.
  StoreResult<std::int64_t> written =
      request.stored
          ? exec_journaled(
                tx,
                "UPDATE class_group SET course_id = ?2, name = ?3, pricing_type = ?4, price_dh = ?5, "
                "capacity = ?6, start_date = ?7, end_date = ?8, instructor_id = ?9, updated_at = ?10 "
                "WHERE id = ?1",
                {request.group_id, in.course_id, request.name, core::pricing_type_text(request.pricing), in.price,
                 in.capacity, request.start_date_text, request.end_date_text, in.instructor_id, tx.now_text()},
                "class_group", request.group_id, JournalOp::Update, group_row_fields(request))
          : exec_journaled(
                tx,
                "INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, "
                "end_date, status, instructor_id, pay_rule, created_at) "
                "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
                {request.group_id, in.course_id, request.name, core::pricing_type_text(request.pricing), in.price,
                 in.capacity, request.start_date_text, request.end_date_text, core::group_status_text(request.status),
                 in.instructor_id, request.own_rule ? Param(request.own_rule->json) : Param(nullptr), tx.now_text()},
                "class_group", request.group_id, JournalOp::Insert, group_row_fields(request));
  if (!written) return failed(written);
  return {};
}

StoreResult<void> write_own_rule(WriteTx& tx, const GroupSaveRequest& request) {
  // A none own rule stores NULL in the column and in the journal field. pay_rule_set_at takes the
  // business date `today`, not the transaction clock.
  const FieldValue rule = request.own_rule ? FieldValue(request.own_rule->fields) : FieldValue(nullptr);
  auto written = exec_journaled(tx, "UPDATE class_group SET pay_rule = ?2, pay_rule_set_at = ?3 WHERE id = ?1",
                                {request.group_id, request.own_rule ? Param(request.own_rule->json) : Param(nullptr),
                                 core::format_date(request.today)},
                                "class_group", request.group_id, JournalOp::Update, Fields{{"pay_rule", rule}});
  if (!written) return failed(written);
  return {};
}

// Every slot gets a new id: the old rows are deleted and the new ones inserted in the order sent.
StoreResult<void> replace_slots(WriteTx& tx, const GroupSaveRequest& request) {
  // Old slots are deleted one row at a time so that each deletion is journaled under its own id.
  auto old_ids = tx.conn().query_text_list("SELECT id FROM schedule_slot WHERE group_id = ?1", {request.group_id});
  if (!old_ids) return failed(old_ids);
  for (const std::string& id : *old_ids) {
    auto deleted = exec_journaled(tx, "DELETE FROM schedule_slot WHERE id = ?1", {id}, "schedule_slot", id,
                                  JournalOp::Delete, Fields{{"group_id", request.group_id}});
    if (!deleted) return failed(deleted);
  }
  for (const core::WeeklySlot& slot : request.slots) {
    // Every inserted slot gets a fresh id, even one identical to a deleted slot.
    const std::string id = core::new_id();
    const std::string start = core::format_hhmm(slot.start);
    const std::string end = core::format_hhmm(slot.end);
    auto inserted = exec_journaled(
        tx,
        "INSERT INTO schedule_slot(id, group_id, weekday, start_time, end_time, room_id) VALUES (?1,?2,?3,?4,?5,?6)",
        {id, request.group_id, static_cast<std::int64_t>(slot.weekday), start, end, slot.room_id}, "schedule_slot", id,
        JournalOp::Insert,
        Fields{{"group_id", request.group_id},
               {"weekday", slot.weekday},
               {"start", start},
               {"end", end},
               {"room_id", slot.room_id}});
    if (!inserted) return failed(inserted);
  }
  return {};
}

}  // namespace

StoreResult<GroupSaveRequest> prepare_group_save(Connection& conn, const GroupIn& input, const PayRuleIn& pay_rule,
                                                 const NormalizeStoredPayRule& normalize_stored_rule,
                                                 const core::CalendarDate& today) {
  GroupSaveRequest request;
  request.input = input;
  request.today = today;
  request.name = std::string(core::trim(input.name));
  if (request.name.empty()) return refuse("اكتب اسم المجموعة.", "name");
  const auto pricing = core::parse_pricing_type(input.pricing_type);
  if (!pricing) return refuse("اختر نوع التسعير: سعر ثابت أو اشتراك شهري.", "pricing_type");
  request.pricing = *pricing;
  // A price of zero is accepted; only negative prices are refused.
  if (input.price.is_negative()) return refuse("السعر لا يمكن أن يكون سالباً.", "price");
  if (input.capacity < 1) return refuse("سعة المجموعة يجب أن تكون أكبر من صفر.", "capacity");

  if (input.id) {
    auto stored = stored_facts(conn, *input.id);
    if (!stored) return failed(stored);
    request.group_id = *input.id;
    // An edit keeps its stored status and ignores input.status. Only a creation goes through
    // new_group_status.
    request.status = stored->status;
    request.stored = std::move(*stored);
  } else {
    auto status = new_group_status(input.status);
    if (!status) return failed(status);
    request.group_id = core::new_id();
    request.status = *status;
  }

  // The schedule is built with the status decided above; strict mode refuses bad slots and dates
  // with their fields.
  auto schedule = build_group_schedule(conn, input, request.status, ScheduleBuild::strict);
  if (!schedule) return failed(schedule);
  request.start_date = schedule->start_date;
  request.end_date = schedule->end_date;
  // An end date equal to the start date passes.
  if (request.end_date && *request.end_date < request.start_date) {
    return refuse("تاريخ نهاية المجموعة يجب أن يكون بعد تاريخ البداية أو مساوياً له.", "end_date");
  }
  if (auto refused =
          core::check_date_reach({request.start_date, request.end_date}, stored_dates(request.stored), today)) {
    return refuse(refused->message_ar, refused->field);
  }
  if (auto checked = check_course(conn, input, request.stored); !checked) return failed(checked);
  if (auto checked = check_instructor(conn, input, request.stored); !checked) return failed(checked);
  if (auto checked = check_rooms(conn, schedule->slots, request.stored); !checked) return failed(checked);
  if (request.stored) {
    if (auto checked = check_students(input, *request.stored); !checked) return failed(checked);
  }
  // The clash check runs only after every field refusal, so a clash is never reported for input
  // that other checks would refuse.
  if (auto checked = check_conflicts(conn, *schedule); !checked) return failed(checked);

  auto rule = sent_rule(pay_rule);
  if (!rule) return failed(rule);
  request.own_rule = std::move(*rule);
  // For a creation, rule_changed stays false. The INSERT has already placed own_rule in the row.
  if (request.stored) {
    auto changed = own_rule_changed(conn, request.group_id, pay_rule, request.own_rule, normalize_stored_rule);
    if (!changed) return failed(changed);
    request.rule_changed = *changed;
  }

  request.start_date_text = core::format_date(request.start_date);
  if (request.end_date) request.end_date_text = core::format_date(*request.end_date);
  request.slots = std::move(schedule->slots);
  request.display_name = std::move(schedule->name);
  // A creation always counts as a schedule change, so its slots and sessions get written.
  request.schedule_changed = !request.stored || schedule_differs(*request.stored, request);
  return request;
}

bool bills_months_before_save(const GroupSaveRequest& request) {
  // True only for an edit of a group stored as monthly whose price differs. Stored 300 and input
  // 350 give true; a fixed group gives false whatever its price.
  return request.stored && request.stored->pricing_type == core::pricing_type_text(core::PricingType::monthly) &&
         request.stored->price_dh != request.input.price;
}

StoreResult<void> save_group(WriteTx& tx, const GroupSaveRequest& request) {
  const bool is_new = !request.stored;
  // Each step's error returns at once, and the steps after it do not run.
  if (auto written = write_group_row(tx, request); !written) return written;
  if (request.rule_changed) {
    if (auto written = write_own_rule(tx, request); !written) return written;
  }
  if (request.schedule_changed) {
    if (auto replaced = replace_slots(tx, request); !replaced) return replaced;
    // A group whose status no longer meets still gets its slots replaced, but its sessions are not
    // regenerated.
    if (core::group_still_meets(request.status)) {
      auto generated =
          regenerate_sessions(tx, request.group_id, request.start_date, request.end_date, request.slots, request.today);
      if (!generated) return failed(generated);
    }
  }
  // The one-off fixed pay runs only on creation. An edit keeps its stored status, so it can never
  // reach this branch.
  if (is_new && request.status == core::GroupStatus::open) {
    if (auto earned = earn_fixed_at_group_start(tx, request.group_id, request.today); !earned) return earned;
  }
  // The activity row is written last. Its summary uses display_name from the schedule build, in
  // the form course — name.
  return append_activity_log(
      tx, is_new ? activity::kGroupCreate : activity::kGroupUpdate, "class_group", request.group_id,
      core::fill_template(activity::kSummaryGroupSave,
                          {is_new ? activity::kWordAdd : activity::kWordEdit, request.display_name}));
}

}  // namespace zuvo::store
