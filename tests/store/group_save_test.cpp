// Saving a group on a real database: the checks in their order with their messages and fields,
// the clash refusal, the own pay rule's refusal and change decision, the schedule change decision,
// and what one save writes.
#include "store/class_groups/save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/class_groups/groups.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/group_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::day;

// The pinned clock and the `today` member both fall on 2026-03-10, so values stamped from the
// clock and the date handed to prepare_group_save agree; the pay rule stamp checked later reads
// 2026-03-10.
constexpr std::int64_t kMarch10At1000 = 1'773'136'800'000;  // 2026-03-10T10:00:00Z, 12:00 on the centre's clock

// Stands in for the pay rules' normal form in these tests: a rule's text without its spaces.
std::string without_spaces(std::string_view text) {
  // Drops only the ASCII space, keeping tabs and newlines. For example, ` {"kind": "fixed"} `
  // becomes `{"kind":"fixed"}`, which is why the stored rule with spaces compares equal to the
  // compact one sent later.
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// Wraps the text as a sent rule whose parsed fields are always the fixed kind, whatever the text
// says. Only the text, after without_spaces, tells two rules apart in these tests.
PayRuleIn rule(std::string json) {
  return PayRuleIn{PayRuleIn::Sent::rule, OwnPayRule{json, Fields{{"kind", "fixed"}}}};
}

// Members are built in declaration order: db, then conn, then rows, which inserts the course, room
// and instructor. Each test starts from a fresh TestStore.
class GroupSave : public ::testing::Test {
 protected:
  test::TestStore db;
  Connection& conn = db.store.conn;
  test::GroupRows rows{conn};
  test::PinnedClock clock{kMarch10At1000};
  const core::CalendarDate today = day("2026-03-10");
  std::string course = rows.course("برمجة");
  std::string room = rows.room("القاعة 1");
  std::string teacher = rows.instructor("سالم");

  // A new group meeting on Sundays 10:00-12:00 from 2026-03-01 (a Sunday).
  GroupIn input() { return test::evening_group(course, teacher, {{0, "10:00", "12:00", room}}); }
  // Runs every check and builds the request against `conn` alone, with no write transaction open,
  // so refusals here leave nothing behind.
  StoreResult<GroupSaveRequest> prepare(const GroupIn& in, const PayRuleIn& pay_rule = {}) {
    return prepare_group_save(conn, in, pay_rule, without_spaces, today);
  }
  // Checks and writes one save in its own transaction; gives the group's id.
  StoreResult<std::string> save(const GroupIn& in, const PayRuleIn& pay_rule = {}) {
    // A failed check returns before any transaction is begun.
    auto request = prepare(in, pay_rule);
    if (!request) return std::unexpected(request.error());
    // Writes as user u1. Any early return below drops `tx` without committing; the last test shows
    // that this rolls it back.
    auto tx = begin_write(db.store, "u1");
    if (!tx) return std::unexpected(tx.error());
    if (auto saved = save_group(*tx, *request); !saved) return std::unexpected(saved.error());
    if (auto committed = commit_write(std::move(*tx)); !committed) return std::unexpected(committed.error());
    // For a new group this is the id chosen by prepare_group_save, so callers can edit the same
    // group afterwards.
    return request->group_id;
  }
  // ASSERT_FALSE inside this void helper leaves only the helper, so the calling test goes on to
  // its next step. Every refusal checked here must be of the rule kind.
  void expect_refusal(const GroupIn& in, std::string_view message, std::optional<std::string> field,
                      const PayRuleIn& pay_rule = {}) {
    auto refused = prepare(in, pay_rule);
    ASSERT_FALSE(refused) << "expected: " << message;
    EXPECT_EQ(refused.error().text(), message);
    EXPECT_EQ(refused.error().field(), field) << message;
    EXPECT_EQ(refused.error().refusal(), RefusalKind::rule) << message;
  }
  // The change journal's entity and operation pairs, in the order they were written.
  std::vector<std::string> journal_entities() {
    return db.texts("SELECT entity || ' ' || op FROM change_journal ORDER BY seq");
  }
};

// Each value below is wrong at once. Each refusal therefore proves that every check before it
// passed, and the order of refusals is the order of the checks.
TEST_F(GroupSave, ANewGroupIsCheckedInOrderEachRefusalWithItsField) {
  const std::string old_course = rows.course("قديمة", "archived");
  const std::string staff = rows.instructor("منى", "active", "staff");
  const std::string retired = rows.instructor("خالد", "archived");
  const std::string old_room = rows.room("قاعة قديمة", "archived");
  GroupIn in = input();
  in.name = "   ";
  in.pricing_type = "Fixed";
  in.price = core::Dirhams(-1);
  in.capacity = 0;
  in.status = "completed";
  // The second slot has weekday 9 and unreadable times. The slot's shape is checked before the
  // dates, while the check that a slot exists comes only after the instructor.
  in.slots = {{0, "10:00", "12:00", room}, {9, "x", "y", ""}};
  in.start_date = "2026-3-1";
  in.end_date = "2026-02-30";
  in.course_id = "no-such-course";
  in.instructor_id = " ";

  // Each step puts right the value the last refusal named and finds the next one.
  expect_refusal(in, "اكتب اسم المجموعة.", "name");
  in.name = "المسائية";
  expect_refusal(in, "اختر نوع التسعير: سعر ثابت أو اشتراك شهري.", "pricing_type");
  in.pricing_type = "monthly";
  expect_refusal(in, "السعر لا يمكن أن يكون سالباً.", "price");
  in.price = core::Dirhams(0);
  expect_refusal(in, "سعة المجموعة يجب أن تكون أكبر من صفر.", "capacity");
  in.capacity = 1;
  expect_refusal(in, "المجموعة الجديدة تبدأ مخطّطة أو مفتوحة فقط.", std::nullopt);
  in.status = "open";
  expect_refusal(in, "اختر يوم الأسبوع للموعد.", "slots");
  // Clearing the slots gets past the shape check; the empty list itself is refused much later,
  // after the instructor.
  in.slots = {};
  expect_refusal(in, "تاريخ بداية المجموعة غير صحيح.", "start_date");
  in.start_date = "2026-03-01";
  expect_refusal(in, "تاريخ نهاية المجموعة غير صحيح.", "end_date");
  in.end_date = "2026-02-28";
  expect_refusal(in, "تاريخ نهاية المجموعة يجب أن يكون بعد تاريخ البداية أو مساوياً له.", "end_date");
  // With the end far ahead and the start ten years back, both span checks would fail. The next
  // step shows that the start's refusal is reported first.
  in.end_date = "2999-12-31";
  expect_refusal(in, "تاريخ النهاية بعيد جداً عن تاريخ البداية.", "end_date");
  in.start_date = "2016-03-01";  // the start is looked at first
  expect_refusal(in, "تاريخ البداية بعيد جداً في الماضي.", "start_date");
  in.start_date = "2026-03-01";
  in.end_date = "2026-03-01";  // the same day is allowed
  expect_refusal(in, "اختر الدورة.", "course_id");
  in.course_id = old_course;
  expect_refusal(in, "الدورة «قديمة» مؤرشفة؛ لا يمكن فتح مجموعات لها.", "course_id");
  in.course_id = course;
  expect_refusal(in, "اختر المدرّب.", "instructor_id");
  // An unknown instructor id gets the same message and field as a blank one.
  in.instructor_id = "no-such-person";
  expect_refusal(in, "اختر المدرّب.", "instructor_id");
  in.instructor_id = staff;
  expect_refusal(in, "«منى» مسجّل في الموظفين لا في المدرّبين؛ اختر مدرّباً للمجموعة.", "instructor_id");
  in.instructor_id = retired;
  expect_refusal(in, "المدرّب خالد مؤرشف؛ اختر مدرّباً آخر.", "instructor_id");
  in.instructor_id = teacher;
  expect_refusal(in, "أضف موعداً أسبوعياً واحداً على الأقل.", "slots");
  in.slots = {{0, "10:00", "12:00", room}, {1, "10:00", "12:00", "no-such-room"}};
  expect_refusal(in, "اختر قاعة موجودة لكل موعد.", "slots");
  in.slots[1].room_id = old_room;
  expect_refusal(in, "قاعة قديمة مؤرشفة؛ اختر قاعة أخرى.", "slots");
  in.slots[1].room_id = room;
  // A pay rule that failed to parse is refused with its own message under the pay_rule field, and
  // only after every slot passes.
  expect_refusal(
      in, "نسبة المدرّب يجب أن تكون بين 0 و100٪.", "pay_rule",
      PayRuleIn{PayRuleIn::Sent::rule, std::unexpected(domain_error("نسبة المدرّب يجب أن تكون بين 0 و100٪."))});
  // With every field put right, a valid rule lets the request through.
  EXPECT_TRUE(prepare(in, rule(R"({"kind":"fixed"})")));
}

// The clash check runs after all input checks and before the pay rule, and reports only the first
// conflict.
TEST_F(GroupSave, AClashRefusesWithTheFirstConflictInThePreferredClockForm) {
  const std::string other = rows.group({.course_id = course, .name = "الصباحية", .instructor_id = teacher});
  // The other group uses the same room and teacher on Sunday 11:00-13:00, overlapping the new
  // group's 10:00-12:00. Both the room and the instructor clash.
  rows.slot(other, 0, "11:00", "13:00", room);
  // The 12-hour preference turns 11:00 and 13:00 into 11:00 ص and 1:00 م in the message.
  rows.exec("INSERT INTO pref(key, value, updated_at) VALUES ('time_format', '\"12h\"', 't')");
  GroupIn in = input();
  in.name = "  ";
  // The clash comes after every check of the input, and before the pay rule.
  expect_refusal(in, "اكتب اسم المجموعة.", "name");
  in.name = "المسائية";
  // The broken pay rule is never reported: the clash refuses first. It carries no field and is of
  // the schedule_conflict kind.
  auto refused = prepare(in, PayRuleIn{PayRuleIn::Sent::rule, std::unexpected(domain_error("x أجر"))});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().refusal(), RefusalKind::schedule_conflict);
  EXPECT_FALSE(refused.error().field());
  // Room first, then instructor: the message is the room's, with the other group's times.
  EXPECT_EQ(refused.error().text(), "القاعة 1 محجوزة يوم الأحد 11:00 ص\u20131:00 م لمجموعة «برمجة — الصباحية».");
}

