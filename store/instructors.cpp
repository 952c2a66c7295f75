// Reading the `instructor` table.
#include "store/instructors.h"

namespace zuvo::store {

// Maps the columns in SELECT order; phone is coalesced to an empty string, so it is read as plain
// text, while columns 4, 5, 7 and 8 are read as optionals.
StoreResult<std::vector<Instructor>> list_instructors(Connection& conn) {
  return conn.query(
      "SELECT id, kind, full_name, coalesce(phone, ''), job_title, specialties, default_pay_rule, salary_dh, "
      "salary_start, status FROM instructor ORDER BY full_name",
      {}, [](Row& row) {
        return Instructor{row.text(0),     row.text(1), row.text(2),    row.text(3),     row.opt_text(4),
                          row.opt_text(5), row.text(6), row.opt_dirhams(7), row.opt_text(8), row.text(9)};
      });
}

}  // namespace zuvo::store
