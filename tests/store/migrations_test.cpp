// The migration runner over real keyed databases: every step in order, partial schemas, failing steps,
// the foreign-key step, the table rebuilds that must keep every row, and the columns filled from
// the rows already there.
#include "store/migrations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/arabic_search.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/store.h"
#include "tests/support/day_totals.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

// Every step applied in one run is stamped with this text, which is why the first test sees one
// timestamp on all eighteen rows.
constexpr std::string_view kAt = "2024-03-31T22:00:00.000Z";

// Each test gets a fresh database file in its own temporary directory; dir is declared before
// conn, so the directory exists when open_database runs, since members are built in declaration
// order.
struct Db {
  test::TempDir dir;
  Connection conn = open_database(dir.path()).value();

  // The query helpers unwrap with value(), so they serve only queries the test expects to succeed.
  std::int64_t count(std::string_view sql) { return conn.query_int(sql).value(); }
  // exec runs whole multi-statement scripts; on failure the assertion prints the script and the
  // error.
  void exec(std::string_view sql) {
    auto done = conn.exec(sql);
    ASSERT_TRUE(done) << sql << ": " << done.error().display();
  }
  // Returns each row's single text column, in the query's order.
  std::vector<std::string> texts(std::string_view sql) { return conn.query_text_list(sql).value(); }
};

// Stops the schema at version n, so a test can insert rows shaped for that version before the
// later steps run over them; the list is in version order, with step n at index n - 1.
std::span<const MigrationStep> first_steps(size_t n) { return migration_steps().subspan(0, n); }

TEST(Migrations, NewDatabaseGetsEveryStepInOrderWithOneTimestamp) {
  Db db;
  // A new file reports version 0 before any step has run.
  ASSERT_EQ(current_schema_version(db.conn).value(), 0u);
  // Starting from 0 runs every step and returns kSchemaVersion, the version reached.
  ASSERT_EQ(run_pending_migrations(db.conn, 0, kAt).value(), kSchemaVersion);

  // Eighteen rows, versions 1 to 18, each with its step's name and the one kAt stamp, since all
  // ran in one call.
  EXPECT_EQ(db.texts("SELECT version || ' ' || name || ' ' || applied_at FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{
                "1 foundation 2024-03-31T22:00:00.000Z", "2 academic_billing 2024-03-31T22:00:00.000Z",
                "3 catalog 2024-03-31T22:00:00.000Z", "4 prefs 2024-03-31T22:00:00.000Z",
                "5 instructor_pay 2024-03-31T22:00:00.000Z", "6 staff_salaries 2024-03-31T22:00:00.000Z",
                "7 finance 2024-03-31T22:00:00.000Z", "8 credit 2024-03-31T22:00:00.000Z",
                "9 users 2024-03-31T22:00:00.000Z", "10 ledger_lookups 2024-03-31T22:00:00.000Z",
                "11 day_lookups 2024-03-31T22:00:00.000Z", "12 open_dues 2024-03-31T22:00:00.000Z",
                "13 student_credit 2024-03-31T22:00:00.000Z", "14 billed_through 2024-03-31T22:00:00.000Z",
                "15 student_search 2024-03-31T22:00:00.000Z", "16 report_lookups 2024-03-31T22:00:00.000Z",
                "17 open_dues_charges 2024-03-31T22:00:00.000Z", "18 student_search_guard 2024-03-31T22:00:00.000Z"}));
  EXPECT_EQ(current_schema_version(db.conn).value(), kSchemaVersion);
  // The run leaves foreign key enforcement switched on.
  EXPECT_EQ(db.count("PRAGMA foreign_keys"), 1);
  // A current schema runs nothing.
  EXPECT_EQ(run_pending_migrations(db.conn, kSchemaVersion, "later").value(), kSchemaVersion);
  EXPECT_EQ(db.count("SELECT count(*) FROM schema_migrations WHERE applied_at = 'later'"), 0);
}

