// Summing and wording a cash day's movements.
#include "core/cash_day.h"

#include <array>

namespace zuvo::core {
namespace {

// The enumerators must keep the same order as the rows of kLines: describe_cash_movements matches
// a movement to a line by comparing this enumerator's position with the table index.
enum class LineKind { receipts, expenses, payouts, refunds, transfers_in, transfers_out, adjustments };

struct LineWording {
  std::string_view kind;
  std::string_view label;  // with "{}" where the count phrase goes, when the line is counted
  bool counted;
  // For a counted line, a movement is counted only when its direction matches this flag, so a
  // reversal changes the line's amount but not its count.
  bool counts_incoming;  // which direction the count follows
  std::string_view singular, dual, plural, accusative;
};

// The rows are in LineKind order, which is also the order of the summary's lines; the last three
// rows carry no count, so their label has no "{}" and their nouns are empty.
constexpr std::array<LineWording, 7> kLines = {{
    {"receipts", "مقبوضات الطلاب ({})", true, true, "إيصال", "إيصالان", "إيصالات", "إيصالاً"},
    {"expenses", "المصروفات ({})", true, false, "مصروف", "مصروفان", "مصروفات", "مصروفاً"},
    {"payouts", "صرف الأجور والمستحقات ({})", true, false, "سند", "سندان", "سندات", "سنداً"},
    {"refunds", "الاسترجاعات ({})", true, false, "استرجاع", "استرجاعان", "استرجاعات", "استرجاعاً"},
    {"transfers_in", "تحويلات واردة", false, false, "", "", "", ""},
    {"transfers_out", "تحويلات صادرة", false, false, "", "", "", ""},
    {"adjustments", "تسويات وتصحيحات", false, false, "", "", "", ""},
}};

LineKind line_of(const CashMovement& movement) {
  switch (movement.kind) {
    case EntryKind::payment: return LineKind::receipts;
    case EntryKind::expense: return LineKind::expenses;
    case EntryKind::payout: return LineKind::payouts;
    case EntryKind::refund: return LineKind::refunds;
    // A transfer of zero counts as incoming.
    case EntryKind::transfer: return !movement.amount.is_negative() ? LineKind::transfers_in : LineKind::transfers_out;
    // Charges, and any kind not listed above, fall under adjustments.
    default: return LineKind::adjustments;
  }
}

// Only the first "{}" is replaced; a label without one comes back unchanged.
std::string fill_label(std::string_view label, const std::string& phrase) {
  std::string out(label);
  auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, phrase);
  return out;
}

}  // namespace

std::string count_phrase(std::int64_t n, std::string_view singular, std::string_view dual, std::string_view plural,
                         std::string_view accusative) {
  if (n == 1) return "1 " + std::string(singular);
  if (n == 2) return std::string(dual);
  std::string number = std::to_string(n) + " ";
  if (n >= 3 && n <= 10) return number + std::string(plural);
  // Reached for 0, for 11 and up, and for any negative count, which describe_cash_movements never
  // passes because its count starts at 0 and only grows.
  return number + std::string(accusative);
}

std::expected<CashMovementSummary, MoneyOverflow> describe_cash_movements(Dirhams opening,
                                                                          const std::vector<CashMovement>& movements) {
  MoneySum in;
  MoneySum out;
  // Each movement goes into exactly one of the two sums, chosen by its sign, so a zero amount
  // lands in cash_in without changing it.
  for (const CashMovement& m : movements) {
    if (!m.amount.is_negative()) {
      in.add(m.amount);
    } else {
      out.sub(m.amount);  // the negation, overflow-checked (the smallest amount included)
    }
  }
  CashMovementSummary summary;
  auto cash_in = in.total();
  auto cash_out = out.total();
  // An overflow in either running sum shows up as an empty total and refuses the whole summary
  // before any line is built.
  if (!cash_in || !cash_out) return std::unexpected(MoneyOverflow{});
  // Example: an opening of 500 with 300 in and 120 out gives 500 + 300 - 120 = 680.
  auto expected = MoneySum().add(opening).add(*cash_in).sub(*cash_out).total();
  if (!expected) return std::unexpected(MoneyOverflow{});
  summary.cash_in = *cash_in;
  summary.cash_out = *cash_out;
  summary.expected = *expected;

  // Each line kind takes one pass over all the movements, so the lines come out in table order
  // whatever order the movements arrive in.
  for (std::size_t k = 0; k < kLines.size(); ++k) {
    const LineWording& wording = kLines[k];
    MoneySum amount;
    std::int64_t members = 0;
    std::int64_t count = 0;
    for (const CashMovement& m : movements) {
      if (static_cast<std::size_t>(line_of(m)) != k) continue;
      ++members;
      amount.add(m.amount);
      // Example: two receipts of 100 and the reversal of one of them (-100) give members 3, amount
      // 100 and count 2.
      if (wording.counts_incoming != m.amount.is_negative()) ++count;
    }
    // A line is left out only when no movement belongs to it; a line whose movements cancel out is
    // kept with amount 0.
    if (members == 0) continue;
    auto total = amount.total();
    if (!total) return std::unexpected(MoneyOverflow{});
    std::string label(wording.label);
    if (wording.counted) {
      label = fill_label(wording.label,
                         count_phrase(count, wording.singular, wording.dual, wording.plural, wording.accusative));
    }
    summary.lines.push_back(CashDayLine{std::string(wording.kind), std::move(label), *total});
  }
  return summary;
}

}  // namespace zuvo::core
