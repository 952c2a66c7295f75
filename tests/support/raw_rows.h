// The base of the raw-row fixtures: rows written straight into a connection with SQL, each INSERT
// given a fresh id, a failed statement failing the test with the engine's text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/ids.h"
#include "store/connection.h"

namespace zuvo::test {

class RawRows {
 public:
  explicit RawRows(store::Connection& conn) : conn_(conn) {}

  void exec(std::string_view sql, store::Params params = {}) {
    auto done = conn_.execute(sql, params);
    ASSERT_TRUE(done) << done.error().display() << "\n" << sql;
  }

  // Runs an INSERT whose ?1 is a new id, followed by `args`; gives the id.
  template <class... A>
  std::string insert(std::string_view sql, const A&... args) {
    std::string id = core::new_id();
    exec(sql, {store::Param(id), store::Param(args)...});
    return id;
  }

 protected:
  store::Connection& conn_;
};

}  // namespace zuvo::test
