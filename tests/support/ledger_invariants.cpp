// Each invariant is one query counting what breaks it, so a failure names the rule and the count.
#include "tests/support/ledger_invariants.h"

#include <string_view>

#include "store/connection.h"
#include "tests/support/books_checks.h"
#include "tests/support/day_totals.h"

namespace zuvo::test {
namespace {

struct Invariant {
  std::string_view name;
  std::string_view violations;  // a query giving the number of rows that break it
};

constexpr std::string_view kIntegrity = "SELECT count(*) FROM pragma_integrity_check() WHERE integrity_check <> 'ok'";
constexpr std::string_view kTrialBalance =
    "SELECT (SELECT coalesce(sum(debit_dh) - sum(credit_dh), 0) "
    "FROM journal_line) <> 0";
// Per student: the receivable on 1300 against the charges (instalments) less the allocations of
// valid payments and the credit applied and not taken back.
constexpr std::string_view kStudentDues =
    "WITH ledger AS (SELECT student_id, sum(debit_dh - credit_dh) AS owed FROM journal_line "
    "WHERE account_code = 1300 GROUP BY student_id), "
    "rows AS (SELECT s.id AS student_id, "
    "coalesce((SELECT sum(i.amount_dh) FROM installment i WHERE i.student_id = s.id), 0) - "
    "coalesce((SELECT sum(a.amount_dh) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id "
    "JOIN installment i ON i.id = a.installment_id WHERE i.student_id = s.id AND p.status = 'valid'), 0) - "
    "coalesce((SELECT sum(c.amount_dh) FROM credit_application c WHERE c.student_id = s.id "
    "AND c.reversed_entry_id IS NULL), 0) AS owed FROM student s) "
    "SELECT count(*) FROM rows r LEFT JOIN ledger l ON l.student_id = r.student_id "
    "WHERE coalesce(l.owed, 0) <> r.owed";
constexpr std::string_view kCreditBelowZero =
    "SELECT count(*) FROM (SELECT student_id FROM journal_line WHERE account_code = 2200 "
    "GROUP BY student_id HAVING sum(credit_dh - debit_dh) < 0)";
// Per series and type: numbers 1..n, each once, and the series' next number n + 1.
constexpr std::string_view kDocumentGaps =
    "SELECT count(*) FROM (SELECT series, doc_type, count(*) AS n, count(DISTINCT number) AS distinct_n, "
    "min(number) AS lo, max(number) AS hi FROM document GROUP BY series, doc_type) d "
    "LEFT JOIN doc_series s ON s.series = d.series AND s.doc_type = d.doc_type "
    "WHERE d.n <> d.hi OR d.distinct_n <> d.n OR d.lo <> 1 OR s.next_no IS NULL OR s.next_no <> d.hi + 1";

constexpr Invariant kInvariants[] = {
    {"integrity check", kIntegrity},
    {"unsealed entries", kUnsealedEntries},
    {"unbalanced entries", kUnbalancedEntries},
    {"trial balance not zero", kTrialBalance},
    {"student dues off charges, allocations and credit", kStudentDues},
    {"student credit below zero", kCreditBelowZero},
    {"kept day totals off the lines", kDayTotalsOffTheLines},
    {"kept paid amounts off the rows", kPaidAmountsOffTheRows},
    {"document numbers with gaps", kDocumentGaps},
};

}  // namespace

std::vector<std::string> broken_ledger_invariants(store::Connection& conn) {
  std::vector<std::string> broken;
  for (const Invariant& invariant : kInvariants) {
    auto found = conn.query_int(invariant.violations);
    if (!found) {
      broken.push_back(std::string(invariant.name) + ": " + found.error().display());
    } else if (*found != 0) {
      broken.push_back(std::string(invariant.name) + ": " + std::to_string(*found));
    }
  }
  return broken;
}

}  // namespace zuvo::test
