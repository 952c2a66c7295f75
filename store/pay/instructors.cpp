// Reading and saving the `instructor` table.
#include "store/pay/instructors.h"

#include "core/ids.h"
#include "core/phone.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/catalog/catalog.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/pay/rules.h"
#include "store/pay/salaries.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Column order is fixed by read_person's indexes 0 to 9. The phone is coalesced to an empty string
// so that row.text(3) never meets a null. list_instructors and get_instructor append their ORDER
// BY or WHERE clause to this prefix.
constexpr std::string_view kPersonColumns =
    "SELECT id, kind, full_name, coalesce(phone, ''), job_title, specialties, default_pay_rule, salary_dh, "
    "salary_start, status FROM instructor";

// Returned by prepare_instructor_save when a non-empty id matches no row. It is a domain error
// with no field attached.
constexpr std::string_view kPersonNotFound = "لم يُعثر على المدرّب.";

// A stored salary counts only with both its amount and its start.
std::optional<SalaryTerms> stored_salary(std::optional<core::Dirhams> amount, std::optional<std::string> start) {
  if (!amount || !start) return std::nullopt;
  return SalaryTerms{*amount, std::move(*start)};
}

// Maps one kPersonColumns row. Columns 7 and 8 go through stored_salary together, and the rule
// text in column 6 goes through normalize_pay_rule, so reading a row does not fail on the rule.
Instructor read_person(Row& row) {
  return Instructor{row.text(0),
                    row.text(1),
                    row.text(2),
                    row.text(3),
                    row.opt_text(4),
                    row.opt_text(5),
                    core::normalize_pay_rule(row.text(6)),
                    stored_salary(row.opt_dirhams(7), row.opt_text(8)),
                    row.text(9)};
}

// The kind is trimmed and must match "instructor" or "staff" exactly, case included. An absent or
// blank kind keeps the stored kind on an edit, or becomes "instructor" for a new person. Any other
// text is refused on field kind. For example, " staff " gives "staff", while "Staff" is refused.
StoreResult<std::string> resolve_kind(const std::optional<std::string>& given,
                                      const std::optional<Instructor>& stored) {
  // An absent kind is treated the same as a blank one by viewing an empty string.
  std::string_view trimmed = given ? core::trim(*given) : std::string_view();
  if (trimmed == "instructor" || trimmed == "staff") return std::string(trimmed);
  if (trimmed.empty()) return stored ? stored->kind : std::string("instructor");
  return std::unexpected(field_error("اختر النوع: مدرّب أو موظف.", "kind"));
}

// `kind` is the already resolved kind. A rule that fails validation is refused only for an
// instructor. For staff, the default rule silently replaces whatever was sent, including an
// invalid one.
StoreResult<core::PayRule> resolve_pay_rule(const core::PayRuleIn& given, std::string_view kind) {
  auto rule = core::validate_pay_rule(given);
  if (rule) return *rule;
  if (kind == "staff") return core::default_pay_rule();
  return std::unexpected(field_error(rule.error(), "default_pay_rule"));
}

// The nested optional gives three cases. If the outer value is none (key absent), the stored
// salary is kept, or there is none for a new person. If the outer value holds an inner none
// (null), the salary is cleared. If there is a value, it must pass validate_salary, whose refusal
// is passed through unchanged.
StoreResult<std::optional<SalaryTerms>> resolve_salary(const std::optional<std::optional<SalaryIn>>& given,
                                                       const std::optional<Instructor>& stored) {
  if (!given) return stored ? stored->salary : std::nullopt;
  if (!*given) return std::optional<SalaryTerms>();
  auto terms = validate_salary(**given);
  if (!terms) return std::unexpected(terms.error());
  return std::optional<SalaryTerms>(std::move(*terms));
}

// Archiving is tested before making staff; a group that is completed or cancelled never blocks.
StoreResult<void> check_taught_groups(Connection& conn, const InstructorSave& save) {
  // find_taught_group considers only planned or open groups. When there is none, neither the
  // archiving nor the staff guard can apply.
  auto group = find_taught_group(conn, save.person_id);
  if (!group) return std::unexpected(group.error());
  if (!*group) return {};
  // The group's name is quoted once and used in whichever refusal applies.
  const std::string quoted = "\"" + **group + "\"";
  if (save.status == "archived") {
    return std::unexpected(
        field_error("لا يمكن أرشفة المدرّب لأنه يدرّس مجموعة " + quoted + ". غيّر مدرّبها أولاً.", "status"));
  }
  if (save.kind == "staff") {
    return std::unexpected(field_error("لا يمكن جعله موظفاً لأنه يدرّس مجموعة " + quoted + ". غيّر مدرّبها أولاً.", "kind"));
  }
  return {};
}

