// The workbook writer over libxlsxwriter: nine formats, the sheet laid out row by row, saved once.
#include "app/commands/reports/workbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "core/export_names.h"
#include "store/store_error.h"

namespace zuvo::app {
namespace {

// Formats holds handles made by workbook_add_format. Each handle belongs to the workbook and lives
// until it is closed or freed.
struct Formats {
  lxw_format* title;
  lxw_format* italic;
  lxw_format* header;
  lxw_format* money;
  lxw_format* whole;
  lxw_format* percent;
  lxw_format* total_label;
  lxw_format* total_money;
  lxw_format* total_whole;
};

// Money cells hold the value divided by 1000 and shown with three decimals, so 12345 is shown as
// 12.345. Percent cells hold a fraction, so 0.125 is shown as 12.50%.
constexpr const char* kMoneyFormat = "#,##0.000";
constexpr const char* kWholeFormat = "#,##0";
constexpr const char* kPercentFormat = "0.00%";

Formats add_formats(lxw_workbook* book) {
  Formats f{};
  f.title = workbook_add_format(book);
  format_set_bold(f.title);
  format_set_font_size(f.title, 14);
  f.italic = workbook_add_format(book);
  format_set_italic(f.italic);
  f.header = workbook_add_format(book);
  format_set_bold(f.header);
  format_set_text_wrap(f.header);
  format_set_bottom(f.header, LXW_BORDER_THIN);
  f.money = workbook_add_format(book);
  format_set_num_format(f.money, kMoneyFormat);
  f.whole = workbook_add_format(book);
  format_set_num_format(f.whole, kWholeFormat);
  f.percent = workbook_add_format(book);
  format_set_num_format(f.percent, kPercentFormat);
  // The three totals formats share bold text and a thin top border. They differ only in the number
  // format, which is left unset when the argument is null.
  auto total = [&](const char* number_format) {
    lxw_format* format = workbook_add_format(book);
    format_set_bold(format);
    format_set_top(format, LXW_BORDER_THIN);
    if (number_format != nullptr) format_set_num_format(format, number_format);
    return format;
  };
  f.total_label = total(nullptr);
  f.total_money = total(kMoneyFormat);
  f.total_whole = total(kWholeFormat);
  return f;
}

// Writes the sheet; the first failing call ends it with the writer's error.
class SheetWriter {
 public:
  SheetWriter(lxw_worksheet* sheet, const Formats& formats) : sheet_(sheet), f_(formats) {}

  lxw_error text(lxw_row_t row, lxw_col_t col, const std::string& value, lxw_format* format = nullptr) {
    return keep(worksheet_write_string(sheet_, row, col, value.c_str(), format));
  }
  lxw_error number(lxw_row_t row, lxw_col_t col, double value, lxw_format* format) {
    return keep(worksheet_write_number(sheet_, row, col, value, format));
  }
  lxw_error blank(lxw_row_t row, lxw_col_t col, lxw_format* format) {
    return keep(worksheet_write_blank(sheet_, row, col, format));
  }
  lxw_error width(lxw_col_t col, double chars) { return keep(worksheet_set_column(sheet_, col, col, chars, nullptr)); }

  // One data cell by the rules of its column.
  lxw_error cell(lxw_row_t row, lxw_col_t col, core::ColumnKind kind, const core::ReportCell* value) {
    // A missing cell or an empty variant writes nothing, leaving the spreadsheet cell blank, and
    // counts as success.
    if (value == nullptr || std::holds_alternative<std::monostate>(*value)) return LXW_NO_ERROR;
    if (const auto* words = std::get_if<std::string>(value)) return text(row, col, *words);
    // Any cell that is neither empty nor text must hold the integer alternative at this point.
    const auto whole = static_cast<double>(std::get<std::int64_t>(*value));
    // The stored integer is scaled by column kind. Money 12345 becomes 12.345, and percent 1250
    // becomes 0.125, which shows as 12.50%. Every other kind is written as it stands.
    switch (kind) {
      case core::ColumnKind::money: return number(row, col, whole / 1000.0, f_.money);
      case core::ColumnKind::percent: return number(row, col, whole / 10000.0, f_.percent);
      default: return number(row, col, whole, f_.whole);
    }
  }

  lxw_error failed() const { return failed_; }