// Edits are checked against what is stored: the group row, its dates and its enrollments.
TEST_F(GroupSave, EditingChecksTheStoredGroupAndItsStudents) {
  GroupIn missing = input();
  missing.id = "no-such-group";
  expect_refusal(missing, "لم يُعثر على المجموعة.", std::nullopt);

  // The input's own start date is valid, so this refusal comes from the stored row's impossible
  // date.
  const std::string broken = rows.group({.course_id = course, .start_date = "2026-02-30"});
  GroupIn broken_edit = input();
  broken_edit.id = broken;
  expect_refusal(broken_edit, "تاريخ بداية المجموعة غير صحيح.", "start_date");

  const std::string full = rows.group({.course_id = course, .instructor_id = teacher});
  // Active and frozen enrollments count toward the floor on capacity, withdrawn ones do not: 12 +
  // 3 = 15, so 14 is refused and 15 passes.
  for (int i = 0; i < 12; ++i) rows.enrollment(full, "active");
  for (int i = 0; i < 3; ++i) rows.enrollment(full, "frozen");
  rows.enrollment(full, "withdrawn");
  GroupIn edit = input();
  edit.id = full;
  edit.capacity = 14;
  expect_refusal(edit, "في المجموعة 15 طالباً مسجلاً؛ لا يمكن أن تكون السعة أقل من ذلك.", "capacity");
  edit.capacity = 15;
  EXPECT_TRUE(prepare(edit));

  // A group whose only enrollment is withdrawn may shrink to capacity 1. Yet that withdrawn
  // enrollment still locks the pricing type.
  const std::string left = rows.group({.course_id = course, .instructor_id = teacher});
  rows.enrollment(left, "withdrawn");
  GroupIn left_edit = input();
  left_edit.id = left;
  left_edit.capacity = 1;
  EXPECT_TRUE(prepare(left_edit));
  left_edit.pricing_type = "monthly";
  expect_refusal(left_edit, "لا يمكن تغيير نوع التسعير بعد تسجيل طلاب في المجموعة.", "pricing_type");
}

