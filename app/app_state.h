// AppState: the one application state, built by the start-up hook and registered with the shell.
// Two exclusive locks: `db` around the Store and `signed_in` around the signed-in account; when
// both are needed, `db` is taken first. The records kept for the follow-up of a cut answer are
// guarded by `db` too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/frame/kept_record.h"
#include "core/locked.h"
#include "core/report_table.h"
#include "core/signed_in_user.h"
#include "store/pay/balances.h"
#include "store/store.h"

namespace zuvo::app {

// The long records whose answers the page asks for cut first and whole after: one report (by kind
// and parameters, the moment of making left out) and one pay statement (by person).
struct KeptRecords {
  KeptRecord<std::pair<core::ReportKind, core::ReportParams>, core::ReportTable> report;
  KeptRecord<std::string, store::InstructorStatement> statement;
};

struct AppState {
  AppState(std::filesystem::path dir, store::Store store, std::uint32_t version)
      : data_dir(std::move(dir)), db(std::move(store)), schema_version(version) {}

  std::filesystem::path data_dir;
  core::Locked<store::Store> db;
  core::Locked<std::optional<core::SignedInUser>> signed_in;
  std::uint32_t schema_version = 0;
  KeptRecords kept;  // under the `db` lock
};

}  // namespace zuvo::app
