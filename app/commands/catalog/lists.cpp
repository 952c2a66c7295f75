// The catalogue lists: courses, rooms, paid persons, active fee items and discount types. Pay data
// (salaries and pay rules) goes only to those who may see pay.
#include "app/commands/catalog/records.h"
#include "app/commands/catalog/registry.h"
#include "app/commands/pay/records.h"

namespace zuvo::app {
namespace {

// A person as the lists show them: the pay members are null for one who may not see pay.
struct ListedPerson : store::Instructor {
  // These start empty. catalog_lists copies the inherited pay members into them only for pay
  // viewers, and only these shown copies are written out.
  std::optional<core::PayRule> shown_pay_rule;
  std::optional<store::SalaryTerms> shown_salary;
};

struct CatalogLists {
  std::vector<store::Course> courses;
  std::vector<store::Room> rooms;
  std::vector<ListedPerson> instructors;
  std::vector<store::FeeItem> fee_items;
  std::vector<store::DiscountType> discount_types;
};

}  // namespace

template <>
struct RecordOf<ListedPerson> {
  using R = ListedPerson;
  // The default_pay_rule and salary keys read the shown copies, never the inherited members, so
  // hidden pay comes out unset.
  static constexpr auto description = record<R>(
      {"Instructor"}, field("id", &R::id), field("kind", &R::kind), field("full_name", &R::full_name),
      field("phone", &R::phone), field("job_title", &R::job_title), field("specialties", &R::specialties),
      field("default_pay_rule", &R::shown_pay_rule), field("salary", &R::shown_salary), field("status", &R::status));
};

template <>
struct RecordOf<CatalogLists> {
  using R = CatalogLists;
  static constexpr auto description = record<R>(
      {"CatalogLists"}, field("courses", &R::courses), field("rooms", &R::rooms), field("instructors", &R::instructors),
      field("fee_items", &R::fee_items), field("discount_types", &R::discount_types));
};

namespace {

namespace perm = core::perm;

Result<CatalogLists> catalog_lists(Work& work) {
  const core::SignedInUser& user = work.signed_in();
  // Holding any one of these three permissions is enough to see pay.
  const bool sees_pay = user.holds(perm::people_view) || user.holds(perm::pay_view) || user.holds(perm::groups_manage);
  store::Connection& conn = work.conn();

  auto courses = store::list_courses(conn);
  if (!courses) return std::unexpected(engine_error_to_command_error(courses.error()));
  auto rooms = store::list_rooms(conn);
  if (!rooms) return std::unexpected(engine_error_to_command_error(rooms.error()));
  auto people = store::list_instructors(conn);
  // Instructor errors are passed on unchanged; the other lists go through
  // engine_error_to_command_error.
  if (!people) return std::unexpected(people.error());
  auto fee_items = store::list_active_fee_items(conn);
  if (!fee_items) return std::unexpected(engine_error_to_command_error(fee_items.error()));
  auto discounts = store::list_active_discount_types(conn);
  if (!discounts) return std::unexpected(engine_error_to_command_error(discounts.error()));

  // instructors starts empty and is filled below from the moved people.
  CatalogLists out{std::move(*courses), std::move(*rooms), {}, std::move(*fee_items), std::move(*discounts)};
  out.instructors.reserve(people->size());
  for (store::Instructor& person : *people) {
    // Each person is moved, so the entries of people are left moved-from after this.
    ListedPerson& listed = out.instructors.emplace_back(ListedPerson{std::move(person)});
    // Without pay access, the shown copies stay empty.
    if (!sees_pay) continue;
    listed.shown_pay_rule = listed.default_pay_rule;
    listed.shown_salary = listed.salary;
  }
  return out;
}

}  // namespace

std::vector<CommandEntry> catalog_list_commands() {
  // The catalog_view read check is declared here, which is why catalog_lists can use signed_in
  // directly.
  return {declare({.name = "catalog_lists", .check = Check::read(perm::catalog_view)}, catalog_lists)};
}

}  // namespace zuvo::app
