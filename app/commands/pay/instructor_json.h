// How a paid person (instructor or staff) travels to the page.
#pragma once

#include "app/dispatch/json.h"
#include "store/instructors.h"

namespace zuvo::app {

// {default_pay_rule, full_name, id, job_title, kind, phone, salary: {amount, start_date} | null,
// specialties, status}.
Json instructor_to_json(const store::Instructor& person);

}  // namespace zuvo::app