TEST(Migrations, TheSchemaHoldsEveryTableViewIndexAndTrigger) {
  Db db;
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt));
  // Reads the names of one object type from sqlite_master, leaving out the database's own sqlite_
  // objects; a set makes the comparisons ignore order.
  auto of_type = [&](const char* type) {
    auto rows = db.conn.query("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'", {type},
                              [](Row& row) { return row.text(0); });
    return std::set<std::string>(rows->begin(), rows->end());
  };
  // These comparisons are exact, so any step that adds or drops a table, view, index or trigger
  // must change these lists. The student_search_ names sit beside student_search, the table the
  // search test queries with MATCH.
  EXPECT_EQ(of_type("table"), (std::set<std::string>{"account",
                                                     "activity_log",
                                                     "approval",
                                                     "branding_snapshot",
                                                     "cash_close",
                                                     "center",
                                                     "change_journal",
                                                     "charge",
                                                     "class_group",
                                                     "course",
                                                     "credit_application",
                                                     "credit_refund",
                                                     "device",
                                                     "discount_type",
                                                     "doc_series",
                                                     "document",
                                                     "enrollment",
                                                     "enrollment_freeze",
                                                     "expense",
                                                     "expense_category",
                                                     "fee_item",
                                                     "group_pause",
                                                     "installment",
                                                     "installment_paid",
                                                     "instructor",
                                                     "instructor_earning",
                                                     "journal_entry",
                                                     "journal_line",
                                                     "ledger_account_day",
                                                     "money_account",
                                                     "money_account_day",
                                                     "money_transfer",
                                                     "opening_balance",
                                                     "payment",
                                                     "payment_allocation",
                                                     "payout",
                                                     "period_lock",
                                                     "period_reopen",
                                                     "pref",
                                                     "room",
                                                     "schedule_slot",
                                                     "schema_migrations",
                                                     "session",
                                                     "staff_user",
                                                     "student",
                                                     "student_search",
                                                     "student_search_config",
                                                     "student_search_data",
                                                     "student_search_idx"}));
  EXPECT_EQ(of_type("view"), (std::set<std::string>{"installment_status"}));
  EXPECT_EQ(of_type("index"), (std::set<std::string>{"activity_log_at",
                                                     "cash_close_day",
                                                     "change_journal_entity",
                                                     "charge_discounted",
                                                     "charge_enrollment",
                                                     "charge_one_per_month",
                                                     "charge_student",
                                                     "credit_application_entry",
                                                     "credit_application_inst",
                                                     "credit_application_student",
                                                     "credit_refund_student",
                                                     "enrollment_group",
                                                     "enrollment_student",
                                                     "expense_date",
                                                     "group_pause_group",
                                                     "installment_paid_open",
                                                     "installment_student_due",
                                                     "instructor_earning_group",
                                                     "instructor_earning_instructor",
                                                     "journal_entry_date",
                                                     "journal_entry_unsealed",
                                                     "journal_line_account",
                                                     "journal_line_money_account",
                                                     "journal_line_student",
                                                     "journal_line_student_credit",
                                                     "money_transfer_date",
                                                     "payment_allocation_inst",
                                                     "payment_allocation_payment",
                                                     "payment_entry",
                                                     "payment_received",
                                                     "payment_student",
                                                     "payment_voided",
                                                     "payout_instructor",
                                                     "period_lock_through",
                                                     "schedule_slot_group",
                                                     "schedule_slot_room_day",
                                                     "session_date",
                                                     "session_group_date",
                                                     "student_name",
                                                     "student_phone"}));
  // The no_delete, no_update and immutable triggers listed here are the guards that later tests
  // hit, such as the journal's append-only refusals.
  EXPECT_EQ(of_type("trigger"), (std::set<std::string>{"activity_log_no_delete",
                                                       "activity_log_no_update",
                                                       "allocation_immutable",
                                                       "allocation_no_delete",
                                                       "approval_no_delete",
                                                       "approval_no_update",
                                                       "cash_close_immutable",
                                                       "cash_close_no_delete",
                                                       "change_journal_no_delete",
                                                       "change_journal_no_update",
                                                       "charge_immutable",
                                                       "charge_no_delete",
                                                       "credit_application_no_delete",
                                                       "credit_application_only_take_back",
                                                       "credit_refund_immutable",
                                                       "credit_refund_no_delete",
                                                       "doc_series_forward_only",
                                                       "document_no_delete",
                                                       "document_restricted_update",
                                                       "expense_category_code_fixed",
                                                       "expense_category_no_delete",
                                                       "expense_no_delete",
                                                       "expense_only_reverse",
                                                       "group_pause_immutable",
                                                       "group_pause_no_delete",
                                                       "installment_immutable",
                                                       "installment_no_delete",
                                                       "installment_paid_allocation",
                                                       "installment_paid_credit",
                                                       "installment_paid_credit_taken_back",
                                                       "installment_paid_no_delete",
                                                       "installment_paid_start",
                                                       "installment_paid_void",
                                                       "instructor_earning_immutable",
                                                       "instructor_earning_no_delete",
                                                       "journal_entry_no_delete",
                                                       "journal_entry_seal",
                                                       "journal_line_ledger_account_day",
                                                       "journal_line_money_account_day",
                                                       "journal_line_no_delete",
                                                       "journal_line_no_update",
                                                       "journal_line_only_into_open_entry",
                                                       "ledger_account_day_no_delete",
                                                       "money_account_day_no_delete",
                                                       "money_transfer_immutable",
                                                       "money_transfer_no_delete",
                                                       "opening_balance_immutable",
                                                       "opening_balance_no_delete",
                                                       "payment_no_delete",
                                                       "payment_only_void",
                                                       "payout_no_delete",
                                                       "payout_only_void",
                                                       "period_lock_immutable",
                                                       "period_lock_no_delete",
                                                       "period_reopen_immutable",
                                                       "period_reopen_no_delete",
                                                       "student_no_delete",
                                                       "student_search_add",
                                                       "student_search_text_fixed"}));
  // Seed rows of the schema itself.
  EXPECT_EQ(db.texts("SELECT code || ' ' || type || ' ' || name_ar FROM account WHERE code IN (2100, 5300, 5890) "
                     "ORDER BY code"),
            (std::vector<std::string>{"2100 liability أجور ورواتب مستحقة", "5300 expense رواتب الموظفين",
                                      "5890 expense مصروفات أخرى"}));
  // Twenty-one chart accounts are seeded, of which the query above reads three.
  EXPECT_EQ(db.count("SELECT count(*) FROM account"), 21);
  // Two money accounts are seeded, cash-main and bank-main, the ids the ledger tests post against.
  EXPECT_EQ(db.texts("SELECT id || ' ' || kind || ' ' || name FROM money_account ORDER BY id"),
            (std::vector<std::string>{"bank-main bank الحساب المصرفي", "cash-main cash الخزينة"}));
  // builtin and active are concatenated into "11", so both are 1, and the brackets hold an empty
  // created_at; a NULL there would have made the whole text NULL. Rows come in account_code order,
  // so ec-other at 5890 is last.
  EXPECT_EQ(db.texts("SELECT id || ' ' || account_code || ' ' || builtin || active || '[' || created_at || '] ' || "
                     "name FROM expense_category ORDER BY account_code"),
            (std::vector<std::string>{"ec-rent 5200 11[] إيجار", "ec-utilities 5210 11[] كهرباء ومياه وإنترنت",
                                      "ec-supplies 5220 11[] قرطاسية ومستلزمات", "ec-maintenance 5230 11[] صيانة",
                                      "ec-marketing 5240 11[] تسويق وإعلان", "ec-other 5890 11[] أخرى"}));
  // No seed row points at a key that does not exist.
  EXPECT_EQ(db.count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

TEST(Migrations, OnlyTheHighestRecordedVersionCounts) {
  Db db;
  auto first = run_pending_migrations(db.conn, 0, kAt, first_steps(5));
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_EQ(*first, 5u);
  // Removing the rows for versions 3 and 4 leaves a gap below the highest recorded version.
  db.exec("DELETE FROM schema_migrations WHERE version IN (3, 4)");
  // The version still reads 5, taken from the highest recorded row rather than from a count of
  // rows, which would give 3.
  ASSERT_EQ(current_schema_version(db.conn).value(), 5u);
  auto ran = run_pending_migrations(db.conn, 5, "second");
  ASSERT_TRUE(ran) << ran.error().display();
  // The run from 5 applies only 6 through 18; steps 3 and 4 are not run again, as the rows stamped
  // "second" show.
  ASSERT_EQ(*ran, kSchemaVersion);
  EXPECT_EQ(db.texts("SELECT version || '' FROM schema_migrations WHERE applied_at = 'second' ORDER BY version"),
            (std::vector<std::string>{"6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18"}));
}

TEST(Migrations, AFailingStepLeavesNoTraceAndIsRetriedNextTime) {
  Db db;
  // Step 1 is the real first step. Step 2 takes the name academic_billing but creates half_done
  // and then inserts into a table that does not exist, so it fails partway through.
  const MigrationStep broken[] = {migration_steps()[0],
                                  {"academic_billing",
                                   "CREATE TABLE half_done(x); "
                                   "INSERT INTO nowhere VALUES (1);",
                                   2, false}};
  // The error is of kind Migration, and its text names the version, the step's name and the
  // engine's message.
  auto failed = run_pending_migrations(db.conn, 0, kAt, broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), StoreError::Kind::Migration);
  EXPECT_EQ(failed.error().display(), "migration failed: 2 (academic_billing): no such table: nowhere");
  EXPECT_EQ(current_schema_version(db.conn).value(), 1u);  // step 1 stays applied
  // half_done is gone: the failing step's statements are undone together, not one at a time.
  EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_master WHERE name = 'half_done'"), 0);
  // No transaction is left open on the connection after the failure.
  EXPECT_FALSE(db.conn.in_transaction());

  // The next start resumes with the step that failed.
  ASSERT_EQ(run_pending_migrations(db.conn, 1, "retry").value(), kSchemaVersion);
  // The retry's first stamped row is version 2, the step that failed, now run from the real list.
  EXPECT_EQ(db.count("SELECT min(version) FROM schema_migrations WHERE applied_at = 'retry'"), 2);
}

