// What a write costs bare: the rows a command inserted (caught with the engine's update hook),
// inserted again in one plain transaction on the same connection into twin tables that have the
// same columns and indexes but no constraints, triggers, journal or activity rows.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zuvo::bench {

class BareRows {
 public:
  explicit BareRows(sqlite3* db) : db_(db) {}
  ~BareRows();

  // Starts catching the rowids of inserted rows; `stop` ends it and reads their values.
  void start();
  void stop();
  std::size_t rows() const { return rows_.size(); }
  // Inserts the caught rows into the twin tables in BEGIN IMMEDIATE ... COMMIT; gives the ms.
  double insert_bare();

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
  void make_twin(const std::string& table);
  void exec(const std::string& sql);
  void clear_rows();

  sqlite3* db_;
  std::vector<Caught> caught_;
  std::vector<RowValues> rows_;
  std::set<std::string> twins_;
};

}  // namespace zuvo::bench
