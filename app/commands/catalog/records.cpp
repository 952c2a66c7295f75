// The catalogue records' tables, built once for the files of the group.
#include "app/commands/catalog/records.h"

namespace zuvo::app {

template const RecordTable& table_of<store::CourseIn>();
template const RecordTable& table_of<store::Course>();
template const RecordTable& table_of<store::RoomIn>();
template const RecordTable& table_of<store::Room>();
template const RecordTable& table_of<store::FeeItem>();
template const RecordTable& table_of<store::DiscountType>();

}  // namespace zuvo::app
