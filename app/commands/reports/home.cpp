// `home`: the picture of the business day for the home screen: today's class meetings with
// whether each is to come, running or over; the day's money; the students owing by the day after
// tomorrow with the state of each of their instalments; and the day's last five receipts.
#include "store/home.h"
#include "app/commands/payments/receipt_view.h"
#include "app/commands/reports/registry.h"
#include "core/clock.h"
#include "core/home_rules.h"
#include "core/report_rules.h"
#include "core/time_of_day.h"

namespace zuvo::app {
namespace {

Json cash_json(const store::HomeCash& cash) {
  return Json{
      {"cash", cash.cash}, {"expenses", cash.expenses}, {"receipts", cash.receipts}, {"transfer", cash.transfer}};
}

Json session_json(const store::HomeSlotRow& slot, std::int64_t minute) {
  return Json{{"course_name", slot.course_name},
              {"end", slot.end},
              {"group_id", slot.group_id},
              {"group_name", slot.group_name},
              {"instructor_name", slot.instructor_name},
              {"room_name", slot.room_name},
              {"start", slot.start},
              {"state", std::string(core::meeting_state(minute, slot.start, slot.end))},
              {"students", slot.students}};
}

Json due_json(const store::HomeDueRow& due, const std::vector<store::InstalmentState>& instalments,
              const core::CalendarDate& today) {
  const std::string today_text = core::format_date(today);
  Json frieze = Json::array();
  for (const store::InstalmentState& instalment : instalments) {
    frieze.push_back(std::string(
        core::installment_status_word(instalment.due_date, instalment.amount, instalment.paid, today_text)));
  }
  return Json{{"amount", due.amount},
              {"days_late", core::days_late(due.due_date, today)},
              {"due_date", due.due_date},
              {"frieze", std::move(frieze)},
              {"label", due.label},
              {"student_id", due.student_id},
              {"student_name", due.student_name}};
}

Result<Json> home(Work& work) {
  store::Connection& conn = work.conn();
  const core::CalendarDate today = core::business_today();
  auto cash = store::home_day_figures(conn, today);
  if (!cash) return std::unexpected(cash.error());

  const std::int64_t minute = core::local_minute_of_day(core::now_ms());
  auto slots = store::list_home_slots(conn, core::weekday_of(today));
  if (!slots) return std::unexpected(engine_error_to_command_error(slots.error()));
  Json sessions = Json::array();
  for (const store::HomeSlotRow& slot : *slots) sessions.push_back(session_json(slot, minute));

  const core::CalendarDate cutoff = core::add_days(today, 2);
  auto owing = store::list_home_dues(conn, cutoff);
  if (!owing) return std::unexpected(engine_error_to_command_error(owing.error()));
  auto instalments = store::owing_students_instalments(conn, cutoff);
  if (!instalments) return std::unexpected(engine_error_to_command_error(instalments.error()));
  static const std::vector<store::InstalmentState> kNone;
  Json dues = Json::array();
  for (const store::HomeDueRow& due : *owing) {
    auto found = instalments->find(due.student_id);
    dues.push_back(due_json(due, found == instalments->end() ? kNone : found->second, today));
  }

  auto payment_ids = store::recent_payment_ids(conn, today);
  if (!payment_ids) return std::unexpected(engine_error_to_command_error(payment_ids.error()));
  auto receipts = receipts_json(conn, *payment_ids, today);
  if (!receipts) return std::unexpected(receipts.error());

  return Json{{"cash", cash_json(*cash)},
              {"dues", std::move(dues)},
              {"recent_receipts", Json(std::move(*receipts))},
              {"sessions", std::move(sessions)}};
}

}  // namespace

std::vector<CommandEntry> home_commands() { return {declare({.name = "home", .check = Check::signed_in()}, home)}; }

}  // namespace zuvo::app
