// The pieces of the system check, for the command and its tests: the record, the install.ini
// rules, the write probe and the same-file-system test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/record.h"

namespace zuvo::app {

struct SystemCheck {
  std::vector<std::string> printers;
  std::optional<std::string> default_printer;
  std::filesystem::path data_dir;
  std::optional<std::uint64_t> disk_free_mb;
  std::optional<std::string> backup_dir;  // as install.ini names it, trimmed
  bool backup_dir_ok = false;             // the folder exists or was made, and the probe file was written
  bool backup_same_drive = false;         // both folders live on one file system
};

// The backup folder of install.ini: UTF-16LE after the bytes FF FE, else UTF-8; in a section line
// [backup] (any ASCII case), the first non-empty value of a line starting "dir=" or "Dir=".
std::optional<std::string> backup_dir_from_install_ini(std::string_view bytes);

// Creates the folder (with parents) when missing and writes and removes the probe file
// .zuvo-write-test ("ok"); true when the write succeeded.
bool probe_backup_folder(const std::filesystem::path& folder);

// True when both absolute paths live (or would live, for a folder not made yet) on one file system.
bool same_file_system(const std::filesystem::path& data_dir, const std::filesystem::path& backup_dir);

SystemCheck run_system_check(const std::filesystem::path& data_dir);

// The check as the wizard reads it, members in this order: printers (the named ones),
// default_printer?, data_dir, disk_free_mb?, backup_dir?, backup_dir_ok, backup_same_drive.
struct SystemCheckView {
  std::vector<std::string> printers;
  std::optional<std::string> default_printer;
  std::string data_dir;
  std::optional<std::uint64_t> disk_free_mb;
  std::optional<std::string> backup_dir;
  bool backup_dir_ok = false;
  bool backup_same_drive = false;
};

template <>
struct RecordOf<SystemCheckView> {
  using R = SystemCheckView;
  static constexpr auto description =
      record<R>({"SystemCheck", RecordForm::object, KeyOrder::declared}, field("printers", &R::printers),
                field("default_printer", &R::default_printer).omit_none(), field("data_dir", &R::data_dir),
                field("disk_free_mb", &R::disk_free_mb).omit_none(), field("backup_dir", &R::backup_dir).omit_none(),
                field("backup_dir_ok", &R::backup_dir_ok), field("backup_same_drive", &R::backup_same_drive));
};

SystemCheckView system_check_view(const SystemCheck& check);

}  // namespace zuvo::app
