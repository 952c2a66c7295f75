// The schema's guards: every append-only trigger, the restricted updates with what they still
// allow, the CHECK and UNIQUE rules that money depends on, the search index's fixed student texts,
// and the instalment view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/connection.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/store.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

// One of each record the guards watch over.
constexpr std::string_view kSeed = R"sql(
INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at)
  VALUES ('u1', 'Manager', 'admin', 'h', 'manager', 't', 't');
INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) VALUES ('ap1', 'x', 'u1', 'u1', 'ok', 't');
INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES ('je1', 1, '2024-01-01', 'k', 't');
INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh)
  VALUES ('l1', 'je1', 1, 1100, 500, 0), ('l2', 'je1', 2, 4100, 0, 500);
UPDATE journal_entry SET sealed = 1 WHERE id = 'je1';
INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES ('je2', 2, '2024-01-01', 'k', 't');
INSERT INTO journal_entry(id, entry_no, business_date, kind, reverses_entry_id, created_at)
  VALUES ('je3', 3, '2024-01-01', 'k', 'je1', 't');
INSERT INTO doc_series(series, doc_type, next_no) VALUES ('A', 'receipt', 5);
INSERT INTO document(id, doc_type, series, number, display_no, payload, created_at)
  VALUES ('d1', 'receipt', 'A', 1, 'A-1', '{}', 't'), ('d2', 'receipt', 'A', 2, 'A-2', '{}', 't');
UPDATE document SET status = 'void', void_reason = 'wrong' WHERE id = 'd2';
INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES ('s1', 1, 'Ali Omar', '+218911234567', 't', 't');
INSERT INTO course(id, name, pricing_type, default_price_dh, created_at) VALUES ('c1', 'English', 'monthly', 1000, 't');
INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, created_at)
  VALUES ('g1', 'c1', 'G', 'monthly', 1000, 10, '2024-01-01', 't');
INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, enrolled_on, created_at)
  VALUES ('e1', 's1', 'g1', 'monthly', 1000, '2024-01-01', 't');
INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, journal_entry_id, created_at)
  VALUES ('ch1', 's1', 'e1', 'monthly', '2024-01', 'x', 1000, 1000, 'je1', 't');
INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) VALUES ('i1', 'ch1', 's1', 1, '2024-01-01', 1000, 'x');
INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, received_at, journal_entry_id)
  VALUES ('p1', 's1', 'd1', 'cash', 'cash-main', 500, 't', 'je1');
INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES ('pa1', 'p1', 'i1', 500);
INSERT INTO credit_application(id, student_id, installment_id, amount_dh, business_date, journal_entry_id, created_at)
  VALUES ('ca1', 's1', 'i1', 300, '2024-01-01', 'je1', 't');
INSERT INTO instructor(id, full_name) VALUES ('in1', 'Teacher');
INSERT INTO instructor_earning(id, instructor_id, source, source_id, amount_dh, description_ar, business_date, journal_entry_id, created_at)
  VALUES ('ie1', 'in1', 'payment', 'p1', 100, 'x', '2024-01-01', 'je1', 't');
INSERT INTO payout(id, instructor_id, amount_dh, method, money_account_id, owed_before_dh, owed_after_dh, document_id, journal_entry_id, created_at)
  VALUES ('po1', 'in1', 100, 'cash', 'cash-main', 100, 0, 'd1', 'je1', 't');
INSERT INTO expense(id, category_id, amount_dh, method, money_account_id, business_date, document_id, journal_entry_id, created_at)
  VALUES ('x1', 'ec-rent', 100, 'cash', 'cash-main', '2024-01-01', 'd1', 'je1', 't');
INSERT INTO activity_log(id, at, action, summary_ar) VALUES ('al1', 't', 'a', 's');
INSERT INTO change_journal(hlc, device_series, entity, entity_id, op, tx_id) VALUES ('h', 'A', 'e', '1', 'insert', 'tx');
INSERT INTO opening_balance(id, money_account_id, amount_dh, business_date, created_at) VALUES ('ob1', 'cash-main', 0, '2024-01-01', 't');
INSERT INTO money_transfer(id, from_account_id, to_account_id, amount_dh, business_date, journal_entry_id, created_at)
  VALUES ('mt1', 'cash-main', 'bank-main', 5, '2024-01-01', 'je1', 't');
INSERT INTO cash_close(id, seq, money_account_id, business_date, opening_dh, expected_dh, counted_dh, difference_dh, closed_at)
  VALUES ('cc1', 1, 'cash-main', '2024-01-01', 0, 10, 8, -2, 't');
