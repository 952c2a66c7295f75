// Chart rules: the free code of a new expense category and the stored form of account numbers.
#include <gtest/gtest.h>

#include "core/accounts.h"

namespace zuvo::core {
namespace {

TEST(FreeExpenseCode, StepsByTenThenFillsTheGapsThenGivesUp) {
  std::set<AccountCode> taken = {5300};  // staff salaries sits inside the range
  std::vector<AccountCode> handed;
  for (int i = 0; i < 6; ++i) {
    auto code = pick_free_expense_code(taken);
    ASSERT_TRUE(code);
    handed.push_back(*code);
    taken.insert(*code);
  }
  EXPECT_EQ(handed, (std::vector<AccountCode>{5250, 5260, 5270, 5280, 5290, 5310}));

  std::set<AccountCode> tens;
  for (int code = 5250; code <= 5880; code += 10) tens.insert(static_cast<AccountCode>(code));
  EXPECT_EQ(pick_free_expense_code(tens), 5251);

  std::set<AccountCode> all;
  for (int code = 5250; code <= 5880; ++code) all.insert(static_cast<AccountCode>(code));
  EXPECT_EQ(pick_free_expense_code(all), std::nullopt);
  all.erase(5880);
  EXPECT_EQ(pick_free_expense_code(all), 5880);
}

TEST(MaskAccountNo, KeepsOnlyTheLastFourDigits) {
  struct Case {
    std::optional<std::string> typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"   ", std::nullopt},
      {"0012 3456-7890 12", "•••• 9012"},
      {" 42 ", "•••• 42"},
      {"•••• 9012", "•••• 9012"},  // a stored value sent back
      {"  حساب جاري ", "حساب جاري"},
      // Arabic-Indic and Eastern Arabic-Indic digits are digits: the full number is never kept.
      {"٠١٢٣٤٥٦٧٨٩", "•••• 6789"},
      {"۱۲۳۴۵۶", "•••• 3456"},
      {"IBAN LY12 ٣٤٥٦", "•••• 3456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.value_or("<absent>"));
    EXPECT_EQ(mask_account_no(c.typed), c.stored);
  }
}

TEST(ChartCodes, KnowsTheFixedCodesAndTheExpenseRange) {
  for (std::int64_t code : {1100, 1200, 3100, 4900, 5100, 5200, 5300, 5899, 5900})
    EXPECT_TRUE(is_chart_code(code)) << code;
  for (std::int64_t code : {0, 1000, 1101, 5199, 6000, -1100, 70000}) EXPECT_FALSE(is_chart_code(code)) << code;
  EXPECT_EQ(money_account_code("bank"), kBankAccount);
  EXPECT_EQ(money_account_code("cash"), kCashAccount);
  EXPECT_EQ(money_account_code("Bank"), kCashAccount);
}

}  // namespace
}  // namespace zuvo::core