// For a new person the three flags keep their false defaults. salary_changed uses SalaryTerms'
// defaulted ==, so a new amount, a new start or a removed salary all count. settle_salary_first
// needs a stored active person with a salary, plus either a change or an archive. Example: active
// at 500 and saved at 600 sets both salary_changed and settle. Archived at 500 and reactivated at
// 500 sets only reactivated.
void set_salary_flags(InstructorSave& save) {
  if (!save.stored) return;
  const std::optional<SalaryTerms>& before = save.stored->salary;
  save.salary_changed = before != save.salary;
  save.reactivated = save.stored->status == "archived" && save.status == "active";
  save.settle_salary_first =
      save.stored->status == "active" && before && (save.salary_changed || save.status == "archived");
}

// The business date the salary counts from: today when a salary is entered, changed or resumed.
StoreResult<std::optional<std::string>> salary_set_at(WriteTx& tx, const InstructorSave& save,
                                                      const core::CalendarDate& today) {
  // This holds the stored salary_set_at of an existing person; a new person has none. The read
  // happens before save_instructor's UPDATE, so it sees the value from before the save.
  std::optional<std::string> kept;
  if (save.stored) {
    auto read = tx.conn().query_one("SELECT salary_set_at FROM instructor WHERE id = ?1", {save.person_id},
                                    [](Row& row) { return row.opt_text(0); });
    if (!read) return std::unexpected(read.error());
    if (*read) kept = std::move(**read);
  }
  // Removing a salary keeps the date: only a salary that is present starts counting again.
  const bool restart = save.salary && (!save.stored || save.salary_changed || save.reactivated);
  if (restart) return std::optional<std::string>(core::format_date(today));
  return kept;
}

}  // namespace

std::string_view person_word(std::string_view kind) {
  return kind == "staff" ? activity::kKindStaff : activity::kKindInstructor;
}

std::string_view for_person_word(std::string_view kind) {
  return kind == "staff" ? activity::kToStaff : activity::kToInstructor;
}

StoreResult<std::vector<Instructor>> list_instructors(Connection& conn) {
  return conn.query(std::string(kPersonColumns) + " ORDER BY full_name", {}, read_person);
}

StoreResult<std::optional<Instructor>> get_instructor(Connection& conn, std::string_view id) {
  return conn.query_one(std::string(kPersonColumns) + " WHERE id = ?1", {id}, read_person);
}

// Only the first matching row is returned. With LIMIT 1 and no ORDER BY, which group is named when
// there are several is not fixed. The inner join with course skips a group whose course row is
// missing.
StoreResult<std::optional<std::string>> find_taught_group(Connection& conn, std::string_view person_id) {
  return conn.query_one(
      "SELECT c.name || ' — ' || g.name FROM class_group g JOIN course c ON c.id = g.course_id "
      "WHERE g.instructor_id = ?1 AND g.status IN ('planned','open') LIMIT 1",
      {person_id}, [](Row& row) { return row.text(0); });
}

// The checks run in order: amount above zero, then at most kAmountLimit, then the date. The start
// is trimmed, parsed and re-formatted by format_date, so the stored start is always the canonical
// form of a real day.
StoreResult<SalaryTerms> validate_salary(const SalaryIn& salary) {
  if (!salary.amount.is_positive()) {
    return std::unexpected(field_error("اكتب مبلغ الراتب الشهري (أكبر من صفر).", "salary"));
  }
  if (salary.amount.value() > core::kAmountLimit) {
    return std::unexpected(field_error(core::kInvalidAmountMessage, "salary"));
  }
  std::optional<core::CalendarDate> start = core::parse_date(core::trim(salary.start_date));
  if (!start) return std::unexpected(field_error("تاريخ بداية الراتب غير صحيح.", "salary"));
  return SalaryTerms{salary.amount, core::format_date(*start)};
}

