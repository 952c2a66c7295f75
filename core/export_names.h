// The texts of an exported workbook that do not come from the report itself: the file name made
// from the report's title and the centre's local time of the export, the numbered name used when
// a name is taken, and the created-at line of the sheet. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuvo::core {

// The title with every white-space character, '"', '*', '/', ':', '<', '>', '?', '\', '|', the
// en dash and the em dash made a hyphen, runs of hyphens made one and none left at either end;
// "تقرير" when nothing is left.
std::string safe_report_title(std::string_view title);
// "تقرير-{safe title}-{YYYY-MM-DD}-{hhmm}.xlsx" at the centre's local time of `now_ms`.
std::string export_file_name(std::string_view title, std::int64_t now_ms);
// "{stem}-{n}.xlsx" for the name "{stem}.xlsx".
std::string numbered_file_name(std::string_view file_name, std::uint64_t n);
// "أُنشئ في DD/MM/YYYY hh:mm" in the centre's local time of a stored UTC timestamp; "أُنشئ في "
// and the text unchanged when it does not read as one.
std::string created_at_line(std::string_view generated_at);

}  // namespace zuvo::core
