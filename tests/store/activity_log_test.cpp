// The activity log: the row it writes, its journal row and counts, failures that roll the action
// back, and the vocabulary helpers.
#include "store/activity_log.h"

#include <gtest/gtest.h>

#include "core/money.h"

#include <limits>

#include "core/text.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::store {
namespace {

using namespace activity;

// The pinned clock fixes one instant in milliseconds. Both rows below must carry it with its
// `.123` fraction kept, since they share one transaction.
TEST(ActivityLog, RowsShareTheTransactionInstantAndAreJournaled) {
  test::PinnedClock clock(1'711'922'400'123);
  test::TestStore db;
  auto tx = begin_write(db.store, std::string("u-1"));
  ASSERT_TRUE(tx);
  ASSERT_TRUE(append_activity_log(*tx, kInstructorCreate, "instructor", "i-1", "إضافة المدرّب سالم"));
  ASSERT_TRUE(append_activity_log(*tx, kInstructorSalary, "instructor", "i-1", "راتب"));
  // Each activity row counts as one write and one journal row on the transaction.
  EXPECT_EQ(tx->writes, 2u);
  EXPECT_EQ(tx->journal_rows, 2u);
  ASSERT_TRUE(commit_write(std::move(*tx)));

  // `coalesce` turns the absent before and after JSON and the absent approval into the literal
  // `null`, so each row ends in `nullnullnull`.
  EXPECT_EQ(db.texts("SELECT at || '|' || user_id || '|' || action || '|' || entity || '|' || entity_id || '|' || "
                     "summary_ar || '|' || coalesce(before_json, 'null') || coalesce(after_json, 'null') || "
                     "coalesce(approval_id, 'null') FROM activity_log ORDER BY id"),
            (std::vector<std::string>{
                "2024-03-31T22:00:00.123Z|u-1|instructor.create|instructor|i-1|إضافة المدرّب سالم|nullnullnull",
                "2024-03-31T22:00:00.123Z|u-1|instructor.salary|instructor|i-1|راتب|nullnullnull"}));
  // Each row's journal entry names the row and carries only the action key.
  EXPECT_EQ(
      db.count(
          "SELECT count(*) FROM change_journal c JOIN activity_log a ON a.id = c.entity_id "
          "WHERE c.entity = 'activity_log' AND c.op = 'insert' AND c.fields = '{\"action\":\"' || a.action || '\"}'"),
      2);
}

// `begin_write` with no user stores `user_id` as NULL, and the `nullopt` entity and entity id are
// stored as NULL too.
TEST(ActivityLog, AJobWithoutUserOrEntityWritesNulls) {
  test::TestStore db;
  auto tx = begin_write(db.store);
  // The count "3" fills the template's single placeholder.
  ASSERT_TRUE(append_activity_log(*tx, kSalaryAccrue, std::nullopt, std::nullopt,
                                  core::fill_template(kSummarySalaryAccrue, {"3"})));
  ASSERT_TRUE(commit_write(std::move(*tx)));
  EXPECT_EQ(
      db.texts("SELECT summary_ar FROM activity_log WHERE user_id IS NULL AND entity IS NULL AND entity_id IS NULL"),
      std::vector<std::string>{"احتساب الرواتب الشهرية (3)"});
}

// A pref insert is made first, so the test can show that the whole transaction is lost, not just
// the refused log row.
TEST(ActivityLog, AnApprovalThatDoesNotExistRefusesTheWholeAction) {
  test::TestStore db;
  auto tx = begin_write(db.store, std::string("u-1"));
  ASSERT_TRUE(exec_journaled(*tx, "INSERT INTO pref(key, value, updated_at) VALUES ('k', '1', 't')", {}, "pref", "k",
                             JournalOp::Insert, {}));
  // The unknown approval id is refused by the database, which comes back as a `Sqlite` error.
  auto refused = append_activity_log(*tx, kPaymentVoid, "payment", "p-1", "x", "no-such-approval");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), StoreError::Kind::Sqlite);
  EXPECT_EQ(tx->writes, 1u);  // nothing counted for the refused row
  EXPECT_EQ(tx->journal_rows, 1u);
  // Replacing the transaction with an error drops it without a commit. The single count below is 0
  // only if the pref row, the log and the journal were all rolled back.
  tx = std::unexpected(refused.error());  // the caller gives up: everything is rolled back
  EXPECT_EQ(db.count("SELECT (SELECT count(*) FROM pref) + (SELECT count(*) FROM activity_log) + "
                     "(SELECT count(*) FROM change_journal)"),
            0);
}

TEST(ActivityLog, SummaryHelpersFillTemplatesAndWriteDinars) {
  // 12500 dirhams is 12.500 dinars: three decimal places, 1000 dirhams to the dinar.
  EXPECT_EQ(
      core::fill_template(kSummaryTransfer, {core::money_text(core::Dirhams(12500)), "الخزينة", "الحساب المصرفي"}),
      "تحويل 12.500 د.ل من «الخزينة» إلى «الحساب المصرفي»");
  EXPECT_EQ(core::fill_template(kSummaryGroupStatus, {"أ", kStatusOpen, kStatusCompleted}) +
                core::fill_template(kSummaryReasonSuffix, {"انتهت"}),
            "المجموعة أ: مفتوحة ← منتهية — انتهت");
  // Extra arguments beyond the template's placeholders are ignored.
  EXPECT_EQ(core::fill_template(kSummaryPrefsUpdate, {"ignored"}), "تعديل إعدادات العرض");
  // A placeholder with no argument stays as a literal `{}`.
  EXPECT_EQ(core::fill_template("{} و {}", {"one"}), "one و {}");

  struct Money {
    std::int64_t dh;
    std::string_view text;
  };
  const Money amounts[] = {{12500, "12.500"}, {0, "0.000"},
                           {7, "0.007"},      {-5, "-0.005"},
                           {-1000, "-1.000"}, {std::numeric_limits<std::int64_t>::min(), "-9223372036854775.808"}};
  for (const Money& m : amounts) EXPECT_EQ(core::money_text(core::Dirhams(m.dh)), m.text);

  struct Category {
    std::string_view action;
    std::optional<std::string_view> category;
  };
  const Category categories[] = {
      {kAuthLogin, "users"},
      {kStaffPasswordReset, "users"},
      {kInstructorSalary, "people"},
      {kGroupStatus, "catalog"},
      {kEnroll, "students"},
      {kInstructorPayDaily, "pay"},
      {kPayout, "pay"},
      {kMoneyAccountOpening, "money"},
      {kExpenseCategoryCreate, "money"},
      {kCashClose, "money"},
      {kPrefsUpdate, "settings"},
      {kCenterUpdate, "settings"},
      {"unknown.thing", std::nullopt},
  };
  // An action outside the vocabulary has no category, so the result is `nullopt` rather than a
  // default group.
  for (const Category& c : categories) EXPECT_EQ(action_category(c.action), c.category) << c.action;
}

}  // namespace
}  // namespace zuvo::store
