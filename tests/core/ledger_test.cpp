// Entry validation, kinds and mirroring: the pure rules every money event passes through.
#include <gtest/gtest.h>

#include <climits>

#include "core/ledger.h"
#include "tests/support/money.h"

namespace zuvo::core {
namespace {

// dr and cr set only one side and the account. The other side and the dimensions keep their
// defaults.
JournalLine dr(std::uint16_t account, std::int64_t amount) {
  return JournalLine{.debit_dh = Dirhams(amount), .account = account};
}
JournalLine cr(std::uint16_t account, std::int64_t amount) {
  return JournalLine{.credit_dh = Dirhams(amount), .account = account};
}

// The checks run in this order: line count, then one positive side per line, then the debit sum,
// then the credit sum, then balance. A single line is refused for the count before its zero amount
// is looked at. Amounts in the balance message are dirhams shown as dinars with three decimals, so
// 1500 is shown as 1.500.
TEST(BuildJournalEntry, RefusesInTheOrderOfItsChecks) {
  struct Case {
    const char* name;
    std::vector<JournalLine> lines;
    const char* text;
  };
  const Case cases[] = {
      {"empty", {}, "an entry needs at least two lines"},
      {"one invalid line", {dr(1100, 0)}, "an entry needs at least two lines"},
      {"both sides zero", {dr(1100, 0), cr(3100, 5)}, "each line must have exactly one positive side"},
      {"both sides positive",
       {JournalLine{.debit_dh = Dirhams(5), .credit_dh = Dirhams(5), .account = 1100}, cr(3100, 5)},
       "each line must have exactly one positive side"},
      {"negative debit", {dr(1100, -5), cr(3100, 5)}, "each line must have exactly one positive side"},
      // The debit total is summed before the credit total is looked at.
      {"debit overflow", {dr(1100, INT64_MAX), dr(1100, INT64_MAX), cr(3100, 1)}, "money overflow"},
      {"credit overflow", {dr(1100, 1), cr(3100, INT64_MAX), cr(3100, 1)}, "money overflow"},
      {"unbalanced", {dr(1100, 1500), cr(3100, 1000)}, "entry does not balance: debit 1.500 ≠ credit 1.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Id, kind, memo and reversed id are the same for every case, so only the lines decide which
    // refusal appears.
    auto built = build_journal_entry("e1", EntryKind::opening, "m", c.lines, std::nullopt);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().text(), c.text);
  }
}

// A credit given first stays first, and the line's money_account_id goes into the built entry with
// it. The last argument becomes reverses_entry_id.
TEST(BuildJournalEntry, KeepsLinesInTheGivenOrder) {
  JournalLine credit = cr(5200, 300);
  credit.money_account_id = "cash-main";
  auto built = build_journal_entry("e1", EntryKind::expense, "مصروف", {credit, dr(1100, 100), dr(1200, 200)}, "e0");
  ASSERT_TRUE(built);
  ASSERT_EQ(built->lines.size(), 3u);
  EXPECT_EQ(built->lines[0].account, 5200);
  EXPECT_EQ(built->lines[0].money_account_id, "cash-main");
  EXPECT_EQ(built->lines[2].account, 1200);
  EXPECT_EQ(built->id, "e1");
  EXPECT_EQ(built->reverses_entry_id, "e0");
  EXPECT_EQ(built->kind, EntryKind::expense);
}

// The loop covers every value from 0 through credit_apply. A refusal quotes the bad text and lists
// all eleven names in order, so an exact-match failure shows the accepted spellings.
TEST(EntryKind, RoundTripsTheElevenNamesExactly) {
  for (int k = 0; k <= static_cast<int>(EntryKind::credit_apply); ++k) {
    auto kind = static_cast<EntryKind>(k);
    EXPECT_EQ(parse_entry_kind(entry_kind_text(kind)), kind);
  }
  for (const char* bad : {"Payment", "void", "", "cash_close "}) {
    auto parsed = parse_entry_kind(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_NE(parsed.error().find("\"" + std::string(bad) + "\""), std::string::npos);
    EXPECT_NE(parsed.error().find("charge, payment, refund, expense, earning, payout, transfer, cash_close, opening, "
                                  "reversal, credit_apply"),
              std::string::npos);
  }
}

// Each line keeps its account and dimensions while its amount moves to the other side. The mirror
// gets the new id and memo and kind reversal. Its reverses_entry_id is the source's own id, not
// the source's "older".
TEST(MirrorEntryLines, SwapsSidesKeepsDimensionsAndNamesTheSource) {
  JournalLine expense = dr(5200, 300);
  JournalLine cash = cr(1100, 300);
  for (JournalLine* line : {&expense, &cash}) {
    line->money_account_id = "cash-main";
    line->expense_category_id = "ec-rent";
  }
  auto source = build_journal_entry("src", EntryKind::expense, "old memo", {expense, cash}, "older");
  ASSERT_TRUE(source);
  NewJournalEntry mirror = mirror_entry_lines(*source, "new", "عكس");
  EXPECT_EQ(mirror.id, "new");
  EXPECT_EQ(mirror.memo_ar, "عكس");
  EXPECT_EQ(mirror.kind, EntryKind::reversal);
  EXPECT_EQ(mirror.reverses_entry_id, "src");
  ASSERT_EQ(mirror.lines.size(), 2u);
  EXPECT_EQ(mirror.lines[0].account, 5200);
  EXPECT_EQ(mirror.lines[0].credit_dh, 300);
  EXPECT_EQ(mirror.lines[0].debit_dh, 0);
  EXPECT_EQ(mirror.lines[1].account, 1100);
  EXPECT_EQ(mirror.lines[1].debit_dh, 300);
  EXPECT_EQ(mirror.lines[1].expense_category_id, "ec-rent");
  EXPECT_EQ(mirror.lines[1].money_account_id, "cash-main");
  // The source is untouched.
  EXPECT_EQ(source->lines[0].debit_dh, 300);
}

}  // namespace
}  // namespace zuvo::core
