// One write transaction run the way a command runs it, for tests that call store operations
// directly: begun for a user, committed when every step succeeded, else dropped and rolled back.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::test {

// Runs `steps(WriteTx&)` in one write transaction of `user` and commits it when the steps succeed;
// gives the steps' result, or the failure to begin or to commit.
template <class F>
auto write_committed(store::Store& store, std::optional<std::string> user, F&& steps)
    -> std::invoke_result_t<F, store::WriteTx&> {
  using Out = std::invoke_result_t<F, store::WriteTx&>;
  auto tx = store::begin_write(store, std::move(user));
  if (!tx) return Out(std::unexpected(tx.error()));
  auto done = steps(*tx);
  if (!done) return done;
  if (auto committed = store::commit_write(std::move(*tx)); !committed) return Out(std::unexpected(committed.error()));
  return done;
}

}  // namespace zuvo::test
