// The activity-log page's queries. One fixed statement serves every combination of filters: an
// absent filter is bound as NULL (or an empty list) and its condition then holds for every row.
#include "store/staff/activity_log_query.h"

#include <array>

#include "store/connection.h"
#include "store/journal_fields.h"

namespace zuvo::store {
namespace {

struct Category {
  std::string_view name;
  std::span<const std::string_view> prefixes;
};

constexpr std::string_view kMoney[] = {"payment",  "credit", "expense", "expense_category",
                                       "transfer", "cash",   "period",  "money_account"};
constexpr std::string_view kPay[] = {"payout", "earning", "salary", "instructor_pay"};
constexpr std::string_view kStudents[] = {"student", "enroll", "enrollment"};
constexpr std::string_view kCatalog[] = {"course", "room", "group", "session"};
constexpr std::string_view kPeople[] = {"instructor"};
constexpr std::string_view kUsers[] = {"staff", "auth"};

constexpr Category kCategories[] = {
    {"money", kMoney},   {"pay", kPay},     {"students", kStudents}, {"catalog", kCatalog},
    {"people", kPeople}, {"users", kUsers}, {"settings", {}},
};

template <class Texts>
std::string json_text_array(const Texts& texts) {
  std::string out = "[";
  for (const auto& text : texts) {
    if (out.size() > 1) out.push_back(',');
    append_json_string(out, text);
  }
  out.push_back(']');
  return out;
}

// ?1 from, ?2 to (business dates; the business day starts at 22:00 UTC the day before);
// ?3 user mode (0 any, 1 no acting user, 2 the user ?4); ?5 category mode (0 any, 1 the prefix
// is in the list ?6, 2 it is not); ?7 approved rows only; ?8 the search words, every one of which
// must occur in the summary or the acting user's name (ASCII letters in either case); ?9 the page
// boundary; ?10 the limit. The words are found with instr, not LIKE: a LIKE pattern has a length
// limit, and a long search text must not turn into an engine error.
constexpr std::string_view kPageQuery =
    R"(SELECT l.id, l.at, l.user_id, u.full_name, l.action, l.summary_ar, l.entity, l.entity_id, au.full_name, a.reason
  FROM activity_log l
  LEFT JOIN staff_user u ON u.id = l.user_id
  LEFT JOIN approval a ON a.id = l.approval_id
  LEFT JOIN staff_user au ON au.id = a.approved_by
 WHERE (?1 IS NULL OR l.at >= strftime('%Y-%m-%dT%H:%M:%fZ', ?1, '-2 hours'))
   AND (?2 IS NULL OR l.at < strftime('%Y-%m-%dT%H:%M:%fZ', ?2, '+1 day', '-2 hours'))
   AND (?3 = 0 OR (?3 = 1 AND l.user_id IS NULL) OR (?3 = 2 AND l.user_id = ?4))
   AND (?5 = 0 OR (substr(l.action, 1, instr(l.action || '.', '.') - 1) IN (SELECT value FROM json_each(?6))) = (?5 = 1))
   AND (?7 = 0 OR l.approval_id IS NOT NULL)
   AND NOT EXISTS (SELECT 1 FROM json_each(?8) w
                    WHERE instr(lower(l.summary_ar), lower(w.value)) = 0
                      AND instr(lower(coalesce(u.full_name, '')), lower(w.value)) = 0)
   AND (?9 IS NULL OR l.id < ?9)
 ORDER BY l.id DESC LIMIT ?10)";

LogRow read_log_row(Row& row) {
  LogRow out;
  out.id = row.text(0);
  out.at = row.text(1);
  out.user_id = row.opt_text(2);
  out.user_name = row.opt_text(3);
  out.action = row.text(4);
  out.category = action_category(out.action);
  out.summary_ar = row.text(5);
  out.entity = row.opt_text(6);
  out.entity_id = row.opt_text(7);
  out.approved_by = row.opt_text(8);
  out.approval_reason = row.opt_text(9);
  return out;
}

}  // namespace

std::string_view action_category(std::string_view action) {
  const std::string_view prefix = action.substr(0, action.find('.'));
  for (const Category& category : kCategories) {
    for (std::string_view candidate : category.prefixes) {
      if (candidate == prefix) return category.name;
    }
  }
  return "settings";
}

std::span<const std::string_view> category_prefixes(std::string_view name) {
  for (const Category& category : kCategories) {
    if (category.name == name) return category.prefixes;
  }
  return {};
}

bool is_category(std::string_view name) {
  for (const Category& category : kCategories) {
    if (category.name == name) return true;
  }
  return false;
}

StoreResult<LogPage> query_activity_log(Connection& conn, const LogFilter& filter) {
  int category_mode = 0;
  std::string category_list = "[]";
  if (filter.category) {
    if (!is_category(*filter.category)) return LogPage{};
    if (*filter.category == "settings") {
      std::vector<std::string_view> listed;
      for (const Category& category : kCategories)
        listed.insert(listed.end(), category.prefixes.begin(), category.prefixes.end());
      category_mode = 2;
      category_list = json_text_array(listed);
    } else {
      category_mode = 1;
      category_list = json_text_array(category_prefixes(*filter.category));
    }
  }
  int user_mode = 0;
  if (filter.user_id) user_mode = *filter.user_id == "system" ? 1 : 2;
  const std::string pattern_list = json_text_array(filter.words);

  auto rows =
      conn.query(kPageQuery,
                 {filter.from, filter.to, user_mode, filter.user_id, category_mode, category_list, filter.approved_only,
                  pattern_list, filter.before_id, static_cast<std::int64_t>(filter.page_size) + 1},
                 read_log_row);
  if (!rows) return std::unexpected(rows.error());
  LogPage page;
  page.has_more = rows->size() > filter.page_size;
  if (page.has_more) rows->resize(filter.page_size);
  page.rows = std::move(*rows);
  return page;
}

StoreResult<std::vector<StaffName>> load_staff_names(Connection& conn) {
  return conn.query("SELECT id, full_name FROM staff_user ORDER BY full_name", {}, [](Row& row) {
    return StaffName{row.text(0), row.text(1)};
  });
}

}  // namespace zuvo::store
