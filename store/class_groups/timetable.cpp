// The timetable's range check and its one query.
#include "store/class_groups/timetable.h"

#include "store/connection.h"
#include "store/ledger.h"

namespace zuvo::store {

// Both dates must parse before their order is checked. A bad date gets a field error on "date"; a
// reversed range, or one longer than kTimetableMaxDays days, gets one on "to". A one-day range
// passes the order check.
StoreResult<TimetableRange> check_timetable_range(std::string_view from, std::string_view to) {
  const auto first = core::parse_date(from);
  const auto last = core::parse_date(to);
  if (!first || !last) return std::unexpected(field_error(kBadDateMessage, "date"));
  if (*last < *first) return std::unexpected(field_error("تاريخ النهاية يجب أن يكون بعد تاريخ البداية.", "to"));
  if (core::days_between(*first, *last) > kTimetableMaxDays) {
    return std::unexpected(field_error("اختر فترة أقصر من سنة.", "to"));
  }
  return TimetableRange{*first, *last};
}

// Returns sessions of every status, inclusive at both ends, ordered by date, start time and room
// name. A missing room or instructor reads as the empty text. A session whose group or course row
// is gone is dropped by the inner joins.
StoreResult<std::vector<TimetableRow>> list_timetable(Connection& conn, const core::CalendarDate& from,
                                                      const core::CalendarDate& to) {
  return conn.query(
      "SELECT s.id, s.group_id, g.name, c.name, s.date, s.start_time, s.end_time, s.room_id, coalesce(r.name, ''), "
      "coalesce(i.full_name, ''), s.status, s.minutes "
      "FROM session s JOIN class_group g ON g.id = s.group_id JOIN course c ON c.id = g.course_id "
      "LEFT JOIN room r ON r.id = s.room_id LEFT JOIN instructor i ON i.id = g.instructor_id "
      "WHERE s.date BETWEEN ?1 AND ?2 ORDER BY s.date, s.start_time, coalesce(r.name, '')",
      {core::format_date(from), core::format_date(to)}, [](Row& row) {
        return TimetableRow{row.text(0), row.text(1),     row.text(2), row.text(3), row.text(4),  row.text(5),
                            row.text(6), row.opt_text(7), row.text(8), row.text(9), row.text(10), row.i64(11)};
      });
}

}  // namespace zuvo::store