INSERT INTO period_lock(id, seq, through_date, kind, at) VALUES ('pl1', 1, '2024-01-01', 'lock', 't');
INSERT INTO period_reopen(id, seq, date, approval_id, reason, at) VALUES ('pr1', 2, '2024-01-01', 'ap1', 'why', 't');
INSERT INTO credit_refund(id, student_id, amount_dh, method, money_account_id, reason, approval_id, business_date, document_id, journal_entry_id, created_at)
  VALUES ('cr1', 's1', 10, 'cash', 'cash-main', 'why', 'ap1', '2024-01-01', 'd1', 'je1', 't');
INSERT INTO group_pause(id, group_id, from_date, to_date, reason, created_at) VALUES ('gp1', 'g1', '2024-01-01', '2024-01-31', 'r', 't');
)sql";

// Test fixture: each test that builds one gets its own database in a temporary directory, migrated
// and then loaded with kSeed. Members are initialised in declaration order, so dir must stay above
// conn: the directory exists before open_database runs, and conn is destroyed before dir.
struct SchemaDb {
  test::TempDir dir;
  // Opening is expected to succeed. Nothing here handles a failed open.
  Connection conn = open_database(dir.path()).value();
  SchemaDb() {
    // Migrations must run before the seed. kSeed refers to rows it never inserts itself, such as
    // the money accounts 'cash-main' and 'bank-main' and the expense categories 'ec-rent' and
    // 'ec-other', so those have to come from the migrated schema.
    EXPECT_TRUE(run_pending_migrations(conn, 0, "t"));
    // Runs the whole multi-statement seed in one exec call. The order inside kSeed matters: je1's
    // two balanced lines (500 debit, 500 credit) go in before je1 is sealed, because lines added
    // to a sealed entry are refused. Likewise d2 is voided and je3 is made the reversal of je1
    // before any case runs.
    auto seeded = conn.exec(kSeed);
    // EXPECT rather than ASSERT: a broken seed is reported with its full error display, and the
    // constructor still finishes.
    EXPECT_TRUE(seeded) << seeded.error().display();
  }
  // The error text of running `sql` inside a transaction that is then rolled back; "" on success.
  std::string outcome(std::string_view sql) {
    // Every case runs inside this transaction and is undone afterwards, so each case starts from
    // the same seeded state no matter what earlier cases did. When sql holds several statements,
    // they share this one transaction. Later statements therefore see earlier ones, which is what
    // the two-step cases rely on, for example print_count going to 2 and then back to 1.
    EXPECT_TRUE(conn.exec("BEGIN"));
    // Returns an error result when any statement is refused. That includes a trigger firing on the
    // second statement after the first one succeeded.
    auto done = conn.exec(sql);
    // Runs whether or not sql was refused, so accepted changes are discarded too. A case that is
    // accepted never affects the next one.
    EXPECT_TRUE(conn.exec("ROLLBACK"));
    // Only the engine's own message is kept, not the fuller display text. This lets a trigger's
    // message be compared word for word, and the empty string stands for acceptance.
    return done ? std::string() : done.error().engine().message;
  }
};

