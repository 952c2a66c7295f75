// Saving a course.
#include "app/commands/catalog/records.h"
#include "app/commands/catalog/registry.h"

namespace zuvo::app {
namespace {

// Validation and the write both happen inside store::save_course_input within one work.write call.
// The courses_manage write check is declared with the command, so nothing here checks permission.
Result<store::Course> save_course(Work& work, const store::CourseIn& input) {
  auto saved = work.write([&](store::WriteTx& tx) { return store::save_course_input(tx, input); });
  if (!saved) return std::unexpected(saved.error());
  return std::move(*saved);
}

}  // namespace

std::vector<CommandEntry> course_commands() {
  return {
      declare({.name = "course_save", .check = Check::write(core::perm::courses_manage)}, save_course,
              arg::record<store::CourseIn>("input")),
  };
}

}  // namespace zuvo::app