TEST(Migrations, AForeignKeyStepMustKeepEveryKeyAndLeavesEnforcementOn) {
  Db db;
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(1)));
  // One user, and one approval that names that user twice, as requester and as approver.
  db.exec(
      "INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
      "VALUES ('u1', 'Manager', 'boss', 'h', 'manager', 't', 't');"
      "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) "
      "VALUES ('a1', 'x', 'u1', 'u1', 'why', 't');");
  // Deleting the only user leaves the approval's two references dangling, which is the 2 in the
  // message. The DELETE itself is not refused, so enforcement is off while the step runs, and the
  // runner's check afterwards finds the lost keys.
  const MigrationStep losing[] = {{"drops_users", "DELETE FROM staff_user;", 2, true}};
  auto failed = run_pending_migrations(db.conn, 1, kAt, losing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "migration failed: 2 (drops_users): 2 rows lost their foreign key");
  EXPECT_EQ(db.count("SELECT count(*) FROM staff_user"), 1);  // rolled back
  // Enforcement is back on after the failed step, as well as after a successful one.
  EXPECT_EQ(db.count("PRAGMA foreign_keys"), 1);

  // Renaming the user keeps every key, so the same kind of step is applied and the version becomes
  // 2.
  const MigrationStep keeping[] = {{"renames", "UPDATE staff_user SET full_name = 'Boss';", 2, true}};
  ASSERT_EQ(run_pending_migrations(db.conn, 1, kAt, keeping).value(), 2u);
  EXPECT_EQ(db.count("PRAGMA foreign_keys"), 1);
}

