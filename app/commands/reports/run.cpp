// Running a report (`report_run`) and exporting one to a workbook (`report_export`): the kind by
// its wire name, the permission keys in their order, the dates parsed after them, the build under
// the `db` lock (a run's table kept from its cut answer for the whole one), and for an export the
// workbook written after the lock is let go, into the first export folder that takes it, under a
// name that is never one already taken.
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/commands/reports/export_folders.h"
#include "app/commands/reports/records.h"
#include "app/commands/reports/registry.h"
#include "app/commands/reports/workbook.h"
#include "app/frame/access.h"
#include "app/frame/first_items.h"
#include "core/clock.h"
#include "core/export_names.h"

namespace zuvo::app {
namespace {

// Where an exported workbook was saved.
struct Exported {
  std::string path;
};

}  // namespace

template <>
struct RecordOf<Exported> {
  static constexpr auto description = record<Exported>({"ExportedFile"}, field("path", &Exported::path));
};

namespace {

namespace perm = core::perm;

constexpr std::string_view kUnknownKindText = "نوع التقرير غير معروف.";
constexpr std::string_view kNoExportFolderText = "no writable exports folder";

std::optional<std::string> present(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Absent or empty is no date; anything but a real YYYY-MM-DD day is refused on `date`.
std::expected<std::optional<core::CalendarDate>, CommandError> parse_report_date(
    const std::optional<std::string>& text) {
  if (!present(text)) return std::nullopt;
  auto date = core::parse_date(*text);
  if (!date) return std::unexpected(validation_error(std::string(kBadDateText), "date"));
  return date;
}

// A request the signed-in user may make: the kind and its checked parameters.
struct ReportRequest {
  core::ReportKind kind;
  core::ReportParams params;
};

// The shared road of both commands, after the frame found the signed-in user: the kind, the
// extra key then the kind's own, the request checked.
Result<ReportRequest> check_report(Work& work, std::string_view kind_name,
                                   const std::optional<store::ReportParamsIn>& params_in,
                                   std::optional<std::string_view> extra_key) {
  auto kind = core::report_kind_from_name(kind_name);
  if (!kind) return std::unexpected(validation_error(std::string(kUnknownKindText)));
  for (std::optional<std::string_view> key : {extra_key, std::optional(core::report_kind_info(*kind).permission)}) {
    if (key && !work.signed_in().holds(*key)) return std::unexpected(forbidden_for(*key));
  }
  const store::ReportParamsIn in = params_in.value_or(store::ReportParamsIn{});
  core::ReportParams params;
  params.today = core::business_today();
  params.generated_at = core::format_timestamp(core::now_ms());
  using DateSlot = std::pair<const std::optional<std::string>*, std::optional<core::CalendarDate>*>;
  for (auto [text, slot] :
       {DateSlot{&in.from, &params.from}, DateSlot{&in.to, &params.to}, DateSlot{&in.date, &params.date}}) {
    auto date = parse_report_date(*text);
    if (!date) return std::unexpected(date.error());
    *slot = *date;
  }
  params.group_id = present(in.group_id);
  return ReportRequest{*kind, std::move(params)};
}

Result<core::ReportTable> build_table(Work& work, const ReportRequest& request) {
  auto table = store::build_report(work.conn(), request.kind, request.params);
  if (!table) return std::unexpected(table.error());
  return std::move(*table);
}

// With `first_rows`, the answer holds only that many of the rows (totals and notes still over every
// row) and says how many there are in `row_count`. The table behind a cut answer is kept for the
// whole answer that follows it; a kept table carries the moment it was made.
Result<JsonText> report_run(Work& work, const std::string& kind, const std::optional<store::ReportParamsIn>& params,
                            const std::optional<std::uint32_t>& first_rows) {
  auto request = check_report(work, kind, params, std::nullopt);
  if (!request) return std::unexpected(request.error());
  std::pair key{request->kind, request->params};
  key.second.generated_at.clear();
  return answer_first_items(work, work.state().kept.report, std::move(key), &core::ReportTable::rows, first_rows,
                            "row_count", [&] { return build_table(work, *request); });
}

// The first free name in the folder: the name itself, else "{stem}-2.xlsx", "-3", ...
std::expected<std::filesystem::path, WorkbookFailure> free_path(const std::filesystem::path& folder,
                                                                const std::string& file_name) {
  std::filesystem::path candidate = folder / file_name;
  for (std::uint64_t n = 2;; ++n) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(candidate, ec);
    if (status.type() == std::filesystem::file_type::not_found) return candidate;
    if (ec) return std::unexpected(WorkbookFailure{xlsx_error_text(ec.message())});
    candidate = folder / core::numbered_file_name(file_name, n);
  }
}

// Tries each export folder in turn; the path of the saved workbook, or the last failure.
std::expected<std::filesystem::path, WorkbookFailure> save_workbook(const core::ReportTable& table,
                                                                    const std::string& file_name,
                                                                    const std::filesystem::path& data_dir) {
  std::optional<WorkbookFailure> last_failure;
  for (const std::filesystem::path& folder : export_folders(data_dir)) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) continue;
    auto path = free_path(folder, file_name);
    if (!path) {
      last_failure = path.error();
      continue;
    }
    auto written = export_report_xlsx(table, *path);
    if (written) return *path;
    last_failure = written.error();
  }
  return std::unexpected(last_failure.value_or(WorkbookFailure{std::string(kNoExportFolderText)}));
}

Result<Exported> report_export(Work& work, const std::string& kind,
                               const std::optional<store::ReportParamsIn>& params) {
  auto request = check_report(work, kind, params, perm::reports_export);
  if (!request) return std::unexpected(request.error());
  auto table = build_table(work, *request);
  if (!table) return std::unexpected(table.error());
  // The workbook needs nothing more of the database; a long save must not hold up other work.
  work.release_store();
  const std::string file_name = core::export_file_name(table->title, core::now_ms());
  auto saved = save_workbook(*table, file_name, work.state().data_dir);
  if (!saved) {
    CommandError failed = internal_error_from_text(saved.error().text);
    if (saved.error().disk_full) failed.message_ar = kDiskFullText;
    return std::unexpected(std::move(failed));
  }
  return Exported{saved->string()};
}

}  // namespace

std::vector<CommandEntry> report_commands() {
  return {
      declare({.name = "report_run", .check = Check::signed_in()}, report_run, arg::text("kind", TextKind::secret),
              arg::optional_record<store::ReportParamsIn>("params"),
              arg::Arg<std::optional<std::uint32_t>>{"first_rows"}),
      declare({.name = "report_export", .check = Check::signed_in()}, report_export,
              arg::text("kind", TextKind::secret), arg::optional_record<store::ReportParamsIn>("params")),
  };
}

}  // namespace zuvo::app
