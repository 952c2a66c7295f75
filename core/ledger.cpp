// Entry kinds, entry validation and mirroring.
#include "core/ledger.h"

#include <array>
#include <utility>

namespace zuvo::core {
namespace {

// The order must match EntryKind, since entry_kind_text indexes by the enum value and
// parse_entry_kind casts the index back.
constexpr std::array<std::string_view, 11> kKindNames = {
    "charge",   "payment",    "refund",  "expense",  "earning",      "payout",
    "transfer", "cash_close", "opening", "reversal", "credit_apply",
};

// A line with both sides zero, both positive, or either side negative is refused.
bool one_positive_side(const JournalLine& line) {
  return (line.debit_dh.is_positive() && line.credit_dh.is_zero()) ||
         (line.debit_dh.is_zero() && line.credit_dh.is_positive());
}

}  // namespace

std::string_view entry_kind_text(EntryKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::expected<EntryKind, std::string> parse_entry_kind(std::string_view text) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == text) return static_cast<EntryKind>(i);
  }
  // For example: unknown entry kind "x"; expected one of charge, payment, … credit_apply.
  std::string message = "unknown entry kind \"" + std::string(text) + "\"; expected one of ";
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (i > 0) message += ", ";
    message += kKindNames[i];
  }
  return std::unexpected(std::move(message));
}

std::string LedgerError::text() const {
  switch (kind) {
    case Kind::TooFewLines: return "an entry needs at least two lines";
    case Kind::OneSidedLine: return "each line must have exactly one positive side";
    case Kind::Unbalanced:
      return "entry does not balance: debit " + money_text(debit_total) + " ≠ credit " + money_text(credit_total);
    case Kind::Money: return std::string(kMoneyOverflowText);
  }
  return {};
}

std::expected<NewJournalEntry, LedgerError> build_journal_entry(std::string id, EntryKind kind, std::string memo_ar,
                                                                std::vector<JournalLine> lines,
                                                                std::optional<std::string> reverses_entry_id) {
  if (lines.size() < 2) return std::unexpected(LedgerError{LedgerError::Kind::TooFewLines});
  for (const JournalLine& line : lines) {
    if (!one_positive_side(line)) return std::unexpected(LedgerError{LedgerError::Kind::OneSidedLine});
  }
  // MoneySum gives no total on overflow. Debits are summed first, so a debit overflow is the one
  // reported.
  MoneySum debits;
  for (const JournalLine& line : lines) debits.add(line.debit_dh);
  auto debit_total = debits.total();
  if (!debit_total) return std::unexpected(LedgerError{LedgerError::Kind::Money});
  MoneySum credits;
  for (const JournalLine& line : lines) credits.add(line.credit_dh);
  auto credit_total = credits.total();
  if (!credit_total) return std::unexpected(LedgerError{LedgerError::Kind::Money});
  // Both totals travel in the error so that text() can quote them.
  if (*debit_total != *credit_total) {
    return std::unexpected(LedgerError{LedgerError::Kind::Unbalanced, *debit_total, *credit_total});
  }
  return NewJournalEntry{std::move(id), std::move(memo_ar), std::move(lines), std::move(reverses_entry_id), kind};
}

NewJournalEntry mirror_entry_lines(const NewJournalEntry& source, std::string new_id, std::string memo_ar) {
  std::vector<JournalLine> lines = source.lines;
  // Swapping sides keeps every line one-sided and exchanges the two totals, so the mirror of a
  // balanced entry balances without a new check. Every line keeps all its dimensions.
  for (JournalLine& line : lines) std::swap(line.debit_dh, line.credit_dh);
  // The mirror points at source.id, and the source's own reverses_entry_id is not carried over.
  return NewJournalEntry{std::move(new_id), std::move(memo_ar), std::move(lines), source.id, EntryKind::reversal};
}

}  // namespace zuvo::core
