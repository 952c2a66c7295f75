// The activity log: one readable row per user action, appended inside the action's own write
// transaction (so it exists exactly when the action committed), and the vocabulary of action keys,
// categories and Arabic summary templates that every subsystem writes with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// Appends one row (new id, `at` = the transaction's timestamp, `user_id` = the transaction's user)
// and journals it (entity "activity_log", op insert, fields {"action"}), counted as one write.
StoreResult<void> append_activity_log(WriteTx& tx, std::string_view action, std::optional<std::string_view> entity,
                                      std::optional<std::string_view> entity_id, std::string_view summary_ar,
                                      std::optional<std::string_view> approval_id = std::nullopt);

namespace activity {

// ---- action keys
inline constexpr std::string_view kAuthLogin = "auth.login";
inline constexpr std::string_view kAuthLocked = "auth.locked";
inline constexpr std::string_view kStaffCreate = "staff.create";
inline constexpr std::string_view kStaffUpdate = "staff.update";
inline constexpr std::string_view kStaffPasswordReset = "staff.password_reset";
inline constexpr std::string_view kInstructorCreate = "instructor.create";
inline constexpr std::string_view kInstructorUpdate = "instructor.update";
inline constexpr std::string_view kInstructorSalary = "instructor.salary";
inline constexpr std::string_view kCourseCreate = "course.create";
inline constexpr std::string_view kCourseUpdate = "course.update";
inline constexpr std::string_view kRoomCreate = "room.create";
inline constexpr std::string_view kRoomUpdate = "room.update";
inline constexpr std::string_view kGroupCreate = "group.create";
inline constexpr std::string_view kGroupUpdate = "group.update";
inline constexpr std::string_view kGroupStatus = "group.status";
inline constexpr std::string_view kStudentCreate = "student.create";
inline constexpr std::string_view kEnroll = "enroll";
inline constexpr std::string_view kPayout = "payout";
inline constexpr std::string_view kEarningAdjust = "earning.adjust";
inline constexpr std::string_view kInstructorPayDaily = "instructor_pay.daily";
inline constexpr std::string_view kSalaryAccrue = "salary.accrue";
inline constexpr std::string_view kPayment = "payment";
inline constexpr std::string_view kPaymentVoid = "payment.void";
inline constexpr std::string_view kCreditApply = "credit.apply";
inline constexpr std::string_view kCreditRefund = "credit.refund";
inline constexpr std::string_view kExpense = "expense";
inline constexpr std::string_view kExpenseReverse = "expense.reverse";
inline constexpr std::string_view kExpenseCategoryCreate = "expense_category.create";
inline constexpr std::string_view kExpenseCategoryUpdate = "expense_category.update";
inline constexpr std::string_view kTransfer = "transfer";
inline constexpr std::string_view kCashClose = "cash.close";
inline constexpr std::string_view kPeriodLock = "period.lock";
inline constexpr std::string_view kPeriodReopen = "period.reopen";
inline constexpr std::string_view kMoneyAccountCreate = "money_account.create";
inline constexpr std::string_view kMoneyAccountUpdate = "money_account.update";
inline constexpr std::string_view kMoneyAccountOpening = "money_account.opening";
inline constexpr std::string_view kCenterUpdate = "center.update";
inline constexpr std::string_view kPrefsUpdate = "prefs.update";

// The key's prefix: the text before the first full stop, or the whole key.
std::string_view action_prefix(std::string_view action);
// The category the activity-log page shows for a key's prefix: "users", "people", "catalog",
// "students", "pay", "money" or "settings"; none for a prefix outside the vocabulary.
std::optional<std::string_view> action_category(std::string_view action);

// ---- summary templates; each "{}" is filled in order by core::fill_template
inline constexpr std::string_view kSummaryInstructorCreate = "إضافة {} {}";         // kind word, name
inline constexpr std::string_view kSummaryInstructorUpdate = "تعديل بيانات {} {}";  // kind word, name
inline constexpr std::string_view kSummaryInstructorSalary =
    "راتب {} {}: {} د.ل شهرياً من {}";                                                 // kind word, name, salary, start
inline constexpr std::string_view kSummaryInstructorSalaryStop = "إيقاف راتب {} {}";  // kind word, name
inline constexpr std::string_view kSummaryCourseCreate = "إضافة الدورة {}";
inline constexpr std::string_view kSummaryCourseUpdate = "تعديل الدورة {}";
inline constexpr std::string_view kSummaryRoomCreate = "إضافة القاعة {}";
inline constexpr std::string_view kSummaryRoomUpdate = "تعديل القاعة {}";
inline constexpr std::string_view kSummaryGroupSave = "{} المجموعة {}";          // kWordAdd / kWordEdit, group name
inline constexpr std::string_view kSummaryGroupStatus = "المجموعة {}: {} ← {}";  // name, status word before, after
inline constexpr std::string_view kSummaryReasonSuffix = " — {}";  // appended with a reason where one was given
inline constexpr std::string_view kSummaryStudentCreate = "تسجيل الطالب {} برقم {}";  // full name, student number
inline constexpr std::string_view kSummaryEnroll =
    "تسجيل في {} بمبلغ {}";  // group label (two names joined by kLabelJoin), amount
inline constexpr std::string_view kSummaryPayout =
    "صرف {} {} {} — سند {}";  // amount, kToInstructor/kToStaff, name, voucher
inline constexpr std::string_view kSummaryEarningBonus =
    "مكافأة {} د.ل {} {} — {}";  // amount, kToInstructor/kToStaff, name, reason
inline constexpr std::string_view kSummaryEarningDeduction =
    "خصم {} د.ل من {} {} — {}";  // amount, kind word, name, reason
inline constexpr std::string_view kSummaryInstructorPayDaily = "احتساب الحصص المنعقدة ({}) وأجور المدرّبين ({})";
inline constexpr std::string_view kSummarySalaryAccrue = "احتساب الرواتب الشهرية ({})";
inline constexpr std::string_view kSummaryPayment = "قبض {} من {} — إيصال {}";  // amount, student name, receipt number
inline constexpr std::string_view kSummaryPaymentVoid =
    "إلغاء الإيصال {} ({} د.ل) للطالب {} — {}";  // receipt, amount, student, reason
inline constexpr std::string_view kSummaryCreditApply = "تسوية {} د.ل من الرصيد المقدّم لـ{}";  // amount, student name
inline constexpr std::string_view kSummaryCreditRefund =
    "ردّ {} د.ل من الرصيد المقدّم إلى {} — سند {} — {}";                             // amount, student, voucher, reason
inline constexpr std::string_view kSummaryExpense = "مصروف {} د.ل — {} — سند {}";  // amount, category name, voucher
inline constexpr std::string_view kSummaryExpenseReverse = "عكس المصروف {} ({} د.ل) — {}";  // voucher, amount, reason
inline constexpr std::string_view kSummaryExpenseCategoryCreate = "إضافة بند المصروفات «{}»";
inline constexpr std::string_view kSummaryExpenseCategoryUpdate = "تعديل بند المصروفات «{}»";
inline constexpr std::string_view kSummaryTransfer = "تحويل {} د.ل من «{}» إلى «{}»";  // amount, from, to
inline constexpr std::string_view kSummaryCashCloseDifference =
    "إقفال «{}» يوم {}: المتوقع {} والمعدود {} والفرق {} د.ل";
inline constexpr std::string_view kSummaryCashCloseMatched =
    "إقفال «{}» يوم {}: مطابق ({} د.ل)";  // account, date, counted
inline constexpr std::string_view kSummaryPeriodLock = "إقفال الفترة حتى {}";
inline constexpr std::string_view kSummaryPeriodReopen = "إعادة فتح يوم {} — {}";  // date, reason
inline constexpr std::string_view kSummaryMoneyAccountCreate =
    "إضافة {} «{}»";  // kWordCashBox / kWordBankAccount, name
inline constexpr std::string_view kSummaryMoneyAccountUpdate = "تعديل الحساب «{}»";
inline constexpr std::string_view kSummaryMoneyAccountOpening = "رصيد البداية لـ«{}»: {} د.ل";  // account, amount
inline constexpr std::string_view kSummaryCenterUpdate = "تعديل ملف المركز: {}";  // changed parts joined by kPartsJoin
inline constexpr std::string_view kSummaryCenterCreate = "إنشاء ملف المركز";
inline constexpr std::string_view kSummaryPrefsUpdate = "تعديل إعدادات العرض";

// ---- words filled into the templates
inline constexpr std::string_view kKindInstructor = "المدرّب";
inline constexpr std::string_view kKindStaff = "الموظف";
inline constexpr std::string_view kToInstructor = "للمدرّب";
inline constexpr std::string_view kToStaff = "للموظف";
inline constexpr std::string_view kWordAdd = "إضافة";
inline constexpr std::string_view kWordEdit = "تعديل";
inline constexpr std::string_view kStatusPlanned = "مخطّطة";
inline constexpr std::string_view kStatusOpen = "مفتوحة";
inline constexpr std::string_view kStatusCompleted = "منتهية";
inline constexpr std::string_view kStatusCancelled = "ملغاة";
inline constexpr std::string_view kWordCashBox = "خزينة";
inline constexpr std::string_view kWordBankAccount = "حساب مصرفي";
inline constexpr std::string_view kLabelJoin = " — ";
inline constexpr std::string_view kPartsJoin = "، ";
inline constexpr std::string_view kCenterPartName = "الاسم";
inline constexpr std::string_view kCenterPartLogo = "الشعار";
inline constexpr std::string_view kCenterPartColour = "اللون";
inline constexpr std::string_view kCenterPartContact = "بيانات الاتصال";
inline constexpr std::string_view kCenterPartReceipt = "نص الإيصال";
inline constexpr std::string_view kCenterPartPrinting = "الطباعة والأرقام";
inline constexpr std::string_view kCenterPartPolicies = "سياسات الرسوم والاسترجاع";
// The entity id of every center.update row.
inline constexpr std::string_view kCenterEntityId = "center";

}  // namespace activity
}  // namespace zuvo::store
