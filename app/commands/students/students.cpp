// Students: the list with dues, search, the duplicate check and registration.
#include "app/commands/students/registry.h"
#include "app/commands/students/views.h"
#include "core/clock.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

// Turns a store read of student summaries into the JSON array of rows. A store error passes
// through unchanged as the command's error. A balance that overflows stops the whole list with the
// money-overflow refusal from student_rows_text.
Result<JsonText> rows(const store::StoreResult<std::vector<store::StudentSummary>>& summaries) {
  if (!summaries) return std::unexpected(summaries.error());
  auto text = student_rows_text(*summaries);
  if (!text) return std::unexpected(text.error());
  return std::move(*text);
}

// The store gets `owing` together with the business day and returns the summaries; their balances
// are then worked out in rows().
Result<JsonText> list_students(Work& work, const bool& owing) {
  return rows(store::list_students(work.conn(), owing, core::business_today()));
}

// Takes the same path as the list, filtered by the text `q`, which is handed to the store exactly
// as the page sent it.
Result<JsonText> search_students(Work& work, const std::string& q) {
  return rows(store::search_students(work.conn(), q, core::business_today()));
}

// Looks for matches by name and phone without writing anything, so the page can warn before a
// save. Each match gets its reason in duplicate_warnings.
Result<std::vector<DuplicateWarning>> check_duplicates(Work& work, const std::string& full_name,
                                                       const std::string& phone) {
  auto matches = store::find_duplicate_students(work.conn(), full_name, phone);
  if (!matches) return std::unexpected(matches.error());
  return duplicate_warnings(std::move(*matches));
}

// The student saved, with the possible duplicates found as it was saved.
struct Registered {
  store::Student student;
  std::vector<DuplicateWarning> duplicate_warnings;
};

}  // namespace

// Lets the frame write a Registered as a "StudentCreated" record. The student and its warnings are
// nested inside it through the RecordOf descriptions of Student and DuplicateWarning.
template <>
struct RecordOf<Registered> {
  using R = Registered;
  static constexpr auto description =
      record<R>({"StudentCreated"}, field("student", &R::student), field("duplicate_warnings", &R::duplicate_warnings));
};

namespace {

Result<Registered> create_student(Work& work, const store::StudentIn& input) {
  // The registration runs inside one write call. The store returns the student together with the
  // duplicates it found, so the warnings describe the same state the save saw.
  auto registered = work.write([&](store::WriteTx& tx) { return store::register_student(tx, input); });
  if (!registered) return std::unexpected(registered.error());
  // The store's matches become warnings outside the write lambda, once the write has returned
  // successfully.
  return Registered{std::move(registered->student), duplicate_warnings(std::move(registered->duplicates))};
}

}  // namespace

// Each entry pairs a name and its check with the handler and its named arguments, in the order of
// the handler's parameters. Listing and search need students_view. The duplicate check accepts
// either students_create or students_edit. Creation is a write under students_create.
std::vector<CommandEntry> student_commands() {
  return {
      declare({.name = "students_list", .check = Check::read(perm::students_view)}, list_students, arg::flag("owing")),
      declare({.name = "students_search", .check = Check::read(perm::students_view)}, search_students, arg::text("q")),
      declare({.name = "student_check_duplicates", .check = Check::either(perm::students_create, perm::students_edit)},
              check_duplicates, arg::text("fullName"), arg::text("phone")),
      declare({.name = "student_create", .check = Check::write(perm::students_create)}, create_student,
              arg::record<store::StudentIn>("input")),
  };
}

}  // namespace zuvo::app