// Values archived after the group was saved may be kept on an edit. Choosing a different archived
// value is refused.
TEST_F(GroupSave, AnEditMayKeepWhatWasArchivedSinceButNotTakeAnotherArchivedOne) {
  const std::string id = save(input()).value();
  rows.exec("UPDATE course SET status = 'archived' WHERE id = ?1", {course});
  rows.exec("UPDATE instructor SET status = 'archived' WHERE id = ?1", {teacher});
  rows.exec("UPDATE room SET status = 'archived' WHERE id = ?1", {room});
  GroupIn edit = input();
  edit.id = id;
  // The status sent on an edit is ignored; the group stays planned.
  edit.status = "cancelled";  // ignored on an edit
  ASSERT_TRUE(save(edit));
  EXPECT_EQ(group_detail(conn, id).value().status, "planned");

  const std::string other_course = rows.course("تصميم", "archived");
  edit.course_id = other_course;
  expect_refusal(edit, "الدورة «تصميم» مؤرشفة؛ لا يمكن فتح مجموعات لها.", "course_id");
}

TEST_F(GroupSave, AFieldComesFromTheRuleThatRefusedNotFromWordsInsideANameQuoted) {
  // A course name holding a word of the time-slot messages still marks the course.
  const std::string odd = rows.course("وقت الفراغ", "archived");
  GroupIn in = input();
  in.course_id = odd;
  expect_refusal(in, "الدورة «وقت الفراغ» مؤرشفة؛ لا يمكن فتح مجموعات لها.", "course_id");
}

