// The report cell's codec and the report records' tables, compiled once.
#include "app/commands/reports/records.h"

namespace zuvo::app {
namespace {

const core::ReportCell& cell_at(const void* member) { return *static_cast<const core::ReportCell*>(member); }

// An integer is written as a JSON number and a string as a JSON string. Any other alternative of
// the cell falls through to null.
void write_cell_text(const void* member, JsonTextWriter& out) {
  const core::ReportCell& cell = cell_at(member);
  if (const auto* number = std::get_if<std::int64_t>(&cell)) return out.integer(*number);
  if (const auto* text = std::get_if<std::string>(&cell)) return out.string(*text);
  out.null_value();
}

}  // namespace

// Only the writer slot is set. The cell is declared write-only in records.h, so the three other
// slots stay null.
constinit const MemberOps Leaf<core::ReportCell>::ops{Presence::required, nullptr, nullptr, nullptr, &write_cell_text};

// These explicit instantiations match the extern declarations in records.h, so each table is
// compiled here once for every file that uses it.
template const RecordTable& table_of<store::ReportParamsIn>();
template const RecordTable& table_of<core::ReportColumn>();
template const RecordTable& table_of<core::ReportTable>();

}  // namespace zuvo::app
