// JSON of students, student rows and duplicate warnings.
#include "app/commands/student_views.h"

#include "core/money.h"

namespace zuvo::app {
namespace {

// A missing value becomes JSON null, so the key is always present.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// Uses the shared money-overflow text, with no field name.
CommandError money_overflow_error() { return validation_error(std::string(core::kMoneyOverflowText)); }

Json student_json(const store::Student& s) {
  return Json{{"id", s.id},
              {"student_no", s.student_no},
              {"full_name", s.full_name},
              {"phone", s.phone},
              {"phone2", text_or_null(s.phone2)},
              {"guardian_name", text_or_null(s.guardian_name)},
              {"guardian_phone", text_or_null(s.guardian_phone)},
              {"gender", text_or_null(s.gender)},
              {"status", s.status},
              {"created_at", s.created_at}};
}

// balance is due_now minus credit: 500 due and 200 credit give 300. The first row whose
// subtraction overflows refuses the whole list.
std::expected<std::vector<Json>, CommandError> student_rows_json(const std::vector<store::StudentSummary>& rows) {
  std::vector<Json> out;
  out.reserve(rows.size());
  for (const store::StudentSummary& row : rows) {
    auto balance = core::checked_sub(row.due_now, row.credit);
    if (!balance) return std::unexpected(money_overflow_error());
    Json json = student_json(row.student);
    json["balance"] = *balance;
    json["active_enrollments"] = row.active_enrollments;
    out.push_back(std::move(json));
  }
  return out;
}

// same_phone picks the reason; otherwise the match is reported as a similar name.
Json duplicate_json(const store::DuplicateMatch& match) {
  return Json{
      {"student",
       {{"id", match.id}, {"full_name", match.full_name}, {"phone", match.phone}, {"student_no", match.student_no}}},
      {"reason", match.same_phone ? "same_phone" : "similar_name"}};
}

}  // namespace zuvo::app
