// Students, student rows and duplicate warnings as the page reads them.
#include "app/commands/students/views.h"

#include "core/money.h"

namespace zuvo::app {
// These explicit instantiations match the header's extern declarations; other files that read
// these tables link against them.
template const RecordTable& table_of<store::Student>();
template const RecordTable& table_of<store::DuplicateMatch>();
template const RecordTable& table_of<store::StudentIn>();
template const RecordTable& table_of<DuplicateWarning>();

CommandError money_overflow_error() { return validation_error(std::string(core::kMoneyOverflowText)); }

std::expected<JsonText, CommandError> student_rows_text(const std::vector<store::StudentSummary>& rows) {
  JsonTextWriter out;
  out.begin_array();
  for (const store::StudentSummary& row : rows) {
    // The balance is due_now minus credit: due 300000 with credit 50000 gives 250000, and credit
    // above due gives a negative balance. A subtraction outside the 64-bit range ends the whole
    // list with an error instead of skipping the row.
    auto balance = core::checked_sub(row.due_now, row.credit);
    if (!balance) return std::unexpected(money_overflow_error());
    // The two computed values are written as extra keys beside the student's own fields.
    write_record_text(row.student, out,
                      {{"active_enrollments", row.active_enrollments}, {"balance", balance->value()}});
  }
  out.end_array();
  return out.take();
}

std::vector<DuplicateWarning> duplicate_warnings(std::vector<store::DuplicateMatch> matches) {
  std::vector<DuplicateWarning> out;
  out.reserve(matches.size());
  for (store::DuplicateMatch& match : matches) {
    // A match with the phone flag set is always reported as same_phone; every other match is
    // reported as similar_name.
    const std::string_view reason = match.same_phone ? "same_phone" : "similar_name";
    // Each match is moved out of `matches`. The reason views a string literal, so it stays valid
    // after the call.
    out.push_back(DuplicateWarning{std::move(match), reason});
  }
  return out;
}

}  // namespace zuvo::app
