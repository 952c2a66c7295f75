// How students travel to the page: the student object, the list row with its balance, and a
// possible duplicate with its reason.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json_fwd.h"
#include "app/frame/record.h"
#include "store/students/students.h"

namespace zuvo::app {

template <>
struct RecordOf<store::Student> {
  using R = store::Student;
  static constexpr auto description =
      record<R>({"Student"}, field("id", &R::id), field("student_no", &R::student_no),
                field("full_name", &R::full_name), field("phone", &R::phone), field("phone2", &R::phone2),
                field("guardian_name", &R::guardian_name), field("guardian_phone", &R::guardian_phone),
                field("gender", &R::gender), field("status", &R::status), field("created_at", &R::created_at));
};

// A possible duplicate as the page sees it (the reason travels beside it).
template <>
struct RecordOf<store::DuplicateMatch> {
  using R = store::DuplicateMatch;
  static constexpr auto description =
      record<R>({"DuplicateStudent"}, field("id", &R::id), field("full_name", &R::full_name), field("phone", &R::phone),
                field("student_no", &R::student_no));
};

template <>
struct RecordOf<store::StudentIn> {
  using R = store::StudentIn;
  static constexpr auto description =
      record<R>({"StudentIn", RecordForm::named}, field("full_name", &R::full_name), field("phone", &R::phone),
                field("phone2", &R::phone2), field("guardian_name", &R::guardian_name),
                field("guardian_phone", &R::guardian_phone), field("birth_date", &R::birth_date),
                field("gender", &R::gender), field("notes", &R::notes).multiline());
};

// A possible duplicate with its reason: "same_phone" or "similar_name".
struct DuplicateWarning {
  store::DuplicateMatch student;
  std::string_view reason;
};

template <>
struct RecordOf<DuplicateWarning> {
  using R = DuplicateWarning;
  static constexpr auto description =
      record<R>({"DuplicateWarning"}, field("student", &R::student), field("reason", &R::reason));
};

// Each summary as the student object with `balance` (due now minus credit) and
// `active_enrollments`, written as text (the list can hold every student of the centre); a
// balance beyond the 64-bit range is refused as "money overflow".
std::expected<JsonText, CommandError> student_rows_text(const std::vector<store::StudentSummary>& rows);
std::vector<DuplicateWarning> duplicate_warnings(std::vector<store::DuplicateMatch> matches);

// The refusal of an amount that left the 64-bit range.
CommandError money_overflow_error();

// Their tables are built once, in views.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::Student>();
extern template const RecordTable& table_of<store::DuplicateMatch>();
extern template const RecordTable& table_of<store::StudentIn>();
extern template const RecordTable& table_of<DuplicateWarning>();

}  // namespace zuvo::app
