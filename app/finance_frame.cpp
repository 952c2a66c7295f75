// finance_error: store failures of the finance commands as error records with their field.
#include "app/finance_frame.h"

#include <array>
#include <string_view>

namespace zuvo::app {
namespace {

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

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
    if (rule.word == "البند") {
      return std::string(contains(message, "اسم") || contains(message, "موجود") ? "name" : "category_id");
    }
    return std::string(rule.field);
  }
  return std::nullopt;
}

}  // namespace

CommandError finance_error(const store::StoreError& error) {
  CommandError out = store_error_to_command_error(error);
  if (out.code != ErrorCode::validation) return out;
  out.field = field_of(out.message_ar);
  if (contains(out.message_ar, "لم يُعثر")) {
    out.code = ErrorCode::not_found;
  } else if (contains(out.message_ar, "مُقفلة لهذا اليوم من قبل")) {
    out.code = ErrorCode::period_locked;
  }
  return out;
}

}  // namespace zuvo::app
