// The reads behind app_info.
#include "store/app_info.h"
#include "store/connection.h"

namespace zuvo::store {

StoreResult<std::int64_t> staff_user_count(Connection& conn) {
  // Counts every row, with no filter.
  return conn.query_int("SELECT count(*) FROM staff_user");
}

StoreResult<std::optional<std::string>> center_profile_name(Connection& conn) {
  // Names that are empty or only spaces are skipped; with LIMIT 1 and no ORDER BY, which row wins
  // among several is left to SQLite.
  return conn.query_one("SELECT name FROM center WHERE trim(name) <> '' LIMIT 1", {},
                        [](Row& row) { return row.text(0); });
}

StoreResult<std::optional<std::string>> center_name_pref(Connection& conn) {
  // The value column comes back as stored, without decoding.
  return conn.query_one("SELECT value FROM pref WHERE key = 'center_name'", {}, [](Row& row) { return row.text(0); });
}

}  // namespace zuvo::store