TEST(Migrations, TableRebuildsKeepEveryRowAndTheirOrder) {
  Db db;
  // Stopping at version 2 lets rows be written in the shape of the tables that steps 3 to 5
  // rebuild.
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(2)));
  // The journal seqs 1, 2 and 7 leave a gap, and the user row fills every column, so the checks
  // after the rebuild catch any value or seq that is not carried over.
  db.exec(
      "INSERT INTO change_journal(seq, hlc, device_series, entity, entity_id, op, fields, tx_id) VALUES "
      "(1, 'h1', 'A', 'e', '1', 'insert', '{}', 't'), (2, 'h2', 'A', 'e', '2', 'seal', '{\"a\":1}', 't'), "
      "(7, 'h7', 'A', 'e', '7', 'void', '{}', 't');"
      "INSERT INTO staff_user(id, full_name, username, password_hash, role, permissions_override, failed_attempts, "
      "locked_until, created_at, updated_at) VALUES ('u1', 'Manager', 'boss', '$argon2id$x', 'manager', "
      "'{\"log.view\":false}', 3, '2024-01-01T00:00:00.000Z', 't1', 't2');"
      "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) VALUES ('a1', 'x', 'u1', 'u1', 'r', "
      "'t');");
  // Before step 3 the journal refuses the op "delete".
  EXPECT_FALSE(
      db.conn.exec("INSERT INTO change_journal(hlc, device_series, entity, entity_id, op, tx_id) "
                   "VALUES ('h', 'A', 'e', 'x', 'delete', 't')"));

  // The rebuilt journal keeps each row's seq, gap included, along with its op and fields.
  ASSERT_TRUE(run_pending_migrations(db.conn, 2, kAt, first_steps(5)));
  EXPECT_EQ(db.texts("SELECT seq || ' ' || hlc || ' ' || op || ' ' || fields FROM change_journal ORDER BY seq"),
            (std::vector<std::string>{"1 h1 insert {}", "2 h2 seal {\"a\":1}", "7 h7 void {}"}));
  // A row inserted without a seq gets 8, one past the highest kept seq 7, not 4.
  db.exec(
      "INSERT INTO change_journal(hlc, device_series, entity, entity_id, op, tx_id) "
      "VALUES ('h8', 'A', 'e', 'x', 'delete', 't')");
  EXPECT_EQ(db.count("SELECT max(seq) FROM change_journal"), 8);
  EXPECT_FALSE(db.conn.exec("DELETE FROM change_journal"));  // the guard came back

  // The earnings get rowids 5 and 9, with ids in the opposite order, zz and aa, so ORDER BY rowid
  // can tell kept rowids from rows renumbered in id order, which would give 1 aa and 2 zz.
  db.exec(
      "INSERT INTO instructor(id, full_name) VALUES ('i1', 'Teacher');"
      "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES ('j1', 1, 'd', 'k', 't');"
      "INSERT INTO instructor_earning(rowid, id, instructor_id, source, source_id, amount_dh, description_ar, "
      "business_date, journal_entry_id, created_at) VALUES "
      "(5, 'zz', 'i1', 'payment', 'p1', 100, 'x', 'd', 'j1', 't'), "
      "(9, 'aa', 'i1', 'adjustment', NULL, -40, 'y', 'd', 'j1', 't');");
  // Runs every remaining step over these rows.
  ASSERT_TRUE(run_pending_migrations(db.conn, 5, kAt));
  EXPECT_EQ(db.texts("SELECT rowid || ' ' || id || ' ' || amount_dh FROM instructor_earning ORDER BY rowid"),
            (std::vector<std::string>{"5 zz 100", "9 aa -40"}));
  // The rebuilt table accepts a row with the source 'salary' and a source_id in month form.
  db.exec(
      "INSERT INTO instructor_earning(id, instructor_id, source, source_id, amount_dh, description_ar, "
      "business_date, journal_entry_id, created_at) VALUES ('s', 'i1', 'salary', '2024-01', 10, 'z', 'd', 'j1', 't')");
  // Updating an earning is refused after the rebuild, so its guard was put back.
  EXPECT_FALSE(db.conn.exec("UPDATE instructor_earning SET amount_dh = 1"));

  // Every column of the user survives the rebuild: hash, permission override, failed attempts,
  // lock time and both stamps.
  EXPECT_EQ(
      db.texts("SELECT id || ' ' || username || ' ' || password_hash || ' ' || permissions_override || ' ' || "
               "failed_attempts || ' ' || locked_until || ' ' || created_at || ' ' || updated_at FROM staff_user"),
      (std::vector<std::string>{"u1 boss $argon2id$x {\"log.view\":false} 3 2024-01-01T00:00:00.000Z t1 t2"}));
  // The approval still joins to its requester after the user table is rebuilt.
  EXPECT_EQ(db.count("SELECT count(*) FROM approval a JOIN staff_user s ON s.id = a.requested_by"), 1);
  // After the rebuild, a user with the role 'admin' can be inserted.
  db.exec(
      "INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
      "VALUES ('u2', 'Admin', 'second', 'h', 'admin', 't', 't')");
  // The rebuilds leave no dangling key.
  EXPECT_EQ(db.count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

// Step 10 sums the lines already on the money accounts' asset codes into one row per account and
// day, step 11 every line into one row per account code and day; lines posted afterwards are
// added by the engine.
TEST(Migrations, TheDayTotalsStartAsTheSumsOfTheLinesAlreadyPosted) {
  Db db;
  // Stopping at version 9, before the day tables exist, puts these lines on file when steps 10 and
  // 11 sum them.
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(9)));
  // Writes an entry as a posting does, with the lines added while the entry is open and then the
  // seal. The first line debits the code on the money account, and the second is a matching credit
  // on 3100 with no money account.
  auto post = [&](std::string_view id, std::int64_t no, std::string_view date, std::string_view account,
                  std::int64_t amount, std::int64_t code) {
    const std::string n = std::to_string(no), a = std::to_string(amount), c = std::to_string(code);
    const std::string entry(id), day(date), box(account);
    db.exec("INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES ('" + entry + "', " + n +
            ", '" + day +
            "', 'opening', 't');"
            "INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh, money_account_id) "
            "VALUES ('" +
            entry + "-1', '" + entry + "', 1, " + c + ", " + a + ", 0, '" + box + "'), ('" + entry + "-2', '" + entry +
            "', 2, 3100, 0, " + a +
            ", NULL);"
            "UPDATE journal_entry SET sealed = 1 WHERE id = '" +
            entry + "';");
  };
  // Before the steps, cash-main gets 500 and 250 on 03-01, and bank-main gets 900 on 03-02.
  post("e1", 1, "2024-03-01", "cash-main", 500, 1100);
  post("e2", 2, "2024-03-01", "cash-main", 250, 1100);
  post("e3", 3, "2024-03-02", "bank-main", 900, 1200);
  post("e4", 4, "2024-03-02", "cash-main", 70, 4900);  // another code: no day row
  // Steps 10 and 11 fill the day rows from the four entries above.
  ASSERT_EQ(run_pending_migrations(db.conn, 9, kAt).value(), kSchemaVersion);
  // After the steps, triggers add each new line: 5 more on cash-main for 03-01, and a new day
  // 03-03 with 1.
  post("e5", 5, "2024-03-01", "cash-main", 5, 1100);
  post("e6", 6, "2024-03-03", "cash-main", 1, 1100);
  // cash-main on 03-01 is 500 + 250 + 5 = 755; e4's 70 is on code 4900, so no money account day
  // counts it.
  EXPECT_EQ(
      db.texts("SELECT money_account_id || ' ' || business_date || ' ' || net_dh FROM money_account_day "
               "ORDER BY money_account_id, business_date"),
      (std::vector<std::string>{"bank-main 2024-03-02 900", "cash-main 2024-03-01 755", "cash-main 2024-03-03 1"}));
  // Each net is debits minus credits per code and day. For example, 3100 on 03-02 is -(900 + 70) =
  // -970, and 4900 keeps its 70 here although no money account day holds it.
  EXPECT_EQ(db.texts("SELECT account_code || ' ' || business_date || ' ' || net_dh FROM ledger_account_day "
                     "ORDER BY account_code, business_date"),
            (std::vector<std::string>{"1100 2024-03-01 755", "1100 2024-03-03 1", "1200 2024-03-02 900",
                                      "3100 2024-03-01 -755", "3100 2024-03-02 -970", "3100 2024-03-03 -1",
                                      "4900 2024-03-02 70"}));
  // The support query kDayTotalsOffTheLines must return a count of zero after both the step's fill
  // and the later trigger updates.
  EXPECT_EQ(db.count(std::string(test::kDayTotalsOffTheLines)), 0);
  // Both day tables refuse deletes.
  EXPECT_FALSE(db.conn.exec("DELETE FROM money_account_day"));
  EXPECT_FALSE(db.conn.exec("DELETE FROM ledger_account_day"));
  // The commit check's unsealed entries are read from their own index.
  auto plan = db.conn.query("EXPLAIN QUERY PLAN SELECT count(*) FROM journal_entry WHERE sealed = 0", {},
                            [](Row& row) { return row.text(3); });
  // A single plan line: the count reads the unsealed entries' index and nothing else.
  ASSERT_TRUE(plan && plan->size() == 1);
  EXPECT_NE(plan->front().find("INDEX journal_entry_unsealed"), std::string::npos) << plan->front();
}

