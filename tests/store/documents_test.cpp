// Document numbering inside the caller's transaction, voiding, and the money account a payment
// method uses.
#include "store/documents.h"

#include <gtest/gtest.h>

#include "core/ids.h"
#include "store/connection.h"
#include "store/finance/payment_methods.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

// Each test gets its own TestStore. issue numbers a document in series "A" on the given
// transaction; on failure it records the error and returns an empty IssuedDocument, so the test
// carries on.
class DocumentsTest : public testing::Test {
 protected:
  IssuedDocument issue(WriteTx& tx, DocType type, const Fields& payload = {}) {
    auto issued = next_document(tx, "A", type, payload);
    EXPECT_TRUE(issued) << issued.error().display();
    return issued.value_or(IssuedDocument{});
  }
  test::TestStore db;
};

TEST_F(DocumentsTest, EachTypeCountsOnItsOwnAndAFailedTransactionGivesItsNumberBack) {
  {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    // The payload given here is the one read back from the document row after commit.
    IssuedDocument first = issue(*tx, DocType::receipt, Fields{{"method", "cash"}, {"amount_dh", 5000}});
    EXPECT_EQ(first.display_no, "A-000001");
    // Each DocType keeps its own counter within series A, and each display number has its own
    // form: A-, E-A- and R-A-, every one starting at 000001.
    EXPECT_EQ(issue(*tx, DocType::receipt).display_no, "A-000002");
    EXPECT_EQ(issue(*tx, DocType::expense).display_no, "E-A-000001");
    EXPECT_EQ(issue(*tx, DocType::refund).display_no, "R-A-000001");
    // Four documents gave 8 writes and 8 journal rows, two for each: the document and its series
    // counter, whose journal rows are checked below.
    EXPECT_EQ(tx->writes, 8u);
    EXPECT_EQ(tx->journal_rows, 8u);
    ASSERT_TRUE(commit_write(std::move(*tx)));
    // Payload keys are stored sorted; a new document has no branding snapshot and the status
    // valid.
    EXPECT_EQ(db.texts("SELECT payload || ' ' || coalesce(branding_snapshot_id, 'none') || ' ' || status FROM document "
                       "WHERE id = '" +
                       first.id + "'"),
              std::vector<std::string>{R"({"amount_dh":5000,"method":"cash"} none valid)"});
  }
  // The first two series rows are updates of A:receipt with next_no 2 and then 3, so the counter
  // holds the next number to hand out.
  EXPECT_EQ(db.texts("SELECT entity_id || ' ' || op || ' ' || fields FROM change_journal WHERE entity = 'doc_series' "
                     "ORDER BY seq LIMIT 2"),
            (std::vector<std::string>{R"(A:receipt update {"next_no":2})", R"(A:receipt update {"next_no":3})"}));
  {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    // This transaction takes E-A-000002 and is then dropped without commit.
    EXPECT_EQ(issue(*tx, DocType::expense).display_no, "E-A-000002");
    // dropped without commit
  }
  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  // A new transaction gets E-A-000002 again because the dropped counter update was rolled back;
  // payout then starts its own series at 000001.
  EXPECT_EQ(issue(*tx, DocType::expense).display_no, "E-A-000002");
  EXPECT_EQ(issue(*tx, DocType::payout).display_no, "P-A-000001");
  ASSERT_TRUE(commit_write(std::move(*tx)));
  // The number is padded to six digits but never cut, so 1234567 keeps all seven.
  EXPECT_EQ(display_number(DocType::receipt, "A", 1234567), "A-1234567");
}

