// Posting a charge with its instalments.
#include "store/enroll/charges.h"

#include "core/billing_text.h"
#include "core/ids.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/money_overflow.h"
#include "store/pay/hooks.h"
#include "store/payments/student_credit.h"
#include "store/posting.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Dr 1300 net (when above 0), Cr income gross, Dr 4500 discount (when above 0).
std::vector<core::JournalLine> charge_lines(const NewCharge& charge, core::Dirhams net) {
  // Every line carries the student and the group as dimensions.
  auto line = [&](core::AccountCode account, core::Dirhams debit, core::Dirhams credit) {
    return core::JournalLine{.student_id = charge.student_id,
                             .group_id = charge.group_id,
                             .debit_dh = debit,
                             .credit_dh = credit,
                             .account = account};
  };
  std::vector<core::JournalLine> lines;
  // Example: gross 1000 with discount 200 gives Dr 1300 800, Cr income 1000 and Dr 4500 200, so
  // each side totals 1000. A full discount leaves net 0 and no receivable line.
  if (net.is_positive()) lines.push_back(line(core::kStudentsReceivable, net, core::kZeroDirhams));
  core::JournalLine income = line(core::charge_income_account(charge.kind), core::kZeroDirhams, charge.gross_dh);
  // Only the income line names the fee item.
  income.fee_item_id = charge.fee_item_id;
  lines.push_back(std::move(income));
  if (charge.discount_dh.is_positive())
    lines.push_back(line(core::kDiscountsGiven, charge.discount_dh, core::kZeroDirhams));
  return lines;
}

StoreResult<void> insert_charge_row(WriteTx& tx, const std::string& id, const NewCharge& charge, core::Dirhams net,
                                    const std::string& entry_id) {
  const std::string_view kind = core::charge_kind_text(charge.kind);
  // Writes the charge row and its change-journal entry, with the net stored beside gross and
  // discount.
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, fee_item_id, label_ar, gross_dh, "
      "discount_dh, net_dh, discount_reason, approval_id, journal_entry_id, created_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
      {id, charge.student_id, charge.enrollment_id, kind, charge.period_month, charge.fee_item_id, charge.label,
       charge.gross_dh, charge.discount_dh, net, charge.discount_reason, charge.approval_id, entry_id, tx.now_text()},
      "charge", id, JournalOp::Insert, Fields{{"kind", kind}, {"net_dh", net}});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

StoreResult<void> insert_installments(WriteTx& tx, const std::string& charge_id, const NewCharge& charge) {
  // The total count goes into every instalment's label together with that instalment's seq.
  const std::size_t count = charge.installments.size();
  // One row per planned instalment, each with its own id; an empty plan writes none.
  for (const core::PlannedInstallment& due : charge.installments) {
    const std::string id = core::new_id();
    const std::string due_date = core::format_date(due.due_date);
    auto inserted = exec_journaled(
        tx,
        "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7)",
        {id, charge_id, charge.student_id, due.seq, due_date, due.amount_dh,
         core::installment_label(charge.label, due.seq, count)},
        "installment", id, JournalOp::Insert, Fields{{"amount_dh", due.amount_dh}, {"due_date", due_date}});
    if (!inserted) return std::unexpected(inserted.error());
  }
  return {};
}

}  // namespace

StoreResult<std::string> post_charge(WriteTx& tx, const NewCharge& charge) {
  // Net is gross minus discount; a result out of range is refused before anything is posted.
  auto net = money_checked(core::checked_sub(charge.gross_dh, charge.discount_dh));
  if (!net) return std::unexpected(net.error());
  // The entry is posted first so the charge row can store its id.
  auto entry = post_entry(tx, core::EntryKind::charge, charge.label, charge_lines(charge, *net), charge.posting_date,
                          charge.approval_id);
  if (!entry) return std::unexpected(entry.error());

  const std::string id = core::new_id();
  if (auto row = insert_charge_row(tx, id, charge, *net, entry->id); !row) return std::unexpected(row.error());
  // Instalments are written after the charge row that they point to.
  if (auto dues = insert_installments(tx, id, charge); !dues) return std::unexpected(dues.error());

  // Only what the group teaches earns percent-billed pay; fee items never do.
  if (charge.kind != core::ChargeKind::fee_item) {
    // The posting date also serves as the earning's business date.
    BilledCharge billed{.group_id = charge.group_id,
                        .charge_id = id,
                        .kind = std::string(core::charge_kind_text(charge.kind)),
                        .net = *net,
                        .label = charge.label,
                        .student_id = charge.student_id,
                        .business_date = charge.posting_date};
    if (auto earned = earn_on_charge(tx, billed); !earned) return std::unexpected(earned.error());
  }
  // Credit is applied last, after this charge's instalments exist, so the credit can go to what
  // the charge has just made open.
  if (auto applied = apply_student_credit(tx, charge.student_id, charge.posting_date); !applied) {
    return std::unexpected(applied.error());
  }
  return id;
}

}  // namespace zuvo::store
