// Building receipt views: the allocation lines of the document's payload (a damaged payload gives
// none), the description joined from their labels, and the balance after.
#include "app/commands/payments/receipt_view.h"

#include "app/commands/students/views.h"
#include "core/money.h"
#include "core/text.h"
#include "store/receipts.h"
#include "store/students.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kAdvanceCreditText = "رصيد مقدّم";

Json member_or_null(const Json& element, const char* key) {
  if (!element.is_object()) return nullptr;
  auto it = element.find(key);
  return it == element.end() ? Json(nullptr) : *it;
}

Json allocations_of(std::string_view payload_text) {
  Json payload = Json::parse(payload_text, nullptr, false);
  Json allocations = Json::array();
  if (payload.is_discarded() || !payload.is_object()) return allocations;
  auto list = payload.find("allocations");
  if (list == payload.end() || !list->is_array()) return allocations;
  for (const Json& element : *list) {
    allocations.push_back(
        Json{{"amount", member_or_null(element, "amount_dh")}, {"label", member_or_null(element, "label")}});
  }
  return allocations;
}

std::string description_of(const Json& allocations) {
  std::vector<std::string> labels;
  for (const Json& line : allocations) {
    if (line["label"].is_string()) labels.push_back(line["label"].get<std::string>());
  }
  std::string joined = core::join_with_arabic_comma(labels);
  return joined.empty() ? std::string(kAdvanceCreditText) : joined;
}

CommandError read_failure(const store::StoreError& error) {
  if (error.kind() == store::StoreError::Kind::Sqlite) return internal_error_logged(error.engine().message);
  return store_error_to_command_error(error);
}

}  // namespace

std::expected<Json, CommandError> load_receipt(store::Connection& conn, std::string_view payment_id,
                                               const core::CalendarDate& day) {
  auto row = store::load_receipt_row(conn, payment_id);
  if (!row) return std::unexpected(read_failure(row.error()));
  if (!*row) return std::unexpected(not_found_error("لم يُعثر على الإيصال."));
  const store::ReceiptRow& r = **row;
  auto dues = store::student_dues(conn, r.student_id, day);
  if (!dues) return std::unexpected(store_error_to_command_error(dues.error()));
  auto owed = core::checked_add(dues->due_now, dues->due_later);
  auto balance = owed ? core::checked_sub(*owed, dues->credit) : owed;
  if (!balance) return std::unexpected(money_overflow_error());
  Json allocations = allocations_of(r.payload);
  std::string description = description_of(allocations);
  return Json{{"allocations", std::move(allocations)},
              {"amount", r.amount_dh},
              {"balance_after", *balance},
              {"credit_added", r.credit_dh},
              {"description", std::move(description)},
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
