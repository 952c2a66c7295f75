// Reading the activity log for its page: one page of rows, newest first, filtered by business
// days, acting user, category, approval and words; the staff list for the user filter; and the
// categories that the first word of an action key decides.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// "money", "pay", "students", "catalog", "people", "users", or "settings" for any other prefix.
std::string_view action_category(std::string_view action);
// The prefixes of a category in table order; empty for "settings" and for unknown names.
std::span<const std::string_view> category_prefixes(std::string_view category);
// Whether `name` is one of the seven category names (exactly).
bool is_category(std::string_view name);

struct LogFilter {
  std::optional<std::string> from;      // business date YYYY-MM-DD, inclusive
  std::optional<std::string> to;        // business date, inclusive
  std::optional<std::string> user_id;   // "system": rows without an acting user
  std::optional<std::string> category;  // one of the seven names
  std::vector<std::string> words;       // each must occur in the summary or the user's name
  bool approved_only = false;
  std::optional<std::string> before_id;
  std::uint32_t page_size = 100;  // 1 to 500
};

struct LogRow {
  std::string id;
  std::string at;
  std::optional<std::string> user_id;
  std::optional<std::string> user_name;
  std::string action;
  std::string_view category;  // the action's category (one of the seven names)
  std::string summary_ar;
  std::optional<std::string> entity;
  std::optional<std::string> entity_id;
  std::optional<std::string> approved_by;
  std::optional<std::string> approval_reason;
};

struct LogPage {
  std::vector<LogRow> rows;
  bool has_more = false;
};

// One page; a category that is not one of the seven names gives an empty page without a query.
StoreResult<LogPage> query_activity_log(Connection& conn, const LogFilter& filter);

struct StaffName {
  std::string id;
  std::string full_name;
};
// Every account, active or disabled, by full name in byte order.
StoreResult<std::vector<StaffName>> load_staff_names(Connection& conn);

}  // namespace zuvo::store
