// What a write costs bare: the rows a command inserted (caught with the engine's update hook),
// inserted again in one plain transaction on the same connection into twin tables that have the
// same columns and indexes but no constraints, triggers, journal or activity rows. Each table has
// two twins: one made empty and one holding a copy of the table's rows, so b-trees of its size.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/support/thread_work.h"

namespace zuvo::bench {

// Which twins the bare rows go into: tables made empty (a few pages, always in the cache) or
// tables holding a copy of the real rows (inserts land in b-trees as large as the real ones).
enum class Twins { empty, same_size };

class BareRows {
 public:
  explicit BareRows(sqlite3* db) : db_(db) {}
  ~BareRows();

  // Starts catching the rowids of inserted rows; `stop` ends it, reads their values and makes the
  // twins of a table seen for the first time (a full-size copy takes seconds, so never timed).
  void start();
  void stop();
  std::size_t rows() const { return rows_.size(); }
  // Inserts the caught rows into one set of twins in BEGIN IMMEDIATE ... COMMIT; gives the ms and
  // the thread's work from the BEGIN to the end of the COMMIT, read with `meter`.
  struct Inserted {
    double ms = 0;
    ThreadWork work;
  };
  Inserted insert_bare(Twins twins, const ThreadWorkMeter& meter);

 private:
  struct Caught {
    std::string table;
    sqlite3_int64 rowid;
  };
  struct RowValues {
    std::string table;
    std::vector<sqlite3_value*> values;
  };
  static void on_change(void* self, int op, const char* db, const char* table, sqlite3_int64 rowid);
  void make_twins(const std::string& table, const std::vector<sqlite3_int64>& caught_rowids);
  void copy_indexes(const std::string& table, const std::string& twin);
  bool table_exists(const std::string& name);
  void exec(const std::string& sql);
  void clear_rows();

  sqlite3* db_;
  std::vector<Caught> caught_;
  std::vector<RowValues> rows_;
  std::set<std::string> twins_;
};

}  // namespace zuvo::bench