TEST_F(GroupSave, TheOwnRuleChangesOnlyWhenSentAndDifferentInNormalForm) {
  // The stored rule has spaces that the compact text lacks, so without_spaces makes them equal.
  const std::string with_rule =
      rows.group({.course_id = course, .instructor_id = teacher, .pay_rule = R"( {"kind": "fixed"} )"});
  const std::string without = rows.group({.course_id = course, .instructor_id = teacher});
  auto changed = [&](const std::string& id, const PayRuleIn& pay_rule) {
    GroupIn edit = input();
    edit.id = id;
    return prepare(edit, pay_rule).value().rule_changed;
  };
  // If no rule is sent, nothing changes. Sending the same normal form changes nothing. A different
  // text, clearing a stored rule, or adding one where there was none each counts as a change.
  EXPECT_FALSE(changed(with_rule, {}));
  EXPECT_FALSE(changed(with_rule, rule(R"({"kind":"fixed"})")));
  EXPECT_TRUE(changed(with_rule, rule(R"({"kind":"per_session"})")));
  EXPECT_TRUE(changed(with_rule, PayRuleIn{PayRuleIn::Sent::none}));
  EXPECT_FALSE(changed(without, PayRuleIn{PayRuleIn::Sent::none}));
  EXPECT_TRUE(changed(without, rule(R"({"kind":"fixed"})")));
}

TEST_F(GroupSave, ChangingOrClearingTheOwnRuleStampsTodaysDate) {
  // A rule saved with a new group leaves pay_rule_set_at null; only a later change stamps it.
  const std::string id = save(input(), rule(R"({"kind":"fixed"})")).value();
  EXPECT_EQ(db.texts("SELECT coalesce(pay_rule_set_at, 'none') FROM class_group"), std::vector<std::string>{"none"});
  GroupIn edit = input();
  edit.id = id;
  ASSERT_TRUE(save(edit));  // rule not sent: untouched
  EXPECT_EQ(db.texts("SELECT pay_rule || ' ' || coalesce(pay_rule_set_at, 'none') FROM class_group"),
            std::vector<std::string>{R"({"kind":"fixed"} none)"});

  // Clearing stores NULL, stamps today's date, and journals pay_rule as JSON null.
  ASSERT_TRUE(save(edit, PayRuleIn{PayRuleIn::Sent::none}));
  EXPECT_EQ(db.texts("SELECT coalesce(pay_rule, 'NULL') || ' ' || pay_rule_set_at FROM class_group"),
            std::vector<std::string>{"NULL 2026-03-10"});
  EXPECT_EQ(db.texts("SELECT fields FROM change_journal WHERE entity = 'class_group' AND fields LIKE '{\"pay_rule\"%'"),
            std::vector<std::string>{R"({"pay_rule":null})"});
}