// Runs one table of statements against the seeded schema. Each case says either that the statement
// is accepted or which refusal it meets. Trigger refusals are checked by their exact message;
// engine CHECK and UNIQUE refusals are checked by the start of the message.
TEST(Schema, GuardsRefuseWithTheirOwnMessageAndAllowWhatTheyAllow) {
  SchemaDb db;
  // One statement, or several joined by ';', together with the outcome it must produce.
  struct Case {
    std::string_view sql;
    std::string_view error;  // "" = accepted; otherwise the message, or its start for engine constraints
  };
  // The cases depend on seeded state. je1 is sealed and balanced, je2 is open with no lines, je3
  // already reverses je1, d2 is already void, series 'A' stands at next_no 5, p1 pays 500 of
  // installment i1, and ca1 applies 300 of credit to i1. So next_no 5→6 is accepted, while 5→7 and
  // 5→4 are refused. A second entry reversing je1 breaks UNIQUE. 'Admin' collides with the seeded
  // 'admin', so that uniqueness ignores case. The cash close difference of 8 − 10 = −2 is seeded
  // fine, but 2 is refused.
  const Case cases[] = {
      // ledger
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', 'nope', 1, "
       "1100, 1, 0)",
       "journal entry is sealed or missing"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', 'je1', 3, "
       "1100, 1, 0)",
       "journal entry is sealed or missing"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', 'je2', 1, "
       "1100, 7, 0);"
       "UPDATE journal_entry SET sealed = 1 WHERE id = 'je2'",
       "journal entry needs at least two lines"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES "
       "('x', 'je2', 1, 1100, 7, 0), ('y', 'je2', 2, 4100, 0, 6); UPDATE journal_entry SET sealed = 1 WHERE id = 'je2'",
       "journal entry does not balance"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES "
       "('x', 'je2', 1, 1100, 7, 0), ('y', 'je2', 2, 4100, 0, 7); UPDATE journal_entry SET sealed = 1 WHERE id = 'je2'",
       ""},
      {"UPDATE journal_entry SET memo_ar = 'changed' WHERE id = 'je2'", "journal entries are immutable"},
      {"UPDATE journal_entry SET sealed = 0 WHERE id = 'je1'", "journal entries are immutable"},
      {"DELETE FROM journal_entry WHERE id = 'je2'", "journal entries are append-only"},
      {"UPDATE journal_line SET debit_dh = 1 WHERE id = 'l1'", "journal lines are append-only"},
      {"DELETE FROM journal_line WHERE id = 'l1'", "journal lines are append-only"},
      {"INSERT INTO journal_entry(id, entry_no, business_date, kind, reverses_entry_id, created_at) "
       "VALUES ('je4', 4, 'd', 'k', 'je1', 't')",
       "UNIQUE constraint failed"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', 'je2', 1, "
       "1100, 0, 0)",
       "CHECK constraint failed"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', 'je2', 1, "
       "1100, 2, 2)",
       "CHECK constraint failed"},
      {"UPDATE approval SET reason = 'x'", "approvals are append-only"},
      {"DELETE FROM approval", "approvals are append-only"},
      {"UPDATE activity_log SET summary_ar = 'x'", "the activity log is append-only"},
      {"DELETE FROM activity_log", "the activity log is append-only"},
      // documents
      {"UPDATE doc_series SET next_no = 6", ""},
      {"UPDATE doc_series SET next_no = 7", "document numbering only moves forward by one"},
      {"UPDATE doc_series SET next_no = 4", "document numbering only moves forward by one"},
      {"UPDATE document SET status = 'valid' WHERE id = 'd2'", "documents cannot be altered"},
      {"UPDATE document SET void_reason = 'other' WHERE id = 'd2'", "documents cannot be altered"},
      {"UPDATE document SET print_count = 3 WHERE id = 'd2'", ""},
      {"UPDATE document SET payload = '{\"a\":1}' WHERE id = 'd1'", "documents cannot be altered"},
      {"UPDATE document SET print_count = 2 WHERE id = 'd1'; UPDATE document SET print_count = 1 WHERE id = 'd1'",
       "documents cannot be altered"},
      {"UPDATE document SET status = 'void', void_reason = 'r', void_approval_id = 'ap1' WHERE id = 'd1'", ""},
      {"DELETE FROM document WHERE id = 'd1'", "documents are never deleted"},
      {"UPDATE change_journal SET op = 'update'", "the change journal is append-only"},
      {"DELETE FROM change_journal", "the change journal is append-only"},
      // staff
      {"INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
       "VALUES ('u2', 'Other', 'Admin', 'h', 'admin', 't', 't')",
       "UNIQUE constraint failed"},
      {"INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
       "VALUES ('u2', 'Other', 'helper', 'h', 'admin', 't', 't')",
       ""},
      // billing
      {"INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, "
       "journal_entry_id, created_at) VALUES ('ch2', 's1', 'e1', 'monthly', '2024-01', 'x', 1, 1, 'je1', 't')",
       "UNIQUE constraint failed"},
      {"INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, "
       "journal_entry_id, created_at) VALUES ('ch2', 's1', 'e1', 'fee_item', '2024-01', 'x', 1, 1, 'je1', 't')",
       ""},
      {"INSERT INTO charge(id, student_id, kind, label_ar, gross_dh, discount_dh, net_dh, journal_entry_id, "
       "created_at) "
       "VALUES ('ch2', 's1', 'course', 'x', 100, 10, 100, 'je1', 't')",
       "CHECK constraint failed"},
      {"UPDATE charge SET label_ar = 'y'", "charges are append-only"},
      {"DELETE FROM charge", "charges are append-only"},
      {"UPDATE installment SET amount_dh = 1", "installments are append-only"},
      {"DELETE FROM installment", "installments are append-only"},
      {"UPDATE payment_allocation SET amount_dh = 1", "allocations are append-only"},
      {"DELETE FROM payment_allocation", "allocations are append-only"},
      {"UPDATE payment SET status = 'void' WHERE id = 'p1'", "a payment can only be voided"},
      {"UPDATE payment SET status = 'void', void_entry_id = 'je2' WHERE id = 'p1'", ""},
      {"UPDATE payment SET status = 'void', void_entry_id = 'je2', amount_dh = 1 WHERE id = 'p1'",
       "a payment can only be voided"},
      {"UPDATE payment SET status = 'void', void_entry_id = 'je2' WHERE id = 'p1';"
       "UPDATE payment SET status = 'valid' WHERE id = 'p1'",
       "a payment can only be voided"},
      {"DELETE FROM payment", "payments are never deleted"},
      {"INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES ('s2', 2, ' Al ', 'p', "
       "'t', 't')",
       "CHECK constraint failed"},
      // students: the search index holds each one's name, phone and number as first written
      {"UPDATE student SET full_name = 'Ali Omar Saleh' WHERE id = 's1'",
       "a student's name, phone and number are never changed"},
      {"UPDATE student SET phone = '+218920000000' WHERE id = 's1'",
       "a student's name, phone and number are never changed"},
      {"UPDATE student SET student_no = 7 WHERE id = 's1'", "a student's name, phone and number are never changed"},
      {"UPDATE student SET status = 'archived', notes = 'moved', updated_at = 'u' WHERE id = 's1'", ""},
      {"DELETE FROM student WHERE id = 's1'", "students are never deleted"},
      {"INSERT INTO schedule_slot(id, group_id, weekday, start_time, end_time) VALUES ('sl', 'g1', 1, '10:00', "
       "'09:00')",
       "CHECK constraint failed"},
      // pay
      {"INSERT INTO instructor_earning(id, instructor_id, source, source_id, amount_dh, description_ar, business_date, "
       "journal_entry_id, created_at) VALUES ('ie2', 'in1', 'payment', 'p1', 5, 'x', 'd', 'je1', 't')",
       "UNIQUE constraint failed"},
      {"INSERT INTO instructor_earning(id, instructor_id, source, amount_dh, description_ar, business_date, "
       "journal_entry_id, created_at) VALUES ('ie2', 'in1', 'adjustment', 5, 'x', 'd', 'je1', 't'), "
       "('ie3', 'in1', 'adjustment', -5, 'x', 'd', 'je1', 't')",
       ""},
      {"UPDATE instructor_earning SET amount_dh = 1", "instructor earnings are append-only"},
      {"DELETE FROM instructor_earning", "instructor earnings are append-only"},
      {"UPDATE payout SET status = 'void', void_entry_id = 'je2'", ""},
      {"UPDATE payout SET note = 'n'", "a payout can only be voided"},
      {"UPDATE payout SET status = 'void', void_entry_id = 'je2', amount_dh = 5", "a payout can only be voided"},
      {"DELETE FROM payout", "payouts are never deleted"},
      {"UPDATE instructor SET salary_dh = 0", "CHECK constraint failed"},
      {"UPDATE instructor SET salary_dh = NULL, kind = 'staff'", ""},
      // finance
      {"INSERT INTO opening_balance(id, money_account_id, amount_dh, business_date, created_at) "
       "VALUES ('ob2', 'cash-main', 5, 'd', 't')",
       "UNIQUE constraint failed"},
      {"UPDATE opening_balance SET amount_dh = 1", "opening balances are append-only"},
      {"DELETE FROM opening_balance", "opening balances are append-only"},
      {"INSERT INTO expense_category(id, name, account_code) VALUES ('ec-x', 'X', 5900)", "CHECK constraint failed"},
      {"INSERT INTO account(code, name_ar, type) VALUES (5199, 'x', 'expense');"
       "INSERT INTO expense_category(id, name, account_code) VALUES ('ec-x', 'X', 5199)",
       "CHECK constraint failed"},
      {"UPDATE expense_category SET name = 'new', active = 0 WHERE id = 'ec-rent'", ""},
      {"UPDATE expense_category SET account_code = 5210 WHERE id = 'ec-other'",
       "an expense category keeps its account"},
      {"UPDATE expense_category SET builtin = 0 WHERE id = 'ec-rent'", "an expense category keeps its account"},
      {"DELETE FROM expense_category WHERE id = 'ec-rent'", "expense categories are never deleted"},
      {"UPDATE expense SET status = 'reversed', reversed_entry_id = 'je2'", "an expense can only be reversed"},
      {"UPDATE expense SET status = 'reversed', reversed_entry_id = 'je2', reversal_approval_id = 'ap1'", ""},
      {"UPDATE expense SET status = 'reversed', reversed_entry_id = 'je2', reversal_approval_id = 'ap1';"
       "UPDATE expense SET status = 'reversed', reversed_entry_id = 'je2', reversal_approval_id = 'ap1'",
       "an expense can only be reversed"},
      {"DELETE FROM expense", "expenses are never deleted"},
      {"INSERT INTO money_transfer(id, from_account_id, to_account_id, amount_dh, business_date, journal_entry_id, "
       "created_at) VALUES ('mt2', 'cash-main', 'cash-main', 5, 'd', 'je1', 't')",
       "CHECK constraint failed"},
      {"UPDATE money_transfer SET note = 'n'", "transfers are append-only"},
      {"DELETE FROM money_transfer", "transfers are append-only"},
      {"INSERT INTO cash_close(id, seq, money_account_id, business_date, opening_dh, expected_dh, counted_dh, "
       "difference_dh, closed_at) VALUES ('cc2', 2, 'cash-main', 'd', 0, 10, 8, 2, 't')",
       "CHECK constraint failed"},
      {"UPDATE cash_close SET note = 'n'", "cash closes are append-only"},
      {"DELETE FROM cash_close", "cash closes are append-only"},
      {"UPDATE period_lock SET kind = 'close'", "period locks are append-only"},
      {"DELETE FROM period_lock", "period locks are append-only"},
      {"UPDATE period_reopen SET reason = 'x'", "reopens are append-only"},
      {"DELETE FROM period_reopen", "reopens are append-only"},
      // credit
      {"UPDATE credit_application SET reversed_entry_id = 'je2'", ""},
      {"UPDATE credit_application SET reversed_entry_id = 'je2'; UPDATE credit_application SET reversed_entry_id = "
       "'je3'",
       "a credit application can only be taken back"},
      {"UPDATE credit_application SET amount_dh = 1, reversed_entry_id = 'je2'",
       "a credit application can only be taken back"},
      {"DELETE FROM credit_application", "credit applications are never deleted"},
      {"UPDATE credit_refund SET reason = 'x'", "refunds are append-only"},
      {"DELETE FROM credit_refund", "refunds are append-only"},
      {"INSERT INTO group_pause(id, group_id, from_date, to_date, reason, created_at) "
       "VALUES ('gp2', 'g1', '2024-02-02', '2024-02-01', 'r', 't')",
       "CHECK constraint failed"},
      {"UPDATE group_pause SET reason = 'x'", "group pauses are append-only"},
      {"DELETE FROM group_pause", "group pauses are append-only"},
  };
  // Cases run in table order. Because outcome rolls back each one, the order does not change any
  // result.
  for (const Case& c : cases) {
    // got is empty when the statement was accepted; otherwise it is the engine's message.
    std::string got = db.outcome(c.sql);
    // Expected texts ending in "failed" are engine constraint errors. The engine appends the
    // failing table and column to these, so only the start is compared. Every other expected text,
    // including "", must match exactly. An expected "" therefore demands an empty got, meaning the
    // statement was accepted.
    if (c.error.ends_with("failed")) {
      // On failure, prints the statement and the actual message, so it is clear which case failed.
      EXPECT_TRUE(got.starts_with(c.error)) << c.sql << "\n  gave: " << got;
    } else {
      // Exact comparison: a trigger must refuse with exactly its own message, and an accepted case
      // must produce no message at all.
      EXPECT_EQ(got, c.error) << c.sql;
    }
  }
}

