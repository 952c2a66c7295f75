// How students travel to the page: the student object, the list row with its balance, and a
// possible duplicate with its reason.
#pragma once

#include <expected>
#include <vector>

#include "app/call.h"
#include "app/command_error.h"
#include "store/students.h"

namespace zuvo::app {

// The ten members of a student; absent optional members are null.
Json student_json(const store::Student& student);
// Each summary as the student object with `balance` (due now minus credit) and
// `active_enrollments`; a balance beyond the 64-bit range is refused as "money overflow".
std::expected<std::vector<Json>, CommandError> student_rows_json(const std::vector<store::StudentSummary>& rows);
// {student: {id, full_name, phone, student_no}, reason: "same_phone" | "similar_name"}.
Json duplicate_json(const store::DuplicateMatch& match);

// The refusal of an amount that left the 64-bit range.
CommandError money_overflow_error();

}  // namespace zuvo::app
