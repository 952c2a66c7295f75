// JSON of students, student rows and duplicate warnings.
#include "app/commands/students/views.h"

#include "core/money.h"

namespace zuvo::app {
namespace {}  // namespace

CommandError money_overflow_error() { return validation_error(std::string(core::kMoneyOverflowText)); }

Json student_json(const store::Student& student) { return write_record<Json>(student); }

std::expected<Json, CommandError> student_rows_json(const std::vector<store::StudentSummary>& rows) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(rows.size());
  for (const store::StudentSummary& row : rows) {
    auto balance = core::checked_sub(row.due_now, row.credit);
    if (!balance) return std::unexpected(money_overflow_error());
    Json& json = out.emplace_back(student_json(row.student));
    json["balance"] = *balance;
    json["active_enrollments"] = row.active_enrollments;
  }
  return out;
}

Json duplicate_json(const store::DuplicateMatch& match) {
  return Json{{"student", write_record<Json>(match)}, {"reason", match.same_phone ? "same_phone" : "similar_name"}};
}

}  // namespace zuvo::app
