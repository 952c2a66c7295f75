// The class group records' tables, built once for the files of the group.
#include "app/commands/class_groups/records.h"

namespace zuvo::app {

template const RecordTable& table_of<store::SlotIn>();
template const RecordTable& table_of<GroupInWithRule>();
template const RecordTable& table_of<store::GroupSlotView>();
template const RecordTable& table_of<GroupDetail>();
template const RecordTable& table_of<store::TimetableRow>();

}  // namespace zuvo::app
