// The instructor pay records' tables, built once for the files of the group.
#include "app/commands/pay/records.h"

namespace zuvo::app {

template const RecordTable& table_of<store::SalaryIn>();
template const RecordTable& table_of<store::InstructorIn>();
template const RecordTable& table_of<store::AdjustIn>();
template const RecordTable& table_of<store::PayoutIn>();
template const RecordTable& table_of<store::SalaryTerms>();
template const RecordTable& table_of<store::Instructor>();
template const RecordTable& table_of<store::InstructorGroupPay>();
template const RecordTable& table_of<store::InstructorBalance>();
template const RecordTable& table_of<store::EarningRow>();
template const RecordTable& table_of<store::PayoutView>();
template const RecordTable& table_of<store::InstructorStatement>();

}  // namespace zuvo::app
