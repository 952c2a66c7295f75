// finance_error: the code from the kind of the store's refusal, and the field the page marks, read
// from its message.
#include <gtest/gtest.h>

#include "app/frame/word_fields.h"

namespace zuvo::app {
namespace {

TEST(FinanceError, CodeFromTheRefusalAndFieldFromTheMessage) {
  using store::RefusalKind;
  // Each case feeds in a domain refusal with the given message and kind. The kind defaults to
  // rule, which is expected to map to validation.
  struct Case {
    const char* message;
    ErrorCode code;
    std::optional<std::string> field;
    RefusalKind kind = RefusalKind::rule;
  };
  // The error code follows the refusal kind alone, while the field is read from the message text.
  // Rows with std::nullopt require that no field is marked, including unrecognised English texts.
  const Case cases[] = {
      {"لم يُعثر على الحساب.", ErrorCode::not_found, std::nullopt, RefusalKind::not_found},
      {"لم يُعثر على البند.", ErrorCode::not_found, "category_id", RefusalKind::not_found},
      {"هذه الخزينة مُقفلة لهذا اليوم من قبل.", ErrorCode::period_locked, std::nullopt, RefusalKind::period_locked},
      {"هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.", ErrorCode::period_locked, std::nullopt,
       RefusalKind::period_locked},
      // The words alone never choose the code: a rule refusal that says "not found" stays one.
      {"لم يُعثر على الحساب.", ErrorCode::validation, std::nullopt},
      {"هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.", ErrorCode::validation, std::nullopt},
      {"اكتب المبلغ المعدود (صفر أو أكثر).", ErrorCode::validation, "amount"},
      {"اختر حسابين مختلفين.", ErrorCode::validation, "to_account_id"},
      {"يجب أن تبقى خزينة واحدة على الأقل.", ErrorCode::validation, "active"},
      {"لا يمكن إقفال يوم لم يأتِ بعد.", ErrorCode::validation, "date"},
      {"اكتب رقم الحوالة أو مرجعها.", ErrorCode::validation, "transfer_ref"},
      {"الحوالة تكون من حساب مصرفي.", ErrorCode::validation, "transfer_ref"},
      {"هذا البند موجود.", ErrorCode::validation, "name"},
      {"اكتب اسم البند.", ErrorCode::validation, "name"},
      {"البند «صيانة» موقوف.", ErrorCode::validation, "category_id"},
      {"لا يمكن إضافة بنود أخرى.", ErrorCode::validation, std::nullopt},
      {"اكتب اسماً للحساب.", ErrorCode::validation, "name"},
      {"يوجد حساب بهذا الاسم.", ErrorCode::validation, "name"},
      {"رصيد البداية مُدخل من قبل.", ErrorCode::validation, "amount"},
      {"يوجد فرق؛ اكتب ملاحظة توضّح السبب.", ErrorCode::validation, "note"},
      {"طريقة الدفع غير معروفة.", ErrorCode::validation, "method"},
      {"المبلغ أكبر مما في «الخزينة»؛ فيها 0.000 د.ل فقط.", ErrorCode::validation, "amount"},
      {"التاريخ غير صحيح.", ErrorCode::validation, "date"},
      {"هذا اليوم غير مُقفَل.", ErrorCode::validation, std::nullopt},
      // English texts: ledger errors, commit checks, the guard's unreadable date.
      {"an unsealed journal entry was left open", ErrorCode::validation, std::nullopt},
      {"3 writes but 2 change-journal rows", ErrorCode::validation, std::nullopt},
      {"bad business date 2024-3-1", ErrorCode::validation, std::nullopt},
      // An account's own name can carry one of the words.
      {"الحساب «ملاحظة» موقوف.", ErrorCode::validation, "note"},
  };
  // SCOPED_TRACE tags each failure with its message, so a failing row can be found among the many
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Every case also checks that the message passes through unchanged into message_ar.
    CommandError got = finance_error(store::StoreError::domain(c.message, std::nullopt, c.kind));
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.message_ar, c.message);
    EXPECT_EQ(got.field, c.field);
  }
}

TEST(FinanceError, EngineErrorsStayInternal) {
  // An engine failure from SQLite maps to internal. Its English text is replaced by
  // kInternalErrorText and no field is marked, so engine wording never reaches the page.
  CommandError got = finance_error(store::StoreError::sqlite({19, 1811, "journal entries are append-only"}));
  EXPECT_EQ(got.code, ErrorCode::internal);
  EXPECT_EQ(got.message_ar, kInternalErrorText);
  EXPECT_EQ(got.field, std::nullopt);
}

}  // namespace
}  // namespace zuvo::app
