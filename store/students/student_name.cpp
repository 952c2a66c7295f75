// A student's name read for billing documents.
#include "store/students/student_name.h"
#include "store/connection.h"

namespace zuvo::store {

StoreResult<std::string> load_student_name(Connection& conn, std::string_view student_id) {
  auto name =
      conn.query_one("SELECT full_name FROM student WHERE id = ?1", {student_id}, [](Row& row) { return row.text(0); });
  if (!name) return std::unexpected(name.error());
  // A missing student is reported as a Sqlite-kind error, not a not_found refusal, so callers
  // treat it as an internal failure.
  if (!*name) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));
  return std::move(**name);
}

}  // namespace zuvo::store
