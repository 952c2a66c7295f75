// The finance commands' records on the wire: the input records they decode (dates still as
// text; the commands read them) and the JSON of the views they answer.
#pragma once

#include <optional>
#include <string>

#include "app/call.h"
#include "store/finance_accounts.h"
#include "store/finance_cash.h"
#include "store/finance_expenses.h"
#include "store/finance_locks.h"
#include "store/finance_transfers.h"

namespace zuvo::app {

struct OpeningIn {
  std::string money_account_id;
  std::int64_t amount = 0;
  std::string date;
};

struct ExpenseIn {
  std::string category_id;
  std::int64_t amount = 0;
  std::string method;
  std::optional<std::string> money_account_id;
  std::optional<std::string> transfer_ref;
  std::optional<std::string> paid_to;
  std::optional<std::string> note;
  std::string date;
};

struct TransferIn {
  std::string from_account_id;
  std::string to_account_id;
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> note;
};

void decode(RecordReader& reader, store::MoneyAccountIn& out);
void decode(RecordReader& reader, store::CategoryIn& out);
void decode(RecordReader& reader, OpeningIn& out);
void decode(RecordReader& reader, ExpenseIn& out);
void decode(RecordReader& reader, TransferIn& out);

Json money_account_view_json(const store::MoneyAccountView& view);
Json expense_category_json(const store::ExpenseCategory& category);
Json expense_view_json(const store::ExpenseView& view);
Json transfer_view_json(const store::TransferView& view);
Json cash_day_json(const store::CashDay& day);
Json period_lock_view_json(const store::PeriodLockView& view);

}  // namespace zuvo::app