TEST_F(GroupSave, TheScheduleChangesWithTheSlotKeysOrEitherDateNotWithTheirOrder) {
  GroupIn in = input();
  in.slots = {{1, "16:00", "18:00", room}, {0, "10:00", "12:00", room}};
  // A new group always counts as a schedule change. On an edit, only a changed slot key or a
  // changed start or end date counts.
  EXPECT_TRUE(prepare(in).value().schedule_changed);  // always for a new group
  const std::string id = save(in).value();
  GroupIn edit = in;
  edit.id = id;
  // Swapping the two slots changes only their order, so the schedule counts as the same.
  std::swap(edit.slots[0], edit.slots[1]);
  EXPECT_FALSE(prepare(edit).value().schedule_changed);
  edit.slots[0].end = "11:30";
  EXPECT_TRUE(prepare(edit).value().schedule_changed);
  edit = in;
  edit.id = id;
  edit.end_date = "2026-12-31";
  EXPECT_TRUE(prepare(edit).value().schedule_changed);
}

TEST_F(GroupSave, CreatingAnOpenGroupWritesItsRowSlotsSessionsAndOneActivityRowInOneTransaction) {
  GroupIn in = input();
  in.status = "open";
  const std::string id = save(in).value();

  const auto entities = journal_entities();
  // The group row comes first, then its slots, then its sessions, and the activity row comes last.
  // All of them share one tx_id.
  ASSERT_GE(entities.size(), 4u);
  EXPECT_EQ(entities.front(), "class_group insert");
  EXPECT_EQ(entities[1], "schedule_slot insert");
  EXPECT_EQ(entities[2], "session insert");
  EXPECT_EQ(entities.back(), "activity_log insert");
  EXPECT_EQ(db.count("SELECT count(DISTINCT tx_id) FROM change_journal"), 1);
  // Sundays from the start (past ones too) to 84 days after today: 2026-03-01 ... 2026-05-31.
  EXPECT_EQ(db.texts("SELECT min(date) || ' ' || max(date) || ' ' || count(*) FROM session"),
            std::vector<std::string>{"2026-03-01 2026-05-31 14"});
  // The capacity and price come from evening_group's defaults. The journalled fields leave out
  // status and the empty pay rule, and they record end_date as null.
  EXPECT_EQ(
      db.texts("SELECT fields FROM change_journal WHERE entity = 'class_group'"),
      std::vector<std::string>{R"({"capacity":20,"course_id":")" + course + R"(","end_date":null,"instructor_id":")" +
                               teacher + R"(","name":"المسائية","price_dh":250000,"start_date":"2026-03-01"})"});
  EXPECT_EQ(db.texts("SELECT action || ' ' || summary_ar FROM activity_log"),
            std::vector<std::string>{"group.create إضافة المجموعة برمجة — المسائية"});
  const GroupView view = group_detail(conn, id).value();
  EXPECT_EQ(view.status, "open");
  EXPECT_EQ(view.name, "المسائية");
  // An insert leaves updated_at null; the capacity edit below sets it.
  EXPECT_EQ(db.count("SELECT count(*) FROM class_group WHERE updated_at IS NULL AND pay_rule IS NULL"), 1);
}

