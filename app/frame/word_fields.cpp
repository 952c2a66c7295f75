// The finance and staff word tables and their one reading.
#include "app/frame/word_fields.h"

#include <array>

namespace zuvo::app {
namespace {

// Plain substring search: a word matches anywhere in the message, including inside a longer word.
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// A rule matches when the message contains its `word` and, if `also` is non-empty, at least one of
// the `also` words; with an empty `also`, `word` alone is enough.
bool meets(const WordField& rule, std::string_view message) {
  if (!contains(message, rule.word)) return false;
  if (rule.also.size() == 0) return true;
  for (std::string_view word : rule.also) {
    if (contains(message, word)) return true;
  }
  return false;
}

// Order matters because the first matching rule wins: the first "البند" rule gives `name` only
// when one of its two extra words also appears, and otherwise the next rule with the same word
// gives `category_id`.
const std::array<WordField, 14> kFinanceWords = {{
    {"الحوالة", "transfer_ref"},
    {"ملاحظة", "note"},
    {"مبلغ", "amount"},
    {"المعدود", "amount"},
    {"رصيد البداية", "amount"},
    {"حسابين", "to_account_id"},
    {"البند", "name", {"اسم", "موجود"}},
    {"البند", "category_id"},
    {"اسماً", "name"},
    {"بهذا الاسم", "name"},
    {"خزينة واحدة", "active"},
    {"تاريخ", "date"},
    {"لم يأتِ", "date"},
    {"طريقة", "method"},
}};

const std::array<WordField, 4> kStaffWords = {{
    {"كلمة المرور", "password"},
    {"اسم المستخدم", "username"},
    {"الاسم الكامل", "full_name"},
    {"مدير نظام", "role"},
}};

}  // namespace

CommandError with_field_from_words(CommandError error, std::span<const WordField> rules) {
  // Any other code, or an error that already names a field, is returned unchanged.
  if ((error.code != ErrorCode::validation && error.code != ErrorCode::not_found) || error.field) return error;
  for (const WordField& rule : rules) {
    if (meets(rule, error.message_ar)) {
      // The field is copied into the error's own string; the rule tables hold only views.
      error.field = std::string(rule.field);
      break;
    }
  }
  return error;
}

CommandError finance_error(const store::StoreError& error) {
  return with_field_from_words(store_error_to_command_error(error), kFinanceWords);
}

CommandError staff_error(const store::StoreError& error) {
  return with_field_from_words(store_error_to_command_error(error), kStaffWords);
}

}  // namespace zuvo::app
