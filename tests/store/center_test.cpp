// Reading the centre row: the fallbacks of damaged settings and phone texts, absent values left
// out, engine errors for columns of the wrong kind, and the first-month question.
#include "store/catalog/center.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

// Works on the single row with id 'center', which put_row inserts or overwrites in place.
class CenterStoreTest : public testing::Test {
 protected:
  // A centre row with the given settings and phones texts (other columns at simple values).
  void put_row(std::string_view settings, std::string_view phones = "[]") {
    // On conflict only phones and settings are reset, so other columns changed by an earlier
    // UPDATE (logo, show_zero_decimals) carry over to the next load.
    auto done = db.store.conn.execute(
        "INSERT INTO center(id, name, city, phones, settings, updated_at) VALUES ('center', 'مركز', '', ?1, ?2, 'x') "
        "ON CONFLICT(id) DO UPDATE SET phones = ?1, settings = ?2",
        {phones, settings});
    ASSERT_TRUE(done) << done.error().display();
  }
  // Requires both a successful read and a present row; otherwise it records a failure and returns
  // a default profile so the case loop can go on.
  core::CenterProfile load() {
    auto profile = load_center(db.store.conn);
    EXPECT_TRUE(profile && *profile);
    return profile && *profile ? **profile : core::CenterProfile{};
  }
  test::TestStore db;
};

// Any invalid field sends the whole billing block back to kDefault, never a partial mix. A missing
// policy, a fractional refund value, a quoted number and 2^63 (one past the int64 maximum) all
// fall back. A null refund_value is read as nullopt, and the array form is read by position only
// when it has all three elements.
TEST_F(CenterStoreTest, BillingAndPrintersFallBackAsAWhole) {
  const core::Billing kDefault;
  struct Case {
    const char* settings;
    core::Billing billing;
    const char* paper;
  };
  const Case cases[] = {
      {"{}", kDefault, "80mm"},
      {"not json", kDefault, "80mm"},
      {"[1,2]", kDefault, "80mm"},
      {R"({"billing":{"first_month_mode":"prorate_days"}})", kDefault, "80mm"},  // policy missing
      {R"({"billing":{"first_month_mode":"full","default_refund_policy":"fixed","refund_value":2.5}})", kDefault,
       "80mm"},
      {R"({"billing":{"first_month_mode":"full","default_refund_policy":"fixed","refund_value":"5"}})", kDefault,
       "80mm"},
      {R"({"billing":{"first_month_mode":"full","default_refund_policy":"fixed","refund_value":9223372036854775808}})",
       kDefault, "80mm"},
      {R"({"billing":{"first_month_mode":"weekly","default_refund_policy":"none","refund_value":null}})",
       {"weekly", "none", std::nullopt},
       "80mm"},
      {R"({"billing":["prorate_days","percent",-5],"printers":["58mm"]})", {"prorate_days", "percent", -5}, "58mm"},
      {R"({"billing":["prorate_days","percent"],"printers":{"receipt_paper":"A5","x":1}})", kDefault, "A5"},
      {R"({"printers":{"receipt_paper":"a4"},"printers":{"receipt_paper":"58mm"}})", kDefault, "58mm"},  // last wins
      {R"({"printers":{}})", kDefault, "80mm"},
  };
  // Each case overwrites the same row, so no case sees an earlier one's settings.
  for (const Case& c : cases) {
    put_row(c.settings);
    core::CenterProfile profile = load();
    EXPECT_EQ(profile.billing, c.billing) << c.settings;
    EXPECT_EQ(profile.printers.receipt_paper, c.paper) << c.settings;
  }
}

// Phones are all-or-nothing: a non-string element, a non-string array, trailing text after the
// array or invalid JSON each yield an empty list.
TEST_F(CenterStoreTest, PhonesLogoAndAbsentTexts) {
  struct Case {
    const char* phones;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {R"(["+218912345678","+218921111111"])", {"+218912345678", "+218921111111"}},
      {"[1,2]", {}},
      {R"(["+218912345678", 5])", {}},
      {R"(["+218912345678"] x)", {}},
      {"not json", {}},
  };
  for (const Case& c : cases) {
    put_row("{}", c.phones);
    EXPECT_EQ(load().phones, c.read) << c.phones;
  }

  // Optional columns that were never set read as nullopt, and show_zero_decimals reads true on a
  // fresh row.
  core::CenterProfile plain = load();
  EXPECT_EQ(plain.address, std::nullopt);
  EXPECT_EQ(plain.email, std::nullopt);
  EXPECT_EQ(plain.receipt_footer, std::nullopt);
  EXPECT_EQ(plain.logo_data_url, std::nullopt);
  EXPECT_TRUE(plain.show_zero_decimals);

  struct Logo {
    const char* sql;
    std::optional<std::string> read;
  };
  // A blob holding text becomes the data URL as-is, while an empty blob or bytes that are not
  // valid UTF-8 read as no logo. Updates accumulate on one row, so only the last value of
  // show_zero_decimals (0) is asserted below the loop.
  const Logo logos[] = {
      {"UPDATE center SET logo = CAST('data:image/png;base64,AA' AS BLOB), show_zero_decimals = 7",
       "data:image/png;base64,AA"},
      {"UPDATE center SET logo = x'', show_zero_decimals = 0", std::nullopt},
      {"UPDATE center SET logo = x'ff00', show_zero_decimals = 0", std::nullopt},
  };
  for (const Logo& logo : logos) {
    ASSERT_TRUE(db.store.conn.execute(logo.sql));
    EXPECT_EQ(load().logo_data_url, logo.read) << logo.sql;
  }
  EXPECT_FALSE(load().show_zero_decimals);
}

// With no centre row, load_center gives nullopt and the first-month question answers false instead
// of failing.
TEST_F(CenterStoreTest, AColumnOfTheWrongKindIsAnErrorNotAGuess) {
  EXPECT_EQ(load_center(db.store.conn).value(), std::nullopt);
  EXPECT_EQ(load_billing_settings(db.store.conn).value(), false);  // no centre yet

  put_row(R"({"billing":{"first_month_mode":"prorate_days","default_refund_policy":"ask"}})");
  EXPECT_EQ(load_billing_settings(db.store.conn).value(), true);
  // The mode is matched case-sensitively, so "Prorate_days" does not count as prorating.
  put_row(R"({"billing":{"first_month_mode":"Prorate_days","default_refund_policy":"ask"}})");
  EXPECT_EQ(load_billing_settings(db.store.conn).value(), false);

  // Each damage stores a value of the wrong kind in one column. The load must fail with a Sqlite
  // error kind rather than fall back.
  for (const char* damage : {"UPDATE center SET show_zero_decimals = 'yes'", "UPDATE center SET logo = 'text'",
                             "UPDATE center SET city = CAST('x' AS BLOB)", "UPDATE center SET name = x'ff'"}) {
    put_row("{}");
    ASSERT_TRUE(db.store.conn.execute(damage));
    auto profile = load_center(db.store.conn);
    ASSERT_FALSE(profile) << damage;
    EXPECT_EQ(profile.error().kind(), StoreError::Kind::Sqlite);
    // The first-month question answers the failure instead of a silent "not prorated".
    EXPECT_FALSE(load_billing_settings(db.store.conn)) << damage;
    // The row is deleted after each damage because put_row's upsert would not reset the damaged
    // column.
    ASSERT_TRUE(db.store.conn.execute("DELETE FROM center"));
  }
}

}  // namespace
}  // namespace zuvo::store
