// The words of the dashboard's owing students' instalments, read from the due-date and open
// instalments' indexes, set against the words of every instalment's row and paid amount read
// afresh: instalments due on one day (paid and open, paid in part and not at all) keep the order
// they were written in.
#include "store/reports/home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/home_rules.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/store.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

struct Db {
  test::TempDir dir;
  Connection conn = open_database(dir.path()).value();
  void exec(std::string_view sql) {
    auto done = conn.exec(sql);
    ASSERT_TRUE(done) << sql << ": " << done.error().display();
  }
};

TEST(HomeReads, OwingStudentsInstallmentWordsMatchEveryRowReadAfresh) {
  Db db;
  ASSERT_TRUE(run_pending_migrations(db.conn, 0, "t"));
  db.exec("PRAGMA foreign_keys = OFF");
  db.exec(
      "INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, received_at, "
      "journal_entry_id) VALUES ('p', 's1', 'd', 'cash', 'cash-main', 1000, 't', 'j');");
  // Written out of id order, so the order written and the ids' order differ on every tied day.
  struct Due {
    const char* id;
    const char* student;
    const char* due;
    int amount;
    int paid;
  };
  const Due dues[] = {
      {"i9", "s1", "2025-03-01", 100, 100}, {"i2", "s1", "2025-03-01", 100, 0},  // one paid, one open
      {"i8", "s1", "2025-03-01", 100, 100}, {"i7", "s1", "2025-03-20", 50, 20},  // paid in part and not at all
      {"i1", "s1", "2025-03-20", 50, 0},    {"i6", "s1", "2025-03-20", 50, 0},  {"i5", "s1", "2025-04-01", 70, 0},
      {"i4", "s2", "2025-02-01", 10, 10},   {"i3", "s2", "2025-02-01", 10, 10},  // settled, not owing
      {"j1", "s3", "2025-03-05", 40, 0},    {"j2", "s3", "2025-03-05", 40, 0},  {"j3", "s3", "2025-01-05", 40, 40},
  };
  int seq = 0;
  for (const Due& due : dues) {
    db.exec("INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) VALUES ('" +
            std::string(due.id) + "', 'c', '" + due.student + "', " + std::to_string(++seq) + ", '" + due.due + "', " +
            std::to_string(due.amount) + ", 'x')");
    if (due.paid > 0) {
      db.exec("INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES ('a" +
              std::to_string(seq) + "', 'p', '" + due.id + "', " + std::to_string(due.paid) + ")");
    }
  }

  struct Look {
    const char* cutoff;
    const char* today;
  };
  // Days where one day's instalments are paid and open, open with different words, open alike with
  // different amounts, and no one owing.
  for (const Look look : {Look{"2025-03-21", "2025-03-19"}, Look{"2025-03-27", "2025-03-25"},
                          Look{"2025-03-02", "2025-02-28"}, Look{"2025-01-01", "2024-12-30"}}) {
    auto read =
        owing_students_installment_words(db.conn, *core::parse_date(look.cutoff), *core::parse_date(look.today));
    ASSERT_TRUE(read) << read.error().display();
    std::vector<std::string> kept;
    for (const auto& [student, words] : *read) {
      for (std::string_view word : words) kept.push_back(student + " " + std::string(word));
    }
    // Every instalment's row and paid amount, in the due-date index's order.
    auto afresh = db.conn.query(
        "SELECT i.student_id, i.due_date, i.amount_dh, i.paid_dh FROM installment_status i "
        "WHERE i.student_id IN (SELECT o.student_id FROM installment_paid o "
        "WHERE o.amount_dh > o.paid_dh AND o.due_date <= ?1) ORDER BY i.student_id, i.due_date",
        {std::string(look.cutoff)}, [&](Row& row) {
          return row.text(0) + " " +
                 std::string(core::installment_status_word(row.text(1), row.i64(2), row.i64(3), look.today));
        });
    ASSERT_TRUE(afresh);
    EXPECT_EQ(kept, *afresh) << look.cutoff;
  }
}

}  // namespace
}  // namespace zuvo::store
