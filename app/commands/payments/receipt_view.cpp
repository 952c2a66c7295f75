// Reading receipts: one payment's, or those of a list of payments.
#include "app/commands/payments/receipt_view.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kReceiptNotFound = "لم يُعثر على الإيصال.";

}  // namespace

// An error from the load is mapped with engine_error_to_command_error. A load that finds no view
// answers not_found with kReceiptNotFound.
std::expected<store::ReceiptView, CommandError> read_receipt(store::Connection& conn, std::string_view payment_id,
                                                             const core::CalendarDate& day) {
  auto view = store::load_receipt_view(conn, payment_id, day);
  if (!view) return std::unexpected(engine_error_to_command_error(view.error()));
  if (!*view) return std::unexpected(not_found_error(std::string(kReceiptNotFound)));
  return std::move(**view);
}

// Stops at the first payment whose receipt fails and returns that error, dropping the views
// already read. An empty id list gives an empty vector.
std::expected<std::vector<store::ReceiptView>, CommandError> read_receipts(store::Connection& conn,
                                                                           const std::vector<std::string>& payment_ids,
                                                                           const core::CalendarDate& day) {
  std::vector<store::ReceiptView> views;
  // Reserved to the id count, since on success each id adds exactly one view.
  views.reserve(payment_ids.size());
  for (const std::string& id : payment_ids) {
    auto view = read_receipt(conn, id, day);
    if (!view) return std::unexpected(view.error());
    views.push_back(std::move(*view));
  }
  return views;
}

}  // namespace zuvo::app
