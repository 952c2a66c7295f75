// The activity-log page: one page of the log with its filters (`log_query`) and the staff
// accounts for its user filter (`log_users`). Both need `log.view` and write nothing.
#include <utility>

#include "app/commands/staff/registry.h"
#include "core/text.h"
#include "store/staff/activity_log_query.h"

namespace zuvo::app {
namespace {

// Returned with no field name when either date is not date-shaped.
constexpr std::string_view kBadLogDateText = "تاريخ غير صالح.";
// Used when the query gives no limit.
constexpr std::uint32_t kDefaultPageSize = 100;
// Upper bound on a page. A limit of 0 becomes 1, and 750 becomes 500.
constexpr std::uint32_t kLargestPageSize = 500;

struct LogQueryIn {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> user_id;
  std::optional<std::string> category;
  std::optional<std::string> text;
  // or_default lets the key be missing, which leaves false.
  bool approved_only = false;
  std::optional<std::string> before_id;
  std::optional<std::uint32_t> limit;
};

}  // namespace

template <>
struct RecordOf<LogQueryIn> {
  using R = LogQueryIn;
  static constexpr auto description = record<R>(
      {"LogQueryIn"}, field("from", &R::from), field("to", &R::to), field("user_id", &R::user_id),
      field("category", &R::category), field("text", &R::text), field("approved_only", &R::approved_only).or_default(),
      field("before_id", &R::before_id), field("limit", &R::limit));
};

template <>
struct RecordOf<store::LogRow> {
  using R = store::LogRow;
  static constexpr auto description =
      record<R>({"LogEntry", RecordForm::object, KeyOrder::declared}, field("id", &R::id), field("at", &R::at),
                field("user_id", &R::user_id), field("user_name", &R::user_name), field("action", &R::action),
                field("category", &R::category), field("summary_ar", &R::summary_ar), field("entity", &R::entity),
                field("entity_id", &R::entity_id), field("approved_by", &R::approved_by),
                field("approval_reason", &R::approval_reason));
};

template <>
struct RecordOf<store::LogPage> {
  using R = store::LogPage;
  // The rows are sent under the key "entries".
  static constexpr auto description = record<R>({"LogPage", RecordForm::object, KeyOrder::declared},
                                                field("entries", &R::rows), field("has_more", &R::has_more));
};

template <>
struct RecordOf<store::StaffName> {
  using R = store::StaffName;
  static constexpr auto description = record<R>({"StaffName", RecordForm::object, KeyOrder::declared},
                                                field("id", &R::id), field("full_name", &R::full_name));
};

namespace {

// YYYY-MM-DD shape only: 10 bytes, "-" at the 5th and 8th, eight ASCII digits.
bool date_shaped(std::string_view text) {
  // Checks only the shape. A month or day of 99 still passes; the test just counts exactly eight
  // digit bytes alongside the two dashes.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int digits = 0;
  for (char c : text) digits += c >= '0' && c <= '9' ? 1 : 0;
  return digits == 8;
}

std::optional<std::string> non_empty(std::optional<std::string> text) {
  // An empty string counts as no filter, the same as a missing one.
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The words of the text, split at runs of Unicode white space.
std::vector<std::string> words_of(std::string_view text) {
  // Steps through the text one UTF-8 character at a time: a lead byte plus the bytes of the form
  // 10xxxxxx that follow it. A character that core::trim reduces to nothing ends the current word.
  // So "  ab  c " gives ["ab", "c"], and text that is empty or all spaces gives no words.
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
    const std::string_view character = text.substr(i, length);
    if (core::trim(character).empty()) {
      if (!current.empty()) words.push_back(std::exchange(current, std::string()));
    } else {
      current.append(character);
    }
    i += length;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

Result<store::LogPage> query_log(Work& work, const std::optional<LogQueryIn>& given) {
  // A missing query acts as an empty one: no filters, 100 rows.
  const LogQueryIn query = given.value_or(LogQueryIn{});
  store::LogFilter filter;
  filter.from = non_empty(query.from);
  filter.to = non_empty(query.to);
  // Runs after non_empty, so empty dates are skipped rather than refused.
  for (const auto& date : {filter.from, filter.to}) {
    if (date && !date_shaped(*date)) {
      return std::unexpected(CommandError{ErrorCode::invalid, std::string(kBadLogDateText), std::nullopt});
    }
  }
  filter.user_id = non_empty(query.user_id);
  filter.category = non_empty(query.category);
  // Missing text leaves filter.words at its default.
  if (query.text) filter.words = words_of(*query.text);
  filter.approved_only = query.approved_only;
  filter.before_id = non_empty(query.before_id);
  const std::uint32_t limit = query.limit.value_or(kDefaultPageSize);
  filter.page_size = limit == 0 ? 1 : limit > kLargestPageSize ? kLargestPageSize : limit;

  auto page = store::query_activity_log(work.conn(), filter);
  if (!page) return std::unexpected(page.error());
  return std::move(*page);
}

Result<std::vector<store::StaffName>> log_users(Work& work) {
  auto names = store::load_staff_names(work.conn());
  if (!names) return std::unexpected(names.error());
  return std::move(*names);
}

}  // namespace

// Both commands only read and need log_view.
std::vector<CommandEntry> activity_log_commands() {
  using core::perm::log_view;
  return {
      declare({.name = "log_query", .check = Check::read(log_view)}, query_log,
              arg::optional_record<LogQueryIn>("query")),
      declare({.name = "log_users", .check = Check::read(log_view)}, log_users),
  };
}

}  // namespace zuvo::app
