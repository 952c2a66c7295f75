// Applying a student's credit balance to the open dues.
#include "store/payments/student_credit.h"

#include "core/billing.h"
#include "core/dues.h"
#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/dates.h"
#include "store/journal_fields.h"
#include "store/money_overflow.h"
#include "store/pay/hooks.h"
#include "store/payments/open_dues.h"
#include "store/posting.h"
#include "store/store.h"
#include "store/students/student_name.h"
#include "store/students/students.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The label under which earnings on each applied share are recorded.
constexpr std::string_view kAppliedCreditLabel = "رصيد مقدّم مُطبَّق";

// Sums every share first and checks the total for overflow once, so a large plan fails instead of
// wrapping.
StoreResult<core::Dirhams> allocated_total(const std::vector<core::Allocation>& allocations) {
  core::MoneySum total;
  for (const core::Allocation& share : allocations) total.add(share.amount_dh);
  return money_checked(total.total());
}

// One credit_application row per instalment, all pointing at the batch's entry, each earning
// what a percent-collected instructor is owed on it.
StoreResult<void> record_credit_applications(WriteTx& tx, std::string_view student_id, const std::string& name,
                                             const std::vector<core::Allocation>& allocations,
                                             const PostedEntry& entry) {
  // The earnings are dated from the entry's own business date, which can differ from the requested
  // date, so the applications and their pay land on the same day.
  auto day = parse_store_date(entry.business_date);
  if (!day) return std::unexpected(day.error());
  for (const core::Allocation& share : allocations) {
    // A fresh id per instalment serves as both the application's key and the source passed to
    // earn_on_installment.
    const std::string id = core::new_id();
    auto inserted = exec_journaled(
        tx,
        "INSERT INTO credit_application(id, student_id, installment_id, amount_dh, business_date, journal_entry_id, "
        "created_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
        {id, student_id, share.installment_id, share.amount_dh, entry.business_date, entry.id, tx.now_text()},
        "credit_application", id, JournalOp::Insert,
        Fields{{"amount_dh", share.amount_dh}, {"installment_id", share.installment_id}});
    if (!inserted) return std::unexpected(inserted.error());
    if (auto earned =
            earn_on_installment(tx, id, share.installment_id, share.amount_dh, kAppliedCreditLabel, name, *day);
        !earned) {
      return std::unexpected(earned.error());
    }
  }
  return {};
}

}  // namespace

StoreResult<core::Dirhams> apply_student_credit(WriteTx& tx, std::string_view student_id,
                                                const core::CalendarDate& date) {
  auto credit = student_credit_balance(tx.conn(), student_id);
  if (!credit) return std::unexpected(credit.error());
  // A balance of zero or below writes nothing, and neither does having no open instalments below.
  if (credit->value() < 1) return core::kZeroDirhams;
  auto dues = open_installments(tx.conn(), student_id);
  if (!dues) return std::unexpected(dues.error());
  if (dues->empty()) return core::kZeroDirhams;

  // The entry moves the sum of the plan's allocations, not the whole credit, so any part the plan
  // leaves unallocated stays on the student's advance.
  const core::AllocationPlan plan = core::allocate_payment(*credit, *dues);
  auto total = allocated_total(plan.allocations);
  if (!total) return std::unexpected(total.error());
  // A plan that allocates nothing returns zero before any write.
  if (total->value() < 1) return core::kZeroDirhams;
  auto name = load_student_name(tx.conn(), student_id);
  if (!name) return std::unexpected(name.error());

  const std::string student(student_id);
  // Debits the student's advance and credits their receivable by the same total, so the entry
  // balances and the dues it settles are paid out of the credit.
  std::vector<core::JournalLine> lines = {
      core::JournalLine{.student_id = student, .debit_dh = *total, .account = core::kStudentsAdvance},
      core::JournalLine{.student_id = student, .credit_dh = *total, .account = core::kStudentsReceivable},
  };
  // Posted without an approval id. The returned entry carries the business date it actually landed
  // on.
  auto entry = post_entry(tx, core::EntryKind::credit_apply, "تسوية مستحقات " + *name + " من رصيده المقدّم",
                          std::move(lines), date, std::nullopt);
  if (!entry) return std::unexpected(entry.error());
  if (auto recorded = record_credit_applications(tx, student_id, *name, plan.allocations, *entry); !recorded) {
    return std::unexpected(recorded.error());
  }
  const std::string summary = core::fill_template(activity::kSummaryCreditApply, {core::money_text(*total), *name});
  if (auto logged = append_activity_log(tx, activity::kCreditApply, "student", student_id, summary); !logged) {
    return std::unexpected(logged.error());
  }
  // Returns the amount applied, which equals what the entry moved.
  return *total;
}

}  // namespace zuvo::store
