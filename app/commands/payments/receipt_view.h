// The receipt view on the wire: the one JSON record in which a receipt leaves the native side,
// an encoding of the store's view (payment, document, allocation lines, balance on a day).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json.h"
#include "core/calendar.h"
#include "store/connection.h"
#include "store/payments/receipts.h"

namespace zuvo::app {

// The view as the page reads it, keys in ascending order.
Json receipt_json(const store::ReceiptView& view);

// The view of one payment, with the student's balance on `day`; not_found "لم يُعثر على الإيصال."
// when the payment does not join its document and student. The caller holds the `db` lock.
std::expected<Json, CommandError> load_receipt(store::Connection& conn, std::string_view payment_id,
                                               const core::CalendarDate& day);
// The views of the payments in the order given; the first that fails is the answer.
std::expected<std::vector<Json>, CommandError> receipts_json(store::Connection& conn,
                                                             const std::vector<std::string>& payment_ids,
                                                             const core::CalendarDate& day);

}  // namespace zuvo::app
