// Commands of the activity-log page: one page of the log with its filters (`log_query`) and the
// staff accounts for its user filter (`log_users`). Both need `log.view` and write nothing.
#include <utility>

#include "app/commands/groups.h"
#include "app/permission_checks.h"
#include "core/text.h"
#include "store/activity_log_query.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kBadDateText = "تاريخ غير صالح.";
constexpr std::uint32_t kDefaultPageSize = 100;
constexpr std::uint32_t kLargestPageSize = 500;

struct LogQueryIn {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> user_id;
  std::optional<std::string> category;
  std::optional<std::string> text;
  bool approved_only = false;
  std::optional<std::string> before_id;
  std::optional<std::uint32_t> limit;
};

void decode(RecordReader& reader, LogQueryIn& out) {
  out.from = reader.opt_text("from");
  out.to = reader.opt_text("to");
  out.user_id = reader.opt_text("user_id");
  out.category = reader.opt_text("category");
  out.text = reader.opt_text("text");
  // Read only when present, so an absent key keeps false; a null counts as present and fails as a
  // boolean mismatch.
  if (reader.has("approved_only")) out.approved_only = reader.flag("approved_only");
  out.before_id = reader.opt_text("before_id");
  if (auto limit = reader.opt_value("limit")) {
    // Floats, non-numbers, negative integers and unsigned values above UINT32_MAX are refused: -1
    // gives "invalid value: integer, expected u32" and "5" gives "invalid type: string, expected
    // u32".
    if (!limit->is_number_integer() || (!limit->is_number_unsigned() && limit->get<std::int64_t>() < 0) ||
        (limit->is_number_unsigned() && limit->get<std::uint64_t>() > UINT32_MAX)) {
      reader.fail(limit->is_number() ? "invalid value: " + std::string(json_kind_name(*limit)) + ", expected u32"
                                     : "invalid type: " + std::string(json_kind_name(*limit)) + ", expected u32");
      return;
    }
    // The range check has passed, so a non-negative signed value reads exactly as unsigned and
    // fits in 32 bits.
    out.limit = static_cast<std::uint32_t>(limit->get<std::uint64_t>());
  }
}

// YYYY-MM-DD shape only: 10 bytes, "-" at the 5th and 8th, eight ASCII digits.
bool date_shaped(std::string_view text) {
  // Only the shape is checked: month 13 or day 99 pass, and offsets 4 and 7 are the 5th and 8th
  // bytes.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int digits = 0;
  // With the two dashes in place, exactly eight digits across all ten bytes means every other
  // position is a digit.
  for (char c : text) digits += c >= '0' && c <= '9' ? 1 : 0;
  return digits == 8;
}

std::optional<std::string> non_empty(std::optional<std::string> text) {
  // An empty string means no filter, the same as an absent one.
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The words of the text, split at runs of Unicode white space.
std::vector<std::string> words_of(std::string_view text) {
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

OrderedJson log_entry_json(const store::LogRow& row) {
  auto optional = [](const std::optional<std::string>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); };
  OrderedJson out = OrderedJson::object();
  out["id"] = row.id;
  out["at"] = row.at;
  out["user_id"] = optional(row.user_id);
  out["user_name"] = optional(row.user_name);
  out["action"] = row.action;
  // The category is derived from the action at answer time, not read from the row.
  out["category"] = store::action_category(row.action);
  out["summary_ar"] = row.summary_ar;
  out["entity"] = optional(row.entity);
  out["entity_id"] = optional(row.entity_id);
  out["approved_by"] = optional(row.approved_by);
  out["approval_reason"] = optional(row.approval_reason);
  return out;
}

std::expected<OrderedJson, CommandError> run_log_query(AppState& state, const LogQueryIn& query) {
  auto user = require_permission(state, core::perm::log_view);
  if (!user) return std::unexpected(user.error());
  store::LogFilter filter;
  filter.from = non_empty(query.from);
  filter.to = non_empty(query.to);
  // Either malformed date rejects the whole query before the database lock is taken.
  for (const auto& date : {filter.from, filter.to}) {
    if (date && !date_shaped(*date)) return std::unexpected(CommandError{ErrorCode::invalid, std::string(kBadDateText), std::nullopt});
  }
  filter.user_id = non_empty(query.user_id);
  filter.category = non_empty(query.category);
  if (query.text) filter.words = words_of(*query.text);
  filter.approved_only = query.approved_only;
  filter.before_id = non_empty(query.before_id);
  const std::uint32_t limit = query.limit.value_or(kDefaultPageSize);
  // The page size is clamped to 1..500: no limit gives 100, 0 gives 1, 800 gives 500.
  filter.page_size = limit == 0 ? 1 : limit > kLargestPageSize ? kLargestPageSize : limit;

  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  auto page = store::query_activity_log((*db)->conn, filter);
  // The lock is released before the rows are turned into JSON, so other commands are not held up
  // by the conversion.
  db->release();
  if (!page) return std::unexpected(store_error_to_command_error(page.error()));
  OrderedJson entries = OrderedJson::array();
  for (const store::LogRow& row : page->rows) entries.push_back(log_entry_json(row));
  OrderedJson answer = OrderedJson::object();
  answer["entries"] = std::move(entries);
  answer["has_more"] = page->has_more;
  return answer;
}

void log_query(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto query = arg_optional_record<LogQueryIn>(call, "query");
  if (!query) return;
  // An absent or null `query` argument runs the query with every default: no filters and pages of
  // 100.
  send_own_record(call, run_log_query(*state, query->value_or(LogQueryIn{})));
}

std::expected<OrderedJson, CommandError> list_log_users(AppState& state) {
  auto user = require_permission(state, core::perm::log_view);
  if (!user) return std::unexpected(user.error());
  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  auto names = store::load_staff_names((*db)->conn);
  // Released before a store error is converted and the list is built, as in the log query.
  db->release();
  if (!names) return std::unexpected(store_error_to_command_error(names.error()));
  OrderedJson list = OrderedJson::array();
  for (const store::StaffName& name : *names) {
    OrderedJson item = OrderedJson::object();
    item["id"] = name.id;
    item["full_name"] = name.full_name;
    list.push_back(std::move(item));
  }
  return list;
}

void log_users(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  send_own_record(call, list_log_users(*state));
}

// The commands of this page, handed to the shell through `activity_log_commands`.
constexpr CommandEntry kCommands[] = {
    {"log_query", log_query},
    {"log_users", log_users},
};

}  // namespace

std::span<const CommandEntry> activity_log_commands() { return kCommands; }

}  // namespace zuvo::app
