// The receipt on the wire: the one read of a receipt (payment, document, allocation lines, the
// student's balance on a day) and the one record in which it leaves the native side, shared by
// the payment, the receipt commands, the first payment of an enrolment and the screens that list
// receipts.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/payments/records.h"
#include "app/dispatch/command_error.h"
#include "core/calendar.h"
#include "store/forward.h"

namespace zuvo::app {

// The receipt of one payment, with the student's balance on `day`; not_found "لم يُعثر على
// الإيصال." when the payment does not join its document and student. The caller holds the `db` lock.
std::expected<store::ReceiptView, CommandError> read_receipt(store::Connection& conn, std::string_view payment_id,
                                                             const core::CalendarDate& day);
// The receipts of the payments in the order given; the first that fails is the answer.
std::expected<std::vector<store::ReceiptView>, CommandError> read_receipts(store::Connection& conn,
                                                                           const std::vector<std::string>& payment_ids,
                                                                           const core::CalendarDate& day);

}  // namespace zuvo::app