// Step 12 keeps each instalment's paid amount: filled from the allocations of valid payments and
// the credit not taken back already there, then moved by the engine on every allocation, void,
// credit application and take-back.
TEST(Migrations, ThePaidAmountsStartAsTheSumsOfTheRowsAlreadyThere) {
  Db db;
  // Stopping at version 11 means step 12's paid amounts are filled from rows already present.
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(11)));
  // Bare rows: only the columns the paid amounts read matter here.
  db.exec("PRAGMA foreign_keys = OFF");
  // Worked sums for step 12. i1 gets 60 from the valid p1 and 40 from credit k1, 100 in all, while
  // the void p2's 40 is left out. i2 gets p1's 200. i3's only credit, k2, was taken back, so it
  // gets 0.
  db.exec(
      "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) VALUES "
      "('i1', 'c1', 's1', 1, '2024-03-01', 100, 'x'), ('i2', 'c1', 's1', 2, '2024-04-01', 200, 'x'), "
      "('i3', 'c2', 's2', 1, '2024-03-05', 50, 'x');"
      "INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, received_at, "
      "journal_entry_id, status, void_entry_id) VALUES "
      "('p1', 's1', 'd1', 'cash', 'cash-main', 260, 't', 'j1', 'valid', NULL), "
      "('p2', 's1', 'd2', 'cash', 'cash-main', 40, 't', 'j2', 'void', 'j3');"
      "INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES "
      "('a1', 'p1', 'i1', 60), ('a2', 'p1', 'i2', 200), ('a3', 'p2', 'i1', 40);"
      "INSERT INTO credit_application(id, student_id, installment_id, amount_dh, business_date, journal_entry_id, "
      "reversed_entry_id, created_at) VALUES ('k1', 's1', 'i1', 40, 'd', 'j4', NULL, 't'), "
      "('k2', 's2', 'i3', 10, 'd', 'j5', 'j6', 't');");
  ASSERT_EQ(run_pending_migrations(db.conn, 11, kAt).value(), kSchemaVersion);
  auto paid = [&] {
    return db.texts("SELECT installment_id || ' ' || paid_dh FROM installment_paid ORDER BY installment_id");
  };
  EXPECT_EQ(paid(), (std::vector<std::string>{"i1 100", "i2 200", "i3 0"}));
  // The support query kPaidAmountsOffTheRows must return a count of zero right after the fill.
  EXPECT_EQ(db.count(std::string(test::kPaidAmountsOffTheRows)), 0);

  // Voiding p1 takes its 60 off i1 and its 200 off i2.
  db.exec("UPDATE payment SET status = 'void', void_entry_id = 'j7' WHERE id = 'p1'");
  // Taking back k1 takes its 40 off i1, leaving it at 0.
  db.exec("UPDATE credit_application SET reversed_entry_id = 'j8' WHERE id = 'k1'");
  // i4 is due the largest 64-bit value; p3, with its status left to the default, puts 30 on it,
  // and k3 puts 15 on i3.
  db.exec(
      "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) "
      "VALUES ('i4', 'c3', 's2', 1, '2024-05-01', 9223372036854775807, 'x');"
      "INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, received_at, "
      "journal_entry_id) VALUES ('p3', 's2', 'd3', 'cash', 'cash-main', 30, 't', 'j9');"
      "INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES ('a4', 'p3', 'i4', 30);"
      "INSERT INTO credit_application(id, student_id, installment_id, amount_dh, business_date, journal_entry_id, "
      "created_at) VALUES ('k3', 's2', 'i3', 15, 'd', 'j10', 't');");
  // Each change moved the paid amounts at once, with no step run in between.
  EXPECT_EQ(paid(), (std::vector<std::string>{"i1 0", "i2 0", "i3 15", "i4 30"}));
  EXPECT_EQ(db.count(std::string(test::kPaidAmountsOffTheRows)), 0);
  // The installment_status view reports the same paid amounts.
  EXPECT_EQ(db.texts("SELECT id || ' ' || paid_dh FROM installment_status ORDER BY id"),
            (std::vector<std::string>{"i1 0", "i2 0", "i3 15", "i4 30"}));

  // A paid amount beyond the 64-bit range fails as the sum over the rows would, and keeps nothing.
  auto overflow = db.conn.exec(
      "INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) "
      "VALUES ('a5', 'p3', 'i4', 9223372036854775807)");
  // i4 already holds 30, so adding the largest 64-bit value overflows, and the insert is refused.
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().engine().message, "integer overflow");
  // i4's paid amount is still 30 after the refused insert.
  EXPECT_EQ(paid().back(), "i4 30");
  // installment_paid refuses deletes.
  EXPECT_FALSE(db.conn.exec("DELETE FROM installment_paid"));

  // The unpaid lookups read the open instalments' own index.
  auto plan = db.conn.query(
      "EXPLAIN QUERY PLAN SELECT student_id, sum(amount_dh - paid_dh) FROM installment_paid "
      "WHERE amount_dh > paid_dh GROUP BY student_id",
      {}, [](Row& row) { return row.text(3); });
  // The per-student sum of what is left unpaid reads the installment_paid_open index.
  ASSERT_TRUE(plan && !plan->empty());
  EXPECT_NE(plan->front().find("installment_paid_open"), std::string::npos) << plan->front();
}

