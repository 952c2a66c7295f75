// The finance records on the wire: the inputs the money commands read and the views they answer,
// each described once.
#pragma once

#include "app/frame/record.h"
#include "store/finance/accounts.h"
#include "store/finance/cash.h"
#include "store/finance/expenses.h"
#include "store/finance/locks.h"
#include "store/finance/transfers.h"

namespace zuvo::app {

// Each specialization pairs wire names with member pointers. The first argument names the record,
// and on inputs it also sets RecordForm::object_or_list; the field names and their order are what
// the wire sees.
template <>
struct RecordOf<store::MoneyAccountIn> {
  using R = store::MoneyAccountIn;
  static constexpr auto description =
      record<R>({"MoneyAccountIn", RecordForm::object_or_list}, field("id", &R::id), field("kind", &R::kind),
                field("name", &R::name), field("bank_name", &R::bank_name),
                field("account_no_masked", &R::account_no_masked), field("active", &R::active));
};

// The opening input carries the account id, the amount and the date, in that order. The date is
// stored as the record holds it, and parsing it is left to the command that uses it.
template <>
struct RecordOf<store::OpeningIn> {
  using R = store::OpeningIn;
  static constexpr auto description =
      record<R>({"OpeningIn", RecordForm::object_or_list}, field("money_account_id", &R::money_account_id),
                field("amount", &R::amount), field("date", &R::date));
};

template <>
struct RecordOf<store::CategoryIn> {
  using R = store::CategoryIn;
  static constexpr auto description = record<R>({"CategoryIn", RecordForm::object_or_list}, field("id", &R::id),
                                                field("name", &R::name), field("active", &R::active));
};

// Only note is marked multiline. The other text fields of the expense input are read as plain,
// single-line fields.
template <>
struct RecordOf<store::ExpenseIn> {
  using R = store::ExpenseIn;
  static constexpr auto description =
      record<R>({"ExpenseIn", RecordForm::object_or_list}, field("category_id", &R::category_id),
                field("amount", &R::amount), field("method", &R::method),
                field("money_account_id", &R::money_account_id), field("transfer_ref", &R::transfer_ref),
                field("paid_to", &R::paid_to), field("note", &R::note).multiline(), field("date", &R::date));
};

// The transfer input names both accounts before the amount. Its note is marked multiline, like the
// expense note.
template <>
struct RecordOf<store::TransferIn> {
  using R = store::TransferIn;
  static constexpr auto description =
      record<R>({"TransferIn", RecordForm::object_or_list}, field("from_account_id", &R::from_account_id),
                field("to_account_id", &R::to_account_id), field("amount", &R::amount), field("date", &R::date),
                field("note", &R::note).multiline());
};

// Views carry no RecordForm, only a name, so they describe answers and not inputs. The account
// view adds balance and opening_set to the input's fields.
template <>
struct RecordOf<store::MoneyAccountView> {
  using R = store::MoneyAccountView;
  static constexpr auto description =
      record<R>({"MoneyAccountView"}, field("id", &R::id), field("kind", &R::kind), field("name", &R::name),
                field("bank_name", &R::bank_name), field("account_no_masked", &R::account_no_masked),
                field("active", &R::active), field("balance", &R::balance), field("opening_set", &R::opening_set));
};

template <>
struct RecordOf<store::ExpenseCategory> {
  using R = store::ExpenseCategory;
  static constexpr auto description =
      record<R>({"ExpenseCategory"}, field("id", &R::id), field("name", &R::name),
                field("account_code", &R::account_code), field("active", &R::active), field("builtin", &R::builtin));
};

// The expense view adds what the store produces to the input's fields: serial, status,
// reversed_reason and created_by. It also shows category and money_account_name alongside the ids.
template <>
struct RecordOf<store::ExpenseView> {
  using R = store::ExpenseView;
  static constexpr auto description = record<R>(
      {"ExpenseView"}, field("id", &R::id), field("date", &R::date), field("category_id", &R::category_id),
      field("category", &R::category), field("paid_to", &R::paid_to), field("note", &R::note),
      field("amount", &R::amount), field("method", &R::method), field("money_account_name", &R::money_account_name),
      field("transfer_ref", &R::transfer_ref), field("serial", &R::serial), field("status", &R::status),
      field("reversed_reason", &R::reversed_reason), field("created_by", &R::created_by));
};

// The transfer view names both accounts by their display names, and gives the author under "by".
template <>
struct RecordOf<store::TransferView> {
  using R = store::TransferView;
  static constexpr auto description = record<R>(
      {"TransferView"}, field("id", &R::id), field("date", &R::date), field("from_name", &R::from_name),
      field("to_name", &R::to_name), field("by", &R::by), field("note", &R::note), field("amount", &R::amount));
};

// This record comes from core rather than store; CashDay below lists it in its lines field.
template <>
struct RecordOf<core::CashDayLine> {
  using R = core::CashDayLine;
  static constexpr auto description =
      record<R>({"CashDayLine"}, field("kind", &R::kind), field("label", &R::label), field("amount", &R::amount));
};

template <>
struct RecordOf<store::CashDayClose> {
  using R = store::CashDayClose;
  // A close records expected, counted and difference, along with who closed it, the note and the
  // time.
  static constexpr auto description =
      record<R>({"CashDayClose"}, field("expected", &R::expected), field("counted", &R::counted),
                field("difference", &R::difference), field("by", &R::by), field("note", &R::note), field("at", &R::at));
};

template <>
struct RecordOf<store::CashDay> {
  using R = store::CashDay;
  // The cash day joins its opening, cash in, cash out and expected figures with its lines. It also
  // carries the locked, closed and stale flags.
  static constexpr auto description =
      record<R>({"CashDay"}, field("date", &R::date), field("money_account_id", &R::money_account_id),
                field("opening", &R::opening), field("cash_in", &R::cash_in), field("cash_out", &R::cash_out),
                field("expected", &R::expected), field("lines", &R::lines), field("locked", &R::locked),
                field("closed", &R::closed), field("stale", &R::stale));
};

template <>
struct RecordOf<store::ReopenEntry> {
  using R = store::ReopenEntry;
  // One reopened day: its date and reason, who asked and who approved, and when.
  static constexpr auto description =
      record<R>({"ReopenEntry"}, field("date", &R::date), field("reason", &R::reason), field("by", &R::by),
                field("approved_by", &R::approved_by), field("at", &R::at));
};

template <>
struct RecordOf<store::PeriodLockView> {
  using R = store::PeriodLockView;
  // The lock view holds the through date together with the reopened field.
  static constexpr auto description =
      record<R>({"PeriodLockView"}, field("through_date", &R::through_date), field("reopened", &R::reopened));
};

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::MoneyAccountIn>();
extern template const RecordTable& table_of<store::OpeningIn>();
extern template const RecordTable& table_of<store::CategoryIn>();
extern template const RecordTable& table_of<store::ExpenseIn>();
extern template const RecordTable& table_of<store::TransferIn>();
extern template const RecordTable& table_of<store::MoneyAccountView>();
extern template const RecordTable& table_of<store::ExpenseCategory>();
extern template const RecordTable& table_of<store::ExpenseView>();
extern template const RecordTable& table_of<store::TransferView>();
extern template const RecordTable& table_of<core::CashDayLine>();
extern template const RecordTable& table_of<store::CashDayClose>();
extern template const RecordTable& table_of<store::CashDay>();
extern template const RecordTable& table_of<store::ReopenEntry>();
// Every line in this list pairs with an explicit instantiation in records.cpp. A record type newly
// described above needs a line in both lists.
extern template const RecordTable& table_of<store::PeriodLockView>();

}  // namespace zuvo::app