// Checks how the installment_status view sums paid_dh for installment i1. The seed gives it a 500
// allocation from payment p1 and a 300 credit application ca1. Each change below is committed
// directly, with no rollback, so the effects add up within this test. The fixture gives the test
// its own fresh database.
TEST(Schema, InstallmentViewCountsValidPaymentsAndCreditNotTakenBack) {
  SchemaDb db;
  // Re-queries the view on every call, so each check sees the updates made before it. .value()
  // assumes that a row for i1 exists.
  auto paid = [&] { return db.conn.query_int("SELECT paid_dh FROM installment_status WHERE id = 'i1'").value(); };
  EXPECT_EQ(paid(), 800);  // 500 by receipt + 300 by credit
  // A void is accepted only together with void_entry_id, as the first test shows. After it, p1's
  // 500 allocation no longer counts: 800 − 500 = 300.
  ASSERT_TRUE(db.conn.exec("UPDATE payment SET status = 'void', void_entry_id = 'je2' WHERE id = 'p1'"));
  EXPECT_EQ(paid(), 300);
  // Setting reversed_entry_id takes the credit application back. Its 300 then drops out too: 300 −
  // 300 = 0. The installment is left with nothing paid, although its allocation and application
  // rows still exist.
  ASSERT_TRUE(db.conn.exec("UPDATE credit_application SET reversed_entry_id = 'je2' WHERE id = 'ca1'"));
  EXPECT_EQ(paid(), 0);
}

}  // namespace
}  // namespace zuvo::store
