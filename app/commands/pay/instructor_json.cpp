// The JSON of a paid person.
#include "app/commands/pay/instructor_json.h"

namespace zuvo::app {

Json instructor_to_json(const store::Instructor& p) {
  // default_pay_rule is stored as JSON text and parsed without exceptions. Text that does not
  // parse goes out as null instead of failing the answer.
  Json pay_rule = Json::parse(p.default_pay_rule, nullptr, false);
  if (pay_rule.is_discarded()) pay_rule = nullptr;
  Json salary = nullptr;
  // salary becomes an object only when both the amount and the start date are present; if either
  // is missing it stays null.
  if (p.salary_dh && p.salary_start) salary = Json{{"amount", *p.salary_dh}, {"start_date", *p.salary_start}};
  return Json{{"default_pay_rule", std::move(pay_rule)},
              {"full_name", p.full_name},
              {"id", p.id},
              {"job_title", p.job_title ? Json(*p.job_title) : Json(nullptr)},
              {"kind", p.kind},
              {"phone", p.phone},
              {"salary", std::move(salary)},
              {"specialties", p.specialties ? Json(*p.specialties) : Json(nullptr)},
              {"status", p.status}};
}

}  // namespace zuvo::app
