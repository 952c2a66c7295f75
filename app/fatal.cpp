// The fatal start-up failure: the Arabic text for each kind of failure, naming the data folder,
// and the exit that shows it (standard error line, message box) and ends the process with code 1.
#include "app/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "app/dispatch/command_error.h"
#include "core/system.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kCannotOpenHead =
    "تعذّر فتح بيانات المركز على هذا الجهاز. لم يُحذف منها شيء.\n\nلا تحذف المجلد ";
constexpr std::string_view kCannotOpenTail = "، وتواصل مع الدعم الفني لاسترجاعها.";
constexpr std::string_view kUpdateFailedHead =
    "تعذّر تحديث بيانات المركز لهذا الإصدار، فتوقّف زُوفُو دون أن يغيّر فيها شيئاً.\n\nتوجد نسخة كاملة منها قبل التحديث "
    "في:\n";
constexpr std::string_view kUpdateFailedTail = "\n\nتواصل مع الدعم الفني.";
constexpr std::string_view kNewerVersion =
    "بيانات المركز على هذا الجهاز حُدِّثت بإصدار أحدث من زُوفُو، وهذا الإصدار أقدم منه.\n\nثبّت آخر إصدار من زُوفُو. بياناتك "
    "سليمة ولم يتغيّر فيها شيء.";
constexpr std::string_view kDiskFullHead = "تعذّر تشغيل زُوفُو لأن القرص ممتلئ.\n\nأفرغ مساحة على القرص الذي فيه المجلد ";
constexpr std::string_view kDiskFullTail = " ثم شغّل زُوفُو من جديد. لم يُحذف شيء من بياناتك.";
constexpr std::string_view kGeneralHead = "تعذّر تشغيل زُوفُو.\n\n";
constexpr std::string_view kGeneralMiddle = "\n\nبياناتك في ";
constexpr std::string_view kGeneralTail = " لم تُحذف. تواصل مع الدعم الفني.";

std::string folder_text(const std::filesystem::path& folder) { return core::valid_utf8(folder.string()); }

std::string general_text(std::string_view failure, const std::filesystem::path& data_dir) {
  std::string text(kGeneralHead);
  text.append(failure).append(kGeneralMiddle).append(folder_text(data_dir)).append(kGeneralTail);
  return text;
}

std::string disk_full_text(const std::filesystem::path& data_dir) {
  return std::string(kDiskFullHead) + folder_text(data_dir) + std::string(kDiskFullTail);
}

}  // namespace

SystemFailure system_failure(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return SystemFailure{error.message(),
                       condition.category() == std::generic_category() && store::is_no_space_errno(condition.value())};
}

std::string startup_failure_text(const StartupFailure& failure, const std::filesystem::path& data_dir) {
  const auto* error = std::get_if<store::StoreError>(&failure);
  if (error == nullptr) {
    const auto& system = std::get<SystemFailure>(failure);
    return system.disk_full ? disk_full_text(data_dir) : general_text(system.text, data_dir);
  }
  // Before anything else: a full disk can show as any of the kinds below (a key file that could
  // not be written, a migration that could not be kept), and says nothing about the data.
  if (error->is_disk_full()) return disk_full_text(data_dir);
  switch (error->kind()) {
    case store::StoreError::Kind::Key:
    case store::StoreError::Kind::WrongKeyOrCorrupt:
      return std::string(kCannotOpenHead) + folder_text(data_dir) + std::string(kCannotOpenTail);
    case store::StoreError::Kind::Migration:
      // The copy lies in the folder `safety` of the data folder.
      return std::string(kUpdateFailedHead) + folder_text(data_dir / "safety") + std::string(kUpdateFailedTail);
    case store::StoreError::Kind::NewerSchema: return std::string(kNewerVersion);
    case store::StoreError::Kind::Sqlite:
    case store::StoreError::Kind::Domain:
    case store::StoreError::Kind::DiskFull: break;
  }
  return general_text(error->display(), data_dir);
}

void fatal_startup_exit(std::string_view text) {
  log_line("fatal: " + std::string(text));
  core::system().show_error_box(text, kProductName);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace zuvo::app
