// One report as a right-to-left XLSX workbook: a sheet "التقرير" with the title, the period, the
// created-at line, the header row (frozen), one row per report row with money and percent cells
// scaled and formatted, the totals row and the notes; column widths by column kind.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/report_table.h"

namespace zuvo::app {

// Why a workbook was not written: an Arabic text ready to log ("تعذّر إنشاء مجلد التصدير: {error}"
// or "تعذّر إنشاء ملف Excel: {error}"), and whether the disk had no space left.
struct WorkbookFailure {
  std::string text;
  bool disk_full = false;
};

// Writes the workbook to `path` (creating its folder). A workbook that could not be written whole
// is removed again: no half-made file is left to be opened.
std::expected<void, WorkbookFailure> export_report_xlsx(const core::ReportTable& table,
                                                        const std::filesystem::path& path);

// "تعذّر إنشاء ملف Excel: {error}".
std::string xlsx_error_text(std::string_view error);

// The sheet's layout, shared with the tests that read a workbook back.
inline constexpr std::string_view kSheetName = "التقرير";
inline constexpr std::string_view kTotalsLabel = "المجموع";
double column_width(core::ColumnKind kind);

}  // namespace zuvo::app