TEST_F(GroupSave, EditingOnlyTheCapacityTouchesNoSlotOrSession) {
  const std::string id = save(input()).value();  // planned: it gets its sessions too
  const std::int64_t sessions = db.count("SELECT count(*) FROM session");
  EXPECT_GT(sessions, 0);
  // Marks the journal's end so that only the edit's rows are compared.
  const std::int64_t seq = db.count("SELECT max(seq) FROM change_journal");
  GroupIn edit = input();
  edit.id = id;
  edit.capacity = 30;
  ASSERT_TRUE(save(edit));
  // Unchanged slots and dates mean no slot or session rows are written, only the group update and
  // its activity row.
  EXPECT_EQ(
      db.texts("SELECT entity || ' ' || op FROM change_journal WHERE seq > " + std::to_string(seq) + " ORDER BY seq"),
      (std::vector<std::string>{"class_group update", "activity_log insert"}));
  EXPECT_EQ(db.count("SELECT count(*) FROM session"), sessions);
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log ORDER BY rowid DESC LIMIT 1"),
            std::vector<std::string>{"تعديل المجموعة برمجة — المسائية"});
  EXPECT_EQ(db.count("SELECT count(*) FROM class_group WHERE updated_at IS NOT NULL"), 1);
}

TEST_F(GroupSave, NewSlotsRegenerateAnOpenGroupsSessionsFromTodayButLeaveAFinishedGroupsAlone) {
  GroupIn in = input();
  in.status = "open";
  const std::string id = save(in).value();
  // A held past session must survive the regeneration.
  rows.exec("UPDATE session SET status = 'held' WHERE date = '2026-03-08'");
  GroupIn edit = in;
  edit.id = id;
  // Today is 2026-03-10, so 03-01 and 03-08 keep their 10:00 sessions whatever their status. From
  // 03-15 on, only the 14:00 slot has sessions.
  edit.slots = {{0, "14:00", "15:00", room}};
  ASSERT_TRUE(save(edit));
  // The past Sundays stay at 10:00 (one held); from today on only 14:00 remains.
  EXPECT_EQ(
      db.texts("SELECT date || ' ' || start_time || ' ' || status FROM session WHERE date < '2026-03-20' "
               "ORDER BY date, start_time"),
      (std::vector<std::string>{"2026-03-01 10:00 scheduled", "2026-03-08 10:00 held", "2026-03-15 14:00 scheduled"}));
  EXPECT_EQ(db.count("SELECT count(*) FROM schedule_slot"), 1);

  // Once the group is completed, new slots still replace schedule_slot, but the session ids stay
  // exactly as they were.
  rows.exec("UPDATE class_group SET status = 'completed' WHERE id = ?1", {id});
  const auto before = db.texts("SELECT id FROM session ORDER BY id");
  edit.slots = {{2, "09:00", "10:00", room}};
  ASSERT_TRUE(save(edit));
  EXPECT_EQ(db.texts("SELECT id FROM session ORDER BY id"), before);
  EXPECT_EQ(db.texts("SELECT weekday || ' ' || start_time FROM schedule_slot"), std::vector<std::string>{"2 09:00"});
}

TEST_F(GroupSave, AFailedSessionRegenerationLeavesTheOldSlots) {
  GroupIn in = input();
  in.status = "open";
  const std::string id = save(in).value();
  const auto slots = db.texts("SELECT id FROM schedule_slot");
  // A session row the engine refuses to delete makes the regeneration fail half-way.
  rows.exec("CREATE TRIGGER keep_sessions BEFORE DELETE ON session BEGIN SELECT RAISE(ABORT, 'kept'); END");
  GroupIn edit = in;
  edit.id = id;
  edit.slots = {{1, "10:00", "11:00", room}};
  // The request is prepared before the transaction opens; preparing only reads.
  auto request = prepare(edit).value();
  {
    auto tx = begin_write(db.store, "u1");
    ASSERT_TRUE(tx);
    // The failure is returned, not thrown. The caller decides what happens to the transaction.
    EXPECT_FALSE(save_group(*tx, request));
  }  // the caller drops the transaction it could not finish: rolled back
  // The slot replacement was in the same transaction as the failed regeneration, so the old slot
  // ids remain and no transaction is left open.
  EXPECT_EQ(db.texts("SELECT id FROM schedule_slot"), slots);
  EXPECT_FALSE(conn.in_transaction());
}

}  // namespace
}  // namespace zuvo::store