 private:
  // Only the first error is remembered, and later calls still run. This lets write_sheet ignore
  // each return value and check failed() once at the end.
  lxw_error keep(lxw_error error) {
    if (failed_ == LXW_NO_ERROR) failed_ = error;
    return error;
  }
  lxw_worksheet* sheet_;
  const Formats& f_;
  lxw_error failed_ = LXW_NO_ERROR;
};

// Rows are written strictly top to bottom. Row 0 holds the title, then an optional subtitle, then
// the created-at line. One row is left empty, then the header follows, then the data. With a
// subtitle the header is row 4 and the data starts at row 5; without one, rows 3 and 4.
void write_sheet(SheetWriter& out, const Formats& f, const core::ReportTable& table) {
  out.text(0, 0, table.title, f.title);
  lxw_row_t row = 1;
  if (table.subtitle) out.text(row++, 0, *table.subtitle);
  const lxw_row_t header = row + 2;
  out.text(row, 0, core::created_at_line(table.generated_at), f.italic);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    out.text(header, col, table.columns[i].label, f.header);
    out.width(col, column_width(table.columns[i].kind));
  }
  row = header + 1;
  std::vector<std::string_view> keys;
  for (const core::ReportColumn& column : table.columns) keys.push_back(column.key);
  // RowCells is built once from the column keys in column order. Each row is then asked for its
  // cell by column index.
  core::RowCells cells(std::move(keys));
  for (const core::ReportRow& values : table.rows) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      out.cell(row, static_cast<lxw_col_t>(i), table.columns[i].kind, cells.of(values, i));
    }
    ++row;
  }
  if (table.totals) {
    out.text(row, 0, std::string(kTotalsLabel), f.total_label);
    // Column 0 already holds the totals label, so totals start at column 1. A column with no total
    // gets a blank cell in the label format so its top border still shows.
    for (std::size_t i = 1; i < table.columns.size(); ++i) {
      const core::ReportColumn& column = table.columns[i];
      const auto col = static_cast<lxw_col_t>(i);
      auto total = table.totals->find(column.key);
      if (total == table.totals->end()) {
        out.blank(row, col, f.total_label);
      } else if (column.kind == core::ColumnKind::money) {
        out.number(row, col, static_cast<double>(total->second) / 1000.0, f.total_money);
      } else {
        out.number(row, col, static_cast<double>(total->second), f.total_whole);
      }
    }
    ++row;
  }
  // One empty row is left before the notes.
  ++row;  // one empty row before the notes
  for (const std::string& note : table.notes) out.text(row++, 0, note, f.italic);
}

}  // namespace

double column_width(core::ColumnKind kind) {
  switch (kind) {
    case core::ColumnKind::text: return 28;
    case core::ColumnKind::money: return 16;
    case core::ColumnKind::number: return 12;
    case core::ColumnKind::date: return 13;
    case core::ColumnKind::percent: return 12;
  }
  // This is reached only when the kind is none of the listed enumerators; the width then matches
  // text columns.
  return 28;
}

std::string xlsx_error_text(std::string_view error) { return "تعذّر إنشاء ملف Excel: " + std::string(error); }

namespace {

// The errno is passed so the failure can be flagged as disk full. A zero errno is never flagged as
// disk full.
WorkbookFailure writer_failure(std::string_view error, int system_errno) {
  return WorkbookFailure{xlsx_error_text(error), store::is_no_space_errno(system_errno)};
}

}  // namespace

std::expected<void, WorkbookFailure> export_report_xlsx(const core::ReportTable& table,
                                                        const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // default_error_condition maps the error to its generic errno value, so the disk-full test
    // works on the same number as errno.
    if (ec) {
      return std::unexpected(WorkbookFailure{"تعذّر إنشاء مجلد التصدير: " + ec.message(),
                                             store::is_no_space_errno(ec.default_error_condition().value())});
    }
  }
  // libxlsxwriter's `constant_memory` option: each row goes out to a temporary file once the next
  // one is begun (the sheet is laid out top to bottom) and texts are written inline (`inlineStr`),
  // so a long report is neither held whole in memory nor indexed into the shared-string table. The
  // library deflates every part at zlib's default level; it has no option for the level.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // errno is cleared before the call, so a nonzero value afterwards comes from this call and not
  // from earlier work.
  errno = 0;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  // A null workbook is reported with the library's allocation-failure text. The errno captured
  // here still decides whether it counts as disk full.
  if (book == nullptr) return std::unexpected(writer_failure(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED), errno));
  lxw_worksheet* sheet = workbook_add_worksheet(book, std::string(kSheetName).c_str());
  if (sheet == nullptr) {
    lxw_workbook_free(book);
    // Zero is passed because a refused name is not a system error, so it is never reported as disk
    // full.
    return std::unexpected(writer_failure("the worksheet name was refused", 0));
  }
  worksheet_right_to_left(sheet);
  const Formats formats = add_formats(book);
  SheetWriter out(sheet, formats);
  write_sheet(out, formats, table);
  if (out.failed() != LXW_NO_ERROR) {
    // Nothing is saved of a sheet that could not be laid out whole.
    const int error = errno;
    lxw_workbook_free(book);
    return std::unexpected(writer_failure(lxw_strerror(out.failed()), error));
  }
  // These numbers match the layout in write_sheet, where the first data row is 5 with a subtitle
  // and 4 without. Freezing there keeps the title, created-at line and header in view while
  // scrolling.
  const lxw_row_t first_data_row = table.subtitle ? 5 : 4;
  worksheet_freeze_panes(sheet, first_data_row, 0);
  errno = 0;
  // workbook_close saves and frees the workbook, so the book must not be used after this line on
  // either outcome.
  if (lxw_error saved = workbook_close(book); saved != LXW_NO_ERROR) {
    const int error = errno;
    std::error_code ignored;
    // A failed save may leave a partial file, so it is removed. Any error from removing it is
    // ignored so the save error is the one reported.
    std::filesystem::remove(path, ignored);
    return std::unexpected(writer_failure(lxw_strerror(saved), error));
  }
  return {};
}

}  // namespace zuvo::app
