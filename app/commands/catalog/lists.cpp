// The catalogue lists: courses, rooms, paid persons, active fee items and discount types. Pay data
// (salaries and pay rules) goes only to those who may see pay.
#include "app/commands/catalog/records.h"
#include "app/commands/catalog/registry.h"
#include "app/commands/pay/records.h"
#include "app/dispatch/json.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

Result<Json> catalogue_lists(Work& work) {
  const core::SignedInUser& user = work.signed_in();
  const bool sees_pay = user.holds(perm::people_view) || user.holds(perm::pay_view) || user.holds(perm::groups_manage);
  store::Connection& conn = work.conn();

  auto courses = store::list_courses(conn);
  if (!courses) return std::unexpected(engine_error_to_command_error(courses.error()));
  auto rooms = store::list_rooms(conn);
  if (!rooms) return std::unexpected(engine_error_to_command_error(rooms.error()));
  auto people = store::list_instructors(conn);
  if (!people) return std::unexpected(people.error());
  auto fee_items = store::list_active_fee_items(conn);
  if (!fee_items) return std::unexpected(engine_error_to_command_error(fee_items.error()));
  auto discounts = store::list_active_discount_types(conn);
  if (!discounts) return std::unexpected(engine_error_to_command_error(discounts.error()));

  Json instructors = Json::array();
  for (const store::Instructor& person : *people) {
    Json json = write_record<Json>(person);
    if (!sees_pay) json["salary"] = nullptr, json["default_pay_rule"] = nullptr;
    instructors.push_back(std::move(json));
  }
  return Json{{"courses", write_records<Json>(*courses)},
              {"rooms", write_records<Json>(*rooms)},
              {"instructors", std::move(instructors)},
              {"fee_items", write_records<Json>(*fee_items)},
              {"discount_types", write_records<Json>(*discounts)}};
}

}  // namespace

std::vector<CommandEntry> catalogue_list_commands() {
  return {declare({.name = "catalog_lists", .check = Check::read(perm::catalog_view)}, catalogue_lists)};
}

}  // namespace zuvo::app
