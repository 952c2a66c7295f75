// Encoding the store's receipt view, and reading it for one payment or a list of them.
#include "app/commands/payments/receipt_view.h"

#include "app/commands/payments/records.h"
#include "app/dispatch/json.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kReceiptNotFound = "لم يُعثر على الإيصال.";

}  // namespace

Json receipt_json(const store::ReceiptView& view) {
  const store::ReceiptRow& r = view.receipt;
  return Json{{"allocations", write_records<Json>(view.allocations)},
              {"amount", r.amount_dh},
              {"balance_after", view.balance_after},
              {"credit_added", r.credit_dh},
              {"description", view.description},
              {"id", r.id},
              {"issued_at", r.received_at},
              {"issued_by", r.issued_by},
              {"method", r.method},
              {"serial", r.serial},
              {"status", r.status},
              {"student_id", r.student_id},
              {"student_name", r.student_name},
              {"transfer_ref", r.transfer_ref ? Json(*r.transfer_ref) : Json(nullptr)}};
}

std::expected<Json, CommandError> load_receipt(store::Connection& conn, std::string_view payment_id,
                                               const core::CalendarDate& day) {
  auto view = store::load_receipt_view(conn, payment_id, day);
  if (!view) return std::unexpected(engine_error_to_command_error(view.error()));
  if (!*view) return std::unexpected(not_found_error(std::string(kReceiptNotFound)));
  return receipt_json(**view);
}

std::expected<std::vector<Json>, CommandError> receipts_json(store::Connection& conn,
                                                             const std::vector<std::string>& payment_ids,
                                                             const core::CalendarDate& day) {
  std::vector<Json> views;
  views.reserve(payment_ids.size());
  for (const std::string& id : payment_ids) {
    auto view = load_receipt(conn, id, day);
    if (!view) return std::unexpected(view.error());
    views.push_back(std::move(*view));
  }
  return views;
}

}  // namespace zuvo::app
