// A Store over a fresh, fully migrated database in its own temporary folder, for tests of store
// operations below the start-up hook.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/committed_write.h"
#include "tests/support/temp_dir.h"

namespace zuvo::test {

struct TestStore {
  TempDir dir;
  store::Store store{"A", store::open_database(dir.path()).value(), 0, 0};

  TestStore() {
    auto migrated = store::run_pending_migrations(store.conn, 0, "2024-01-01T00:00:00.000Z");
    EXPECT_TRUE(migrated) << migrated.error().display();
  }
  std::int64_t count(std::string_view sql, store::Params params = {}) {
    return store.conn.query_int(sql, params).value();
  }
  // Runs `steps(WriteTx&)` in one write transaction of `user`, committed when the steps succeed,
  // as a command's write is.
  template <class F>
  auto in_tx(std::optional<std::string> user, F&& steps) {
    return write_committed(store, std::move(user), std::forward<F>(steps));
  }
  std::vector<std::string> texts(std::string_view sql) { return store.conn.query_text_list(sql).value(); }
};

}  // namespace zuvo::test