TEST_F(DocumentsTest, AVoidHappensOnce) {
  // The void below names approval 'ap', so a manager and that approval are written first.
  ASSERT_TRUE(db.store.conn.execute(
      "INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
      "VALUES ('u1', 'U', 'u1', 'x', 'manager', 't', 't')"));
  ASSERT_TRUE(db.store.conn.execute(
      "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) VALUES ('ap', 'receipt.void', 'u1', "
      "'u1', 'r', 't')"));
  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  IssuedDocument doc = issue(*tx, DocType::receipt);
  ASSERT_TRUE(void_document(*tx, doc.id, "wrong student", "ap"));
  // A second void of the same document is refused with the same text as an id that does not exist.
  auto again = void_document(*tx, doc.id, "second", "ap");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "document not found or already void");
  EXPECT_FALSE(void_document(*tx, "no-such-document", "x", "ap"));
  ASSERT_TRUE(commit_write(std::move(*tx)));
  // Only the first void's reason and approval are kept on the document, and only one void is
  // journalled.
  EXPECT_EQ(db.texts("SELECT status || ' ' || void_reason || ' ' || void_approval_id FROM document"),
            std::vector<std::string>{"void wrong student ap"});
  EXPECT_EQ(db.texts("SELECT fields FROM change_journal WHERE op = 'void'"),
            std::vector<std::string>{R"({"approval_id":"ap","reason":"wrong student"})"});
}

TEST(PaymentMethods, DefaultAccountAndTheMethodCheck) {
  test::TestStore db;
  auto& conn = db.store.conn;
  // Adds two more active cash boxes and one that is turned off on the next line.
  ASSERT_TRUE(conn.execute(
      "INSERT INTO money_account(id, kind, name) VALUES ('box-2', 'cash', 'خزينة 2'), ('box-3', 'cash', 'خزينة 3'), "
      "('off', 'cash', 'موقوفة')"));
  ASSERT_TRUE(conn.execute("UPDATE money_account SET active = 0 WHERE id = 'off'"));
  // While cash-main is active it is the cash default, ahead of the added boxes.
  EXPECT_EQ(default_money_account(conn, "cash").value(), "cash-main");
  ASSERT_TRUE(conn.execute("UPDATE money_account SET active = 0 WHERE id IN ('cash-main', 'bank-main')"));
  // With cash-main off, box-2 is chosen; there is then no active bank account and transfer is
  // refused.
  EXPECT_EQ(default_money_account(conn, "cash").value(), "box-2");
  EXPECT_EQ(default_money_account(conn, "bank").error().text(),
            "لا يوجد حساب مصرفي مفعّل. أضف حساباً من «الحسابات النقدية».");
  // bank-main is turned back on for the transfer cases below.
  ASSERT_TRUE(conn.execute("UPDATE money_account SET active = 1 WHERE id = 'bank-main'"));

  struct Case {
    std::string_view method;
    std::optional<std::string> id;
    std::string_view chosen;  // "" = refused with `refusal`
    std::string_view refusal;
  };
  // A blank id acts like none and takes the default, a padded id is trimmed, and the method must
  // match in case. An unknown id, an inactive account and an account of the wrong kind are
  // refused; "transfer" with "off", a cash box, is refused as inactive, so that comes before the
  // kind check.
  const Case cases[] = {
      {"cash", std::nullopt, "box-2", ""},
      {"cash", "   ", "box-2", ""},
      {"cash", " box-3 ", "box-3", ""},
      {"transfer", std::nullopt, "bank-main", ""},
      {"Cash", "box-3", "", "طريقة الدفع غير معروفة."},
      {"cheque", std::nullopt, "", "طريقة الدفع غير معروفة."},
      {"cash", "nope", "", "لم يُعثر على الحساب."},
      {"cash", "off", "", "الحساب «موقوفة» موقوف."},
      {"transfer", "off", "", "الحساب «موقوفة» موقوف."},
      {"cash", "bank-main", "", "الدفع نقداً يكون من خزينة."},
      {"transfer", "box-3", "", "الحوالة تكون من حساب مصرفي."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.id.value_or("<none>"));
    auto got = check_method_account(conn, c.method, c.id);
    if (c.chosen.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), c.refusal);
    } else {
      ASSERT_TRUE(got) << got.error().display();
      EXPECT_EQ(got->id, c.chosen);
    }
  }
}

}  // namespace
}  // namespace zuvo::store
