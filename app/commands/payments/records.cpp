// The payment records' tables, built once for the files of the group.
#include "app/commands/payments/records.h"

namespace zuvo::app {

template const RecordTable& table_of<store::PaymentIn>();
template const RecordTable& table_of<store::CreditRefundIn>();
template const RecordTable& table_of<store::CreditRefundOutcome>();
template const RecordTable& table_of<store::PreviewShare>();
template const RecordTable& table_of<core::OpenDue>();
template const RecordTable& table_of<store::OpenCharge>();
template const RecordTable& table_of<store::PaymentPreview>();
template const RecordTable& table_of<store::ReceiptLine>();
template const RecordTable& table_of<store::ReceiptRow>();
template const RecordTable& table_of<store::ReceiptView>();

}  // namespace zuvo::app
