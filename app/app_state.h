// AppState: the one application state, built by the start-up hook and registered with the shell.
// Two exclusive locks: `db` around the Store and `signed_in` around the signed-in account; when
// both are needed, `db` is taken first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/locked.h"
#include "core/signed_in_user.h"
#include "store/store.h"

namespace zuvo::app {

struct AppState {
  AppState(std::filesystem::path dir, store::Store store, std::uint32_t version)
      : data_dir(std::move(dir)), db(std::move(store)), schema_version(version) {}

  std::filesystem::path data_dir;
  core::Locked<store::Store> db;
  core::Locked<std::optional<core::SignedInUser>> signed_in;
  std::uint32_t schema_version = 0;
};

}  // namespace zuvo::app
