// Appending activity-log rows, and the helpers of the summary vocabulary.
#include "store/activity_log.h"

#include <array>
#include <utility>

#include "core/ids.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {

StoreResult<void> append_activity_log(WriteTx& tx, std::string_view action, std::optional<std::string_view> entity,
                                      std::optional<std::string_view> entity_id, std::string_view summary_ar,
                                      std::optional<std::string_view> approval_id) {
  // A transaction that is no longer open is refused before an id is made or anything is written.
  if (!tx.open()) return std::unexpected(StoreError::sqlite(binding_error("the write transaction is no longer open")));
  const std::string id = core::new_id();
  // ?2 and ?3 come from the transaction, so every row appended in one transaction shares its
  // timestamp and user.
  auto inserted = tx.conn().execute(
      "INSERT INTO activity_log(id, at, user_id, action, entity, entity_id, summary_ar, approval_id) VALUES "
      "(?1,?2,?3,?4,?5,?6,?7,?8)",
      {id, tx.now_text(), tx.user_id, action, entity, entity_id, summary_ar, approval_id});
  if (!inserted) return std::unexpected(inserted.error());
  // The write is counted once the insert succeeds, before the journal step runs.
  ++tx.writes;
  // The journal row carries only the action key, not the summary or entity.
  return append_change_journal(tx, "activity_log", id, JournalOp::Insert, Fields{{"action", action}});
}

namespace activity {

// Without a full stop find gives npos and substr keeps the whole key: "enroll" stays "enroll",
// "payment.void" gives "payment".
std::string_view action_prefix(std::string_view action) { return action.substr(0, action.find('.')); }

std::optional<std::string_view> action_category(std::string_view action) {
  // Because the prefix stops at the first full stop, "instructor_pay.daily" matches
  // "instructor_pay" (pay), not "instructor" (people); the table is searched in order, first match
  // wins.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> categories = {{
      {"auth", "users"},      {"staff", "users"},   {"instructor", "people"},  {"course", "catalog"},
      {"room", "catalog"},    {"group", "catalog"}, {"student", "students"},   {"enroll", "students"},
      {"payout", "pay"},      {"earning", "pay"},   {"instructor_pay", "pay"}, {"salary", "pay"},
      {"payment", "money"},   {"credit", "money"},  {"expense", "money"},      {"expense_category", "money"},
      {"transfer", "money"},  {"cash", "money"},    {"period", "money"},       {"money_account", "money"},
      {"center", "settings"},
  }};
  std::string_view prefix = action_prefix(action);
  // "prefs" is answered before the table and shares "settings" with "center".
  if (prefix == "prefs") return "settings";
  for (const auto& [key, category] : categories) {
    if (key == prefix) return category;
  }
  // Any prefix neither "prefs" nor in the table, including the empty prefix of ".x", has no
  // category.
  return std::nullopt;
}

}  // namespace activity
}  // namespace zuvo::store