// Step 16 widens a person's earnings index (the sums of the balances read it alone) and adds the
// discounted charges' and the voided payments' own indexes.
TEST(Migrations, ThePayAndReportSumsReadIndexesOfTheirOwn) {
  Db db;
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt));
  struct Case {
    const char* sql;
    const char* plan;
  };
  // The second sum also filters on group_id and still reads only the index, so
  // instructor_earning_instructor carries group_id and amount_dh as well as instructor_id.
  const Case cases[] = {
      {"SELECT coalesce(sum(amount_dh), 0) FROM instructor_earning WHERE instructor_id = 'p'",
       "COVERING INDEX instructor_earning_instructor"},
      {"SELECT coalesce(sum(e.amount_dh), 0) FROM instructor_earning e WHERE e.group_id = 'g' AND e.instructor_id = "
       "'p'",
       "COVERING INDEX instructor_earning_instructor"},
      {"SELECT label_ar FROM charge WHERE discount_dh > 0", "INDEX charge_discounted"},
      {"SELECT id FROM payment WHERE status = 'void'", "INDEX payment_voided"},
  };
  for (const Case& c : cases) {
    auto plan = db.conn.query(std::string("EXPLAIN QUERY PLAN ") + c.sql, {}, [](Row& row) { return row.text(3); });
    ASSERT_TRUE(plan && !plan->empty());
    EXPECT_NE(plan->front().find(c.plan), std::string::npos) << plan->front();
  }
}