// This function reads only and stops at the first failed check, so only one refusal is ever
// reported. Kind is resolved first because the name message's person_word and resolve_pay_rule
// depend on it. set_salary_flags runs last because it needs the resolved salary and status.
StoreResult<InstructorSave> prepare_instructor_save(Connection& conn, const InstructorIn& input) {
  InstructorSave save;
  // An empty id string counts as a new person, the same as an absent one.
  const bool existing = input.id && !input.id->empty();
  if (existing) {
    auto stored = get_instructor(conn, *input.id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(domain_error(kPersonNotFound));
    save.stored = std::move(*stored);
  }

  auto kind = resolve_kind(input.kind, save.stored);
  if (!kind) return std::unexpected(kind.error());
  save.kind = std::move(*kind);
  const std::string_view word = person_word(save.kind);

  save.full_name = std::string(core::trim(input.full_name));
  // The trimmed name must have at least 3 characters as counted by core::char_count, not by byte
  // length.
  if (core::char_count(save.full_name) < 3) {
    return std::unexpected(field_error("اكتب اسم " + std::string(word) + " الكامل.", "full_name"));
  }
  std::optional<std::string> phone = core::normalize_phone(input.phone);
  if (!phone) return std::unexpected(field_error("رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "phone"));
  save.phone = std::move(*phone);

  auto rule = resolve_pay_rule(input.default_pay_rule, save.kind);
  if (!rule) return std::unexpected(rule.error());
  save.pay_rule = *rule;

  // A refusal from parse_catalog_status is passed through unchanged.
  auto status = parse_catalog_status(input.status);
  if (!status) return std::unexpected(status.error());
  save.status = std::move(*status);

  save.specialties = core::trim_optional_text(input.specialties);
  save.job_title = core::trim_optional_text(input.job_title);

  auto salary = resolve_salary(input.salary, save.stored);
  if (!salary) return std::unexpected(salary.error());
  save.salary = std::move(*salary);

  // The id is fixed here, before the guard, because check_taught_groups queries by person_id. An
  // edit keeps the stored id, and a new person gets a fresh one.
  save.person_id = save.stored ? save.stored->id : core::new_id();
  if (auto guard = check_taught_groups(conn, save); !guard) return std::unexpected(guard.error());
  set_salary_flags(save);
  return save;
}

// The order matters. Accrual under the stored terms runs before the row changes. salary_set_at
// reads the old value before the UPDATE overwrites it. The activity rows come after the write that
// they describe.
StoreResult<void> save_instructor(WriteTx& tx, const InstructorSave& save, const core::CalendarDate& today) {
  if (save.settle_salary_first) {
    auto settled = accrue_salaries(tx, save.person_id, today);
    if (!settled) return std::unexpected(settled.error());
  }
  auto set_at = salary_set_at(tx, save, today);
  if (!set_at) return std::unexpected(set_at.error());

  // Without a salary, both salary columns are written as null.
  std::optional<core::Dirhams> salary_dh;
  std::optional<std::string> salary_start;
  if (save.salary) {
    salary_dh = save.salary->amount;
    salary_start = save.salary->start_date;
  }
  const Fields fields{{"default_pay_rule", pay_rule_fields(save.pay_rule)},
                      {"full_name", save.full_name},
                      {"job_title", save.job_title},
                      {"kind", save.kind},
                      {"salary_dh", salary_dh},
                      {"salary_set_at", *set_at},
                      {"salary_start", salary_start},
                      {"status", save.status}};
  // This is the stored text of the rule, bound to ?5 and later read back through
  // normalize_pay_rule. `fields` carries the journal's structured copy instead.
  const std::string rule_text = core::pay_rule_text(save.pay_rule);
  // The parameters view these locals, which outlive both statements.
  const Params params{save.person_id, save.full_name, save.phone, save.specialties, rule_text, save.status,
                      save.kind,      save.job_title, salary_dh,  salary_start,     *set_at};
  // An existing person is updated and a new one is inserted. Both are journaled under table
  // "instructor" with the person's id.
  auto written =
      save.stored
          ? exec_journaled(tx,
                           "UPDATE instructor SET full_name = ?2, phone = ?3, specialties = ?4, default_pay_rule = ?5, "
                           "status = ?6, kind = ?7, job_title = ?8, salary_dh = ?9, salary_start = ?10, "
                           "salary_set_at = ?11 WHERE id = ?1",
                           params, "instructor", save.person_id, JournalOp::Update, fields)
          : exec_journaled(
                tx,
                "INSERT INTO instructor(id, full_name, phone, specialties, default_pay_rule, status, kind, "
                "job_title, salary_dh, salary_start, salary_set_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                params, "instructor", save.person_id, JournalOp::Insert, fields);
  if (!written) return std::unexpected(written.error());

  const std::string_view word = person_word(save.kind);
  const std::string summary = core::fill_template(
      save.stored ? activity::kSummaryInstructorUpdate : activity::kSummaryInstructorCreate, {word, save.full_name});
  if (auto logged = append_activity_log(tx, save.stored ? activity::kInstructorUpdate : activity::kInstructorCreate,
                                        "instructor", save.person_id, summary);
      !logged) {
    return std::unexpected(logged.error());
  }
  // salary_changed is never set for a new person, so a first save with a salary writes only the
  // create row and no salary row.
  if (!save.salary_changed) return {};
  // A present salary logs its amount and start date. A removed salary logs the stop template with
  // only the person word and name.
  const std::string salary_summary =
      save.salary
          ? core::fill_template(activity::kSummaryInstructorSalary,
                                {word, save.full_name, core::money_text(save.salary->amount), save.salary->start_date})
          : core::fill_template(activity::kSummaryInstructorSalaryStop, {word, save.full_name});
  return append_activity_log(tx, activity::kInstructorSalary, "instructor", save.person_id, salary_summary);
}

}  // namespace zuvo::store
