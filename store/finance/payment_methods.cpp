// Default money accounts and the method/account check.
#include "store/finance/payment_methods.h"

#include "core/text.h"
#include "store/connection.h"

namespace zuvo::store {

StoreResult<std::string> default_money_account(Connection& conn, std::string_view kind) {
  // Seeded ids sort first, because the IN test is 1 for them, and then by rowid. So an active
  // 'cash-main' wins for kind cash. When it is inactive, the WHERE drops it and the
  // earliest-inserted active cash account is chosen.
  auto id = conn.query_one(
      "SELECT id FROM money_account WHERE kind = ?1 AND active = 1 ORDER BY (id IN ('cash-main','bank-main')) DESC, "
      "rowid LIMIT 1",
      {kind}, [](Row& row) { return row.text(0); });
  if (!id) return std::unexpected(id.error());
  // When no active account of the kind exists, this gives a domain error, with its own wording for
  // bank.
  if (!*id) {
    return std::unexpected(domain_error(kind == "bank" ? "لا يوجد حساب مصرفي مفعّل. أضف حساباً من «الحسابات النقدية»."
                                                       : "لا توجد خزينة مفعّلة."));
  }
  return std::move(**id);
}

StoreResult<MethodAccount> check_method_account(Connection& conn, const core::SentChoice<core::PaymentMethod>& method,
                                                const std::optional<std::string>& money_account_id) {
  if (!method.known()) return std::unexpected(domain_error("طريقة الدفع غير معروفة."));
  const bool cash = *method.known() == core::PaymentMethod::cash;
  // Every known method other than cash needs a bank account.
  const std::string_view needed = cash ? "cash" : "bank";
  std::optional<std::string> given = core::trim_optional_text(money_account_id);
  std::string id;
  if (given) {
    id = std::move(*given);
  } else {
    auto fallback = default_money_account(conn, needed);
    if (!fallback) return std::unexpected(fallback.error());
    id = std::move(*fallback);
  }
  struct Stored {
    std::string kind;
    std::string name;
    bool active;
  };
  // The account is read again even when it came from the default, so an explicit id and the
  // fallback pass the same existence, active and kind checks. Active means the stored value is
  // exactly 1.
  auto stored = conn.query_one("SELECT kind, name, active FROM money_account WHERE id = ?1", {id}, [](Row& row) {
    return Stored{row.text(0), row.text(1), row.i64(2) == 1};
  });
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::unexpected(missing_record_error("لم يُعثر على الحساب."));
  if (!(*stored)->active) return std::unexpected(domain_error("الحساب «" + (*stored)->name + "» موقوف."));
  if ((*stored)->kind != needed) {
    return std::unexpected(domain_error(cash ? "الدفع نقداً يكون من خزينة." : "الحوالة تكون من حساب مصرفي."));
  }
  return MethodAccount{std::move(id), std::move((*stored)->kind), std::move((*stored)->name)};
}

}  // namespace zuvo::store
