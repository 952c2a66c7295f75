// The timetable: every class session between two days, at most 400 days apart, with the names
// the schedule screen draws.
#include "store/class_groups/timetable.h"
#include "app/commands/class_groups/records.h"
#include "app/commands/class_groups/registry.h"

namespace zuvo::app {
namespace {

// Both days were read as real days (a bad one is refused after the permission check); the range
// rule is the store's.
Result<std::vector<store::TimetableRow>> list_timetable(Work& work, const core::CalendarDate& from,
                                                        const core::CalendarDate& to) {
  auto range = store::check_timetable_range(core::format_date(from), core::format_date(to));
  if (!range) return std::unexpected(range.error());
  auto rows = store::list_timetable(work.conn(), range->from, range->to);
  if (!rows) return std::unexpected(rows.error());
  return std::move(*rows);
}

}  // namespace

std::vector<CommandEntry> timetable_commands() {
  return {
      declare({.name = "timetable", .check = Check::read(core::perm::catalog_view)}, list_timetable, arg::date("from"),
              arg::date("to")),
  };
}

}  // namespace zuvo::app
