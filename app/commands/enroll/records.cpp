// The enrolment records' tables, built once for the files of the group.
#include "app/commands/enroll/records.h"

namespace zuvo::app {

template const RecordTable& table_of<store::DiscountIn>();
template const RecordTable& table_of<store::FeeIn>();
template const RecordTable& table_of<store::FirstPaymentIn>();
template const RecordTable& table_of<store::EnrollIn>();
template const RecordTable& table_of<core::PlannedInstallment>();
template const RecordTable& table_of<core::QuoteLine>();
template const RecordTable& table_of<core::EnrollQuote>();
template const RecordTable& table_of<MonthlyQuote>();
template const RecordTable& table_of<EnrollPreview>();
template const RecordTable& table_of<EnrollmentRef>();
template const RecordTable& table_of<Enrolled>();

}  // namespace zuvo::app
