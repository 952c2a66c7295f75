// The journal's vocabulary as pure rules: entry kinds, the lines a caller fills, the validation
// that turns them into a postable entry (balanced, every line one-sided, sums overflow-checked),
// and the mirror that undoes a posted entry. No database access happens here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"

namespace zuvo::core {

// What an entry records; stored as its text in journal_entry.kind.
enum class EntryKind {
  charge,
  payment,
  refund,
  expense,
  earning,
  payout,
  transfer,
  cash_close,
  opening,
  reversal,
  credit_apply,
};

std::string_view entry_kind_text(EntryKind kind);
// Exactly one of the eleven stored names (case-sensitive), else a text naming the rejected
// text and listing the accepted names.
std::expected<EntryKind, std::string> parse_entry_kind(std::string_view text);

// One line of an entry before it is posted. The six optional texts are its dimensions.
struct JournalLine {
  std::optional<std::string> student_id;
  std::optional<std::string> instructor_id;
  std::optional<std::string> group_id;
  std::optional<std::string> money_account_id;
  std::optional<std::string> fee_item_id;
  std::optional<std::string> expense_category_id;
  Dirhams debit_dh;
  Dirhams credit_dh;
  std::uint16_t account = 0;
};

// An entry ready to post; made by build_journal_entry or by mirroring a validated entry.
struct NewJournalEntry {
  std::string id;
  std::string memo_ar;
  std::vector<JournalLine> lines;
  std::optional<std::string> reverses_entry_id;
  EntryKind kind = EntryKind::charge;
};

// Why a list of lines is refused as an entry.
struct LedgerError {
  enum class Kind { TooFewLines, OneSidedLine, Unbalanced, Money };
  Kind kind = Kind::TooFewLines;
  Dirhams debit_total;   // Unbalanced only
  Dirhams credit_total;  // Unbalanced only

  // "an entry needs at least two lines", "each line must have exactly one positive side",
  // "entry does not balance: debit 1.500 ≠ credit 1.000", "money overflow".
  std::string text() const;
};

// Checks, in order: at least two lines; each line exactly one positive side; the debit total,
// then the credit total, overflow-checked; equal totals. The lines are kept as given.
std::expected<NewJournalEntry, LedgerError> build_journal_entry(std::string id, EntryKind kind, std::string memo_ar,
                                                                std::vector<JournalLine> lines,
                                                                std::optional<std::string> reverses_entry_id);

// The reversal of `source`: the same lines in order with debit and credit exchanged, kind
// reversal, naming the source in reverses_entry_id; id and memo are the caller's.
NewJournalEntry mirror_entry_lines(const NewJournalEntry& source, std::string new_id, std::string memo_ar);

}  // namespace zuvo::core
