// Decoding the finance input records and writing the finance views as JSON.
#include "app/finance_json.h"

namespace zuvo::app {
namespace {

// Absent text becomes JSON null, so the member is always written and the page never sees a missing
// key.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// Each decode fills its record member by member from the reader. Members read with opt_text or
// opt_flag go into optional fields, and the others into plain fields. Dates stay as text here; the
// commands check them later, for example with read_date_arg.
void decode(RecordReader& reader, store::MoneyAccountIn& out) {
  out.id = reader.opt_text("id");
  out.kind = reader.text("kind");
  out.name = reader.text("name");
  out.bank_name = reader.opt_text("bank_name");
  out.account_no_masked = reader.opt_text("account_no_masked");
  out.active = reader.opt_flag("active");
}

void decode(RecordReader& reader, store::CategoryIn& out) {
  out.id = reader.opt_text("id");
  out.name = reader.text("name");
  out.active = reader.opt_flag("active");
}

// The amount is read as a whole number into std::int64_t, matching the plain whole numbers the
// bridge uses for amounts.
void decode(RecordReader& reader, OpeningIn& out) {
  out.money_account_id = reader.text("money_account_id");
  out.amount = reader.integer("amount");
  out.date = reader.text("date");
}

void decode(RecordReader& reader, ExpenseIn& out) {
  out.category_id = reader.text("category_id");
  out.amount = reader.integer("amount");
  out.method = reader.text("method");
  out.money_account_id = reader.opt_text("money_account_id");
  out.transfer_ref = reader.opt_text("transfer_ref");
  out.paid_to = reader.opt_text("paid_to");
  out.note = reader.opt_text("note");
  out.date = reader.text("date");
}

void decode(RecordReader& reader, TransferIn& out) {
  out.from_account_id = reader.text("from_account_id");
  out.to_account_id = reader.text("to_account_id");
  out.amount = reader.integer("amount");
  out.date = reader.text("date");
  out.note = reader.opt_text("note");
}

// Json keeps object keys in ascending order, so the initializer lists them in that same order and
// the code reads as the output does. Balance goes through the Dirhams serializer when its type is
// Dirhams, and otherwise is written as its own type.
Json money_account_view_json(const store::MoneyAccountView& view) {
  return Json{{"account_no_masked", text_or_null(view.account_no_masked)},
              {"active", view.active},
              {"balance", view.balance},
              {"bank_name", text_or_null(view.bank_name)},
              {"id", view.id},
              {"kind", view.kind},
              {"name", view.name},
              {"opening_set", view.opening_set}};
}

Json expense_category_json(const store::ExpenseCategory& category) {
  return Json{{"account_code", category.account_code},
              {"active", category.active},
              {"builtin", category.builtin},
              {"id", category.id},
              {"name", category.name}};
}

// Every optional text becomes null rather than being left out, so every expense object carries the
// same fourteen keys.
Json expense_view_json(const store::ExpenseView& view) {
  return Json{{"amount", view.amount},
              {"category", view.category},
              {"category_id", view.category_id},
              {"created_by", view.created_by},
              {"date", view.date},
              {"id", view.id},
              {"method", view.method},
              {"money_account_name", view.money_account_name},
              {"note", text_or_null(view.note)},
              {"paid_to", text_or_null(view.paid_to)},
              {"reversed_reason", text_or_null(view.reversed_reason)},
              {"serial", view.serial},
              {"status", view.status},
              {"transfer_ref", text_or_null(view.transfer_ref)}};
}

// Seven keys whatever the transfer holds; only the note can be null.
Json transfer_view_json(const store::TransferView& view) {
  return Json{{"amount", view.amount}, {"by", view.by},     {"date", view.date},         {"from_name", view.from_name},
              {"id", view.id},         {"note", text_or_null(view.note)}, {"to_name", view.to_name}};
}

// Builds the day's lines first, then the closing record, then the outer object. Lines keep the
// order of day.lines; each has exactly amount, kind and label.
Json cash_day_json(const store::CashDay& day) {
  Json lines = Json::array();
  for (const core::CashDayLine& line : day.lines) {
    lines.push_back(Json{{"amount", line.amount}, {"kind", line.kind}, {"label", line.label}});
  }
  // Stays null while the day has no closing. Once closed, it holds the counted amount, the
  // expected amount, their difference and who closed the day and when.
  Json closed = nullptr;
  if (day.closed) {
    closed = Json{{"at", day.closed->at},
                  {"by", day.closed->by},
                  {"counted", day.closed->counted},
                  {"difference", day.closed->difference},
                  {"expected", day.closed->expected},
                  {"note", text_or_null(day.closed->note)}};
  }
  return Json{{"cash_in", day.cash_in},   {"cash_out", day.cash_out}, {"closed", closed},
              {"date", day.date},         {"expected", day.expected}, {"lines", lines},
              {"locked", day.locked},     {"money_account_id", day.money_account_id},
              {"opening", day.opening},   {"stale", day.stale}};
}

// Reopen entries keep the order of view.reopened. through_date is null when the view holds no lock
// date.
Json period_lock_view_json(const store::PeriodLockView& view) {
  Json reopened = Json::array();
  for (const store::ReopenEntry& entry : view.reopened) {
    reopened.push_back(Json{{"approved_by", entry.approved_by},
                            {"at", entry.at},
                            {"by", entry.by},
                            {"date", entry.date},
                            {"reason", entry.reason}});
  }
  return Json{{"reopened", reopened}, {"through_date", text_or_null(view.through_date)}};
}

}  // namespace zuvo::app
