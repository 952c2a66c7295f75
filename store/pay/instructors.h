// The people the centre pays (instructors and staff): reading them, the checks of a save in their
// fixed order (kind, name, phone, pay rule, status, salary, the group guard), and the write of one
// person with the salary's bookkeeping date and its activity rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "core/pay_rules.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// A validated salary: amount 1..kAmountLimit, start date in YYYY-MM-DD form.
struct SalaryTerms {
  core::Dirhams amount;
  std::string start_date;
  friend bool operator==(const SalaryTerms&, const SalaryTerms&) = default;
};

struct Instructor {
  std::string id;
  std::string kind;  // "instructor" or "staff"
  std::string full_name;
  std::string phone;  // empty when none is stored
  std::optional<std::string> job_title;
  std::optional<std::string> specialties;
  core::PayRule default_pay_rule;     // a stored text that is no valid rule reads as the default rule
  std::optional<SalaryTerms> salary;  // present only when both the amount and the start are stored
  std::string status;
};

// Every person, every kind and status, ordered by full name.
StoreResult<std::vector<Instructor>> list_instructors(Connection& conn);
// The person with this id; none when there is none.
StoreResult<std::optional<Instructor>> get_instructor(Connection& conn, std::string_view id);

// The name ("{course} — {group}") of one planned or open group the person teaches, or none.
StoreResult<std::optional<std::string>> find_taught_group(Connection& conn, std::string_view person_id);

// "الموظف" for kind exactly "staff", "المدرّب" otherwise; and "للموظف" / "للمدرّب".
std::string_view person_word(std::string_view kind);
std::string_view for_person_word(std::string_view kind);

// ---- saving a person

// A monthly salary as sent.
struct SalaryIn {
  core::Dirhams amount;
  std::string start_date;
};

// `instructor_save`'s input. Absent texts are none; `default_pay_rule` is `object = false` when
// absent or null; `salary` is none when the key is absent (keep the stored salary) and holds none
// when it is null (no salary).
struct InstructorIn {
  std::optional<std::string> id;  // absent or empty: a new person
  std::optional<std::string> kind;
  std::string full_name;
  std::string phone;
  std::optional<std::string> job_title;
  std::optional<std::string> specialties;
  core::PayRuleIn default_pay_rule;
  std::optional<std::optional<SalaryIn>> salary;
  std::optional<std::string> status;
};

// "اكتب مبلغ الراتب الشهري (أكبر من صفر)." for 0 or less, "المبلغ غير صالح." above the limit,
// "تاريخ بداية الراتب غير صحيح." for a start that (trimmed) is no real YYYY-MM-DD day; all with
// field `salary`.
StoreResult<SalaryTerms> validate_salary(const SalaryIn& salary);

// Everything a save writes, resolved and checked.
struct InstructorSave {
  std::string person_id;
  std::optional<Instructor> stored;  // none for a new person
  std::string kind;
  std::string full_name;  // trimmed
  std::string phone;      // normalised
  core::PayRule pay_rule;
  std::string status;
  std::optional<std::string> specialties;
  std::optional<std::string> job_title;
  std::optional<SalaryTerms> salary;
  bool salary_changed = false;
  bool reactivated = false;
  bool settle_salary_first = false;
};

// The checks of `instructor_save` in their order, reading only; see the header comment. Refusals:
// "لم يُعثر على المدرّب." (no field); "اختر النوع: مدرّب أو موظف." (kind); "اكتب اسم {person}
// الكامل." (full_name); the phone text (phone); the pay rule's message for an instructor
// (default_pay_rule; staff fall back to the default rule); "الحالة غير معروفة." (no field); the
// salary refusals (salary); the archiving guard (status) and the staff guard (kind).
StoreResult<InstructorSave> prepare_instructor_save(Connection& conn, const InstructorIn& input);

// The write, inside the caller's transaction: the salary due so far under the stored terms first
// when `settle_salary_first`, then the row with its `salary_set_at`, its activity row, and an
// `instructor.salary` row when the salary changed. `today` is the save's business date.
StoreResult<void> save_instructor(WriteTx& tx, const InstructorSave& save, const core::CalendarDate& today);

}  // namespace zuvo::store