// Step 15 indexes the students already on file and, through its trigger, every later one: a
// search finds both, by name, by phone and by number.
TEST(Migrations, TheSearchIndexHoldsTheStudentsBeforeTheStepAndAfterIt) {
  Db db;
  // Stopping at version 13 puts s1 and s2 on file before the search step runs.
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(13)));
  db.exec(
      "INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES "
      "('s1', 1001, 'أحمد سالم', '+218912345678', 't', 't'), ('s2', 1002, 'فاطمة علي', '+218921111111', 't', 't')");
  // Step 15 indexes the two students already on file.
  ASSERT_EQ(run_pending_migrations(db.conn, 13, kAt).value(), kSchemaVersion);
  // s3 arrives after the step and is indexed by its trigger.
  db.exec(
      "INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES "
      "('s3', 1003, 'أمينة أحمد', '+218933333333', 't', 't')");
  // The query text from core::SearchQuery is spliced into MATCH. The rowids, joined in order, are
  // the students' numbers, as the expected texts show.
  auto found = [&](std::string_view q) {
    const std::string sql =
        "SELECT group_concat(rowid, ' ') FROM (SELECT rowid FROM student_search WHERE "
        "student_search MATCH '" +
        core::SearchQuery(q).index_query() + "' ORDER BY rowid)";
    return db.texts(sql).front();
  };
  // The query is spelled differently from the stored names, yet it finds both s1, indexed by the
  // step, and s3, indexed by the trigger.
  EXPECT_EQ(found("احمد"), "1001 1003");
  EXPECT_EQ(found("فاطمه"), "1002");
  // A phone written without the +218 prefix and with a leading 0 finds the student stored as
  // +218912345678.
  EXPECT_EQ(found("0912345678"), "1001");
  // Searching by a number finds the student with that student_no.
  EXPECT_EQ(found("1003"), "1003");
  // A one-letter query returns all three students.
  EXPECT_EQ(found("م"), "1001 1002 1003");
}

// Step 14 marks each stored monthly enrolment billed through its first month (settled by its
// commit, with a charge or without one when it cost nothing), or through its last charged month
// when that is later; fixed-price enrolments have no months.
TEST(Migrations, StoredMonthlyEnrollmentsAreBilledThroughTheirFirstOrLastChargedMonth) {
  Db db;
  // Stopping at version 13 means step 14 fills billed_through_month for the enrolments stored
  // here.
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(13)));
  db.exec("PRAGMA foreign_keys = OFF");
  // Worked cases. charged has the months 2024-11, 2025-02 and 2025-01, inserted out of order, plus
  // a fee_item without a month, so its latest month 2025-02 wins over its first, 2024-11. free has
  // no charge at price 0, so it takes its first month, 2024-12. For ahead, the first month and the
  // only charged month are both 2025-04. course is fixed-price and stays NULL.
  db.exec(
      "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, enrolled_on, created_at) VALUES "
      "('charged', 's', 'g', 'monthly', 1, '2024-11-15', 't'), ('free', 's', 'g', 'monthly', 0, '2024-12-31', 't'), "
      "('ahead', 's', 'g', 'monthly', 1, '2025-04-10', 't'), ('course', 's', 'g', 'fixed', 1, '2024-11-15', 't');"
      "INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, "
      "journal_entry_id, created_at) VALUES "
      "('c1', 's', 'charged', 'monthly', '2024-11', 'x', 1, 1, 'j', 't'), "
      "('c2', 's', 'charged', 'monthly', '2025-02', 'x', 1, 1, 'j', 't'), "
      "('c3', 's', 'charged', 'monthly', '2025-01', 'x', 1, 1, 'j', 't'), "
      "('c4', 's', 'charged', 'fee_item', NULL, 'x', 1, 1, 'j', 't'), "
      "('c5', 's', 'ahead', 'monthly', '2025-04', 'x', 1, 1, 'j', 't'), "
      "('c6', 's', 'course', 'course', NULL, 'x', 1, 1, 'j', 't');");
  ASSERT_EQ(run_pending_migrations(db.conn, 13, kAt).value(), kSchemaVersion);
  // Rows come in id order, with '-' shown for NULL.
  EXPECT_EQ(db.texts("SELECT id || ' ' || coalesce(billed_through_month, '-') FROM enrollment ORDER BY id"),
            (std::vector<std::string>{"ahead 2025-04", "charged 2025-02", "course -", "free 2024-12"}));
}

