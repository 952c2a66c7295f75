// `home`: the picture of the business day for the home screen: today's class meetings with
// whether each is to come, running or over; the day's money; the students owing by the day after
// tomorrow with the state of each of their instalments; and the day's last five receipts.
#include "store/reports/home.h"
#include "app/commands/payments/receipt_view.h"
#include "app/commands/reports/registry.h"
#include "core/clock.h"
#include "core/home_rules.h"
#include "core/report_rules.h"
#include "core/time_of_day.h"

namespace zuvo::app {
namespace {

// The answer is written as JSON text directly (members in ascending key order, as the tree would
// put them): a large centre's dashboard lists thousands of owing students, each with the state of
// every one of their instalments, and a tree of that size costs more to build than to read.
void write_cash(const store::HomeCash& cash, JsonTextWriter& out) {
  out.begin_object();
  for (auto [key, value] : {std::pair<std::string_view, std::int64_t>{"cash", cash.cash},
                            {"expenses", cash.expenses},
                            {"receipts", cash.receipts},
                            {"transfer", cash.transfer}}) {
    out.key(key);
    out.integer(value);
  }
  out.end_object();
}

void write_session(const store::HomeSlotRow& slot, std::int64_t minute, JsonTextWriter& out) {
  out.begin_object();
  for (auto [key, value] : {std::pair<std::string_view, std::string_view>{"course_name", slot.course_name},
                            {"end", slot.end},
                            {"group_id", slot.group_id},
                            {"group_name", slot.group_name},
                            {"instructor_name", slot.instructor_name},
                            {"room_name", slot.room_name},
                            {"start", slot.start},
                            {"state", core::meeting_state(minute, slot.start, slot.end)}}) {
    out.key(key);
    out.string(value);
  }
  out.key("students");
  out.integer(slot.students);
  out.end_object();
}

void write_due(const store::HomeDueRow& due, const std::vector<std::string_view>& words,
               const core::CalendarDate& today, JsonTextWriter& out) {
  out.begin_object();
  out.key("amount");
  out.integer(due.amount);
  out.key("days_late");
  out.integer(core::days_late(due.due_date, today));
  out.key("due_date");
  out.string(due.due_date);
  out.key("frieze");
  out.begin_array();
  for (std::string_view word : words) out.string(word);
  out.end_array();
  for (auto [key, value] : {std::pair<std::string_view, std::string_view>{"label", due.label},
                            {"student_id", due.student_id},
                            {"student_name", due.student_name}}) {
    out.key(key);
    out.string(value);
  }
  out.end_object();
}

Result<JsonText> home(Work& work) {
  store::Connection& conn = work.conn();
  const core::CalendarDate today = core::business_today();
  auto cash = store::home_day_figures(conn, today);
  if (!cash) return std::unexpected(cash.error());

  const std::int64_t minute = core::local_minute_of_day(core::now_ms());
  auto slots = store::list_home_slots(conn, core::weekday_of(today));
  if (!slots) return std::unexpected(engine_error_to_command_error(slots.error()));

  const core::CalendarDate cutoff = core::add_days(today, 2);
  auto owing = store::list_home_dues(conn, cutoff);
  if (!owing) return std::unexpected(engine_error_to_command_error(owing.error()));
  auto words = store::owing_students_installment_words(conn, cutoff, today);
  if (!words) return std::unexpected(engine_error_to_command_error(words.error()));

  auto payment_ids = store::recent_payment_ids(conn, today);
  if (!payment_ids) return std::unexpected(engine_error_to_command_error(payment_ids.error()));
  auto receipts = read_receipts(conn, *payment_ids, today);
  if (!receipts) return std::unexpected(receipts.error());

  JsonTextWriter out;
  out.begin_object();
  out.key("cash");
  write_cash(*cash, out);
  out.key("dues");
  out.begin_array();
  static const std::vector<std::string_view> kNone;
  for (const store::HomeDueRow& due : *owing) {
    auto found = words->find(due.student_id);
    write_due(due, found == words->end() ? kNone : found->second, today, out);
  }
  out.end_array();
  out.key("recent_receipts");
  write_value_text(*receipts, out);
  out.key("sessions");
  out.begin_array();
  for (const store::HomeSlotRow& slot : *slots) write_session(slot, minute, out);
  out.end_array();
  out.end_object();
  return out.take();
}

}  // namespace

std::vector<CommandEntry> home_commands() { return {declare({.name = "home", .check = Check::signed_in()}, home)}; }

}  // namespace zuvo::app
