// finance_error (store failures as error records with their field), date arguments and bounds,
// and the array form of the finance input records.
#include "app/finance_frame.h"

#include <array>
#include <string_view>

namespace zuvo::app {
namespace {

// A plain byte search: an Arabic word matches when its UTF-8 bytes occur anywhere in the message,
// with no regard for word boundaries.
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Rules are tried in array order and the first hit decides, so a message holding both "مبلغ" and
// "تاريخ" gives "amount", because that rule comes earlier. A message matching no word gives no
// field.
std::optional<std::string> field_of(std::string_view message) {
  struct Rule {
    std::string_view word;
    std::string_view field;
  };
  // The first rule whose word the message contains wins; "البند" is handled in its place.
  constexpr std::array<Rule, 13> rules = {{
      {"الحوالة", "transfer_ref"},
      {"ملاحظة", "note"},
      {"مبلغ", "amount"},
      {"المعدود", "amount"},
      {"رصيد البداية", "amount"},
      {"حسابين", "to_account_id"},
      {"البند", ""},
      {"اسماً", "name"},
      {"بهذا الاسم", "name"},
      {"خزينة واحدة", "active"},
      {"تاريخ", "date"},
      {"لم يأتِ", "date"},
      {"طريقة", "method"},
  }};
  for (const Rule& rule : rules) {
    if (!contains(message, rule.word)) continue;
    // The empty field stored for this word is never returned. "اسم" or "موجود" anywhere in the
    // message selects "name"; otherwise the message is taken to be about the category.
    if (rule.word == "البند") {
      return std::string(contains(message, "اسم") || contains(message, "موجود") ? "name" : "category_id");
    }
    return std::string(rule.field);
  }
  return std::nullopt;
}

}  // namespace

// Codes other than validation pass through untouched. For validation, the field is set first, so a
// message that becomes not_found or period_locked keeps the field its words named.
CommandError finance_error(const store::StoreError& error) {
  CommandError out = store_error_to_command_error(error);
  if (out.code != ErrorCode::validation) return out;
  out.field = field_of(out.message_ar);
  // Tested before the period-lock words, so a message holding both becomes not_found.
  if (contains(out.message_ar, "لم يُعثر")) {
    out.code = ErrorCode::not_found;
  } else if (contains(out.message_ar, "مُقفلة لهذا اليوم من قبل")) {
    out.code = ErrorCode::period_locked;
  }
  return out;
}

std::expected<core::CalendarDate, CommandError> read_date_arg(std::string_view text) {
  auto date = core::parse_date(text);
  if (!date) return std::unexpected(validation_error("التاريخ غير صحيح.", "date"));
  return *date;
}

// An empty string counts as no bound, like an absent one. A valid date comes back as format_date's
// text for the parsed day, not as the text that was sent.
std::expected<std::optional<std::string>, CommandError> parse_date_bound(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::optional<std::string>{};
  auto date = read_date_arg(*text);
  if (!date) return std::unexpected(date.error());
  return std::optional<std::string>(core::format_date(*date));
}

}  // namespace zuvo::app