// Step 17 keeps each instalment's charge kind and month, its enrolment's group and its label beside
// its paid amount: filled from the rows already there (a charge without an enrolment, and an
// instalment whose charge is missing, keep none), then by the start trigger for every later one;
// the unpaid months and the dashboard's dues read the open instalments' index and the students alone.
TEST(Migrations, TheOpenDuesKeepTheirChargesMonthGroupAndLabel) {
  Db db;
  // Stopping at version 16 means step 17 fills the new columns from these rows.
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, kAt, first_steps(16)));
  db.exec("PRAGMA foreign_keys = OFF");
  // e1 is monthly in group g1 and e2 is fixed-price in g2; c3 is a fee_item with no enrolment, so
  // nothing gives it a group.
  const char* charges =
      "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, enrolled_on, created_at) VALUES "
      "('e1', 's1', 'g1', 'monthly', 1, '2024-01-01', 't'), ('e2', 's1', 'g2', 'fixed', 1, '2024-01-01', 't');"
      "INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, "
      "journal_entry_id, created_at) VALUES "
      "('c1', 's1', 'e1', 'monthly', '2024-02', 'x', 1, 1, 'j', 't'), "
      "('c2', 's1', 'e2', 'course', NULL, 'x', 1, 1, 'j', 't'), "
      "('c3', 's2', NULL, 'fee_item', NULL, 'x', 1, 1, 'j', 't');";
  db.exec(charges);
  // i4's charge_id 'gone' has no charge row, which the switched-off foreign keys allow.
  db.exec(
      "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) VALUES "
      "('i1', 'c1', 's1', 1, '2024-02-01', 100, 'feb'), ('i2', 'c2', 's1', 1, '2024-02-01', 200, 'course 1/2'), "
      "('i3', 'c3', 's2', 1, '2024-03-05', 50, 'book'), ('i4', 'gone', 's2', 1, '2024-03-05', 60, 'lost');");
  ASSERT_EQ(run_pending_migrations(db.conn, 16, kAt).value(), kSchemaVersion);
  // c4 and the instalments i5 and i6 arrive after the step, and the start trigger fills their
  // columns.
  db.exec(
      "INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, "
      "journal_entry_id, created_at) VALUES ('c4', 's1', 'e1', 'monthly', '2024-03', 'x', 1, 1, 'j', 't');"
      "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) VALUES "
      "('i5', 'c4', 's1', 1, '2024-03-01', 100, 'mar'), ('i6', 'c3', 's2', 2, '2024-04-05', 50, 'book 2');");

  // i4 keeps only its own label, 'lost', since no charge row supplies a kind, month or group; i2's
  // course charge has no month, but its enrolment gives it g2.
  EXPECT_EQ(db.texts("SELECT installment_id || ' ' || coalesce(charge_kind, '-') || ' ' || coalesce(period_month, '-') "
                     "|| ' ' || coalesce(group_id, '-') || ' ' || coalesce(label_ar, '-') FROM installment_paid "
                     "ORDER BY installment_id"),
            (std::vector<std::string>{"i1 monthly 2024-02 g1 feb", "i2 course - g2 course 1/2", "i3 fee_item - - book",
                                      "i4 - - - lost", "i5 monthly 2024-03 g1 mar", "i6 fee_item - - book 2"}));
  EXPECT_EQ(db.count(std::string(test::kPaidAmountsOffTheRows)), 0);

  // The first query forces the open-instalments index and, through CROSS JOIN, reads it before
  // student; the second is the per-student dues sum. Both must read installment_paid_open as a
  // covering index, so the index holds every installment_paid column they use.
  for (const char* sql :
       {"SELECT k.period_month, s.full_name, k.group_id FROM installment_paid k INDEXED BY installment_paid_open "
        "CROSS JOIN student s ON s.id = k.student_id WHERE k.charge_kind = 'monthly' AND k.amount_dh > k.paid_dh "
        "AND k.due_date <= '2024-03-01'",
        "SELECT k.student_id, min(k.label_ar), sum(k.amount_dh - k.paid_dh), min(k.due_date) FROM installment_paid k "
        "WHERE k.amount_dh > k.paid_dh AND k.due_date <= '2024-03-01' GROUP BY k.student_id"}) {
    // Only the first plan line is matched.
    auto plan = db.conn.query(std::string("EXPLAIN QUERY PLAN ") + sql, {}, [](Row& row) { return row.text(3); });
    ASSERT_TRUE(plan && !plan->empty());
    EXPECT_NE(plan->front().find("COVERING INDEX installment_paid_open"), std::string::npos) << plan->front();
  }
}

}  // namespace
}  // namespace zuvo::store
