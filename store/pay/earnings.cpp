// Posting an earning: the one write of an earning with its entry.
#include "store/pay/earnings.h"

#include <array>
#include <utility>
#include <variant>

#include "core/ids.h"
#include "core/pay_earnings.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The stored text of each source. The array size must match the entry count, and a value left out
// maps to empty text.
constexpr std::array<std::pair<EarningSource, std::string_view>, 6> kSourceNames = {{
    {EarningSource::payment, "payment"},
    {EarningSource::charge, "charge"},
    {EarningSource::session, "session"},
    {EarningSource::fixed, "fixed"},
    {EarningSource::salary, "salary"},
    {EarningSource::adjustment, "adjustment"},
}};

// Matches source, source id and person together, so one event may earn once for each of several
// people.
StoreResult<bool> already_earned(Connection& conn, const NewEarning& earning) {
  auto count = conn.query_int(
      "SELECT count(*) FROM instructor_earning WHERE source = ?1 AND source_id = ?2 AND instructor_id = ?3",
      {earning_source_text(earning.source), earning.source_id, earning.instructor_id});
  if (!count) return std::unexpected(count.error());
  return *count > 0;
}

}  // namespace

// Linear scan of the six entries; an unlisted value gives an empty view.
std::string_view earning_source_text(EarningSource source) {
  for (const auto& [value, name] : kSourceNames) {
    if (value == source) return name;
  }
  return {};
}

StoreResult<std::optional<std::string>> post_instructor_earning(WriteTx& tx, const NewEarning& earning) {
  // A zero amount writes nothing: no earning row and no journal entry.
  if (earning.amount.is_zero()) return std::nullopt;
  auto earned = already_earned(tx.conn(), earning);
  if (!earned) return std::unexpected(earned.error());
  if (*earned) return std::nullopt;

  // A negative amount gives the reverse lines of a positive one. A failure from `earning_lines`
  // becomes a field error on `amount`.
  auto lines = core::earning_lines(earning.instructor_id, earning.group_id, earning.amount, earning.expense_account);
  if (!lines) return std::unexpected(field_error(lines.error(), "amount"));
  auto entry =
      core::make_entry_draft(core::new_id(), core::EntryKind::earning, earning.description_ar, std::move(*lines));
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  // The posting guard may refuse the business date. The date it gives is the one both the entry
  // and the earning row carry.
  auto date = check_posting_date(tx, earning.business_date);
  if (!date) return std::unexpected(date.error());
  // The entry is posted before the earning row so the row can store the entry's id.
  if (auto posted = post_journal_entry(tx, *entry, *date, std::nullopt); !posted) {
    return std::unexpected(posted.error());
  }

  std::string id = core::new_id();
  std::string_view source = earning_source_text(earning.source);
  // Journaled with the person, group, source, source id and amount, so the change record shows
  // which event earned what.
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO instructor_earning(id, instructor_id, group_id, source, source_id, amount_dh, description_ar, "
      "business_date, journal_entry_id, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
      {id, earning.instructor_id, earning.group_id, source, earning.source_id, earning.amount, earning.description_ar,
       *date, entry->id, tx.now_text()},
      "instructor_earning", id, JournalOp::Insert,
      Fields{{"amount_dh", earning.amount},
             {"group_id", earning.group_id},
             {"instructor_id", earning.instructor_id},
             {"source", source},
             {"source_id", earning.source_id}});
  if (!inserted) return std::unexpected(inserted.error());
  return id;
}

}  // namespace zuvo::store
