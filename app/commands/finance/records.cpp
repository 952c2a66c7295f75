// The finance records' tables, built once for the files of the group.
#include "app/commands/finance/records.h"

namespace zuvo::app {

// These explicit instantiations supply the tables that records.h declares extern. Each one needs
// its RecordOf specialization visible here, which comes from including records.h.
template const RecordTable& table_of<store::MoneyAccountIn>();
template const RecordTable& table_of<store::OpeningIn>();
template const RecordTable& table_of<store::CategoryIn>();
template const RecordTable& table_of<store::ExpenseIn>();
template const RecordTable& table_of<store::TransferIn>();
template const RecordTable& table_of<store::MoneyAccountView>();
template const RecordTable& table_of<store::ExpenseCategory>();
template const RecordTable& table_of<store::ExpenseView>();
template const RecordTable& table_of<store::TransferView>();
template const RecordTable& table_of<core::CashDayLine>();
template const RecordTable& table_of<store::CashDayClose>();
template const RecordTable& table_of<store::CashDay>();
template const RecordTable& table_of<store::ReopenEntry>();
template const RecordTable& table_of<store::PeriodLockView>();

}  // namespace zuvo::app
