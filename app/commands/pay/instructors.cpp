// Saving a paid person: the checks in their order, the write with the salary's bookkeeping, the
// person read back, then the pay accrual so the person's earnings are up to date at once.
#include "app/commands/pay/registry.h"
#include "core/clock.h"
#include "store/pay/accrual.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

constexpr std::string_view kPersonNotFound = "لم يُعثر على المدرّب.";

Result<store::Instructor> save_person(Work& work, const store::InstructorIn& input) {
  const core::CalendarDate today = core::business_today();
  auto save = store::prepare_instructor_save(work.conn(), input);
  if (!save) return std::unexpected(save.error());
  auto saved = work.write([&](store::WriteTx& tx) { return store::save_instructor(tx, *save, today); });
  if (!saved) return std::unexpected(saved.error());
  auto person = store::get_instructor(work.conn(), save->person_id);
  if (!person) return std::unexpected(person.error());
  if (!*person) return std::unexpected(store::domain_error(kPersonNotFound));

  // The person is saved whatever the accrual does next; a failed run is reported, not answered,
  // and the next run (hourly, or the next save) earns what this one could not.
  if (auto accrued = store::run_accrual(work.store(), core::business_today()); !accrued) {
    log_internal_error(accrued.error().display());
  }
  return std::move(**person);
}

}  // namespace

std::vector<CommandEntry> instructor_commands() {
  return {
      declare({.name = "instructor_save", .check = Check::write(perm::people_manage)}, save_person,
              arg::record<store::InstructorIn>("input")),
  };
}

}  // namespace zuvo::app
