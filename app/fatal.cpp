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
constexpr std::string_view kGeneralHead = "تعذّر تشغيل زُوفُو.\n\n";
constexpr std::string_view kGeneralMiddle = "\n\nبياناتك في ";
constexpr std::string_view kGeneralTail = " لم تُحذف. تواصل مع الدعم الفني.";

std::string folder_text(const std::filesystem::path& folder) { return core::valid_utf8(folder.string()); }

std::string general_text(std::string_view failure, const std::filesystem::path& data_dir) {
  std::string text(kGeneralHead);
  text.append(failure).append(kGeneralMiddle).append(folder_text(data_dir)).append(kGeneralTail);
  return text;
}

}  // namespace

std::string startup_failure_text(const StartupFailure& failure, const std::filesystem::path& data_dir) {
  const auto* error = std::get_if<store::StoreError>(&failure);
  if (error == nullptr) return general_text(std::get<SystemFailure>(failure).text, data_dir);
  switch (error->kind()) {
    case store::StoreError::Kind::Key:
    case store::StoreError::Kind::WrongKeyOrCorrupt:
      return std::string(kCannotOpenHead) + folder_text(data_dir) + std::string(kCannotOpenTail);
    case store::StoreError::Kind::Migration:
      // The copy lies in the folder `safety` of the data folder.
      return std::string(kUpdateFailedHead) + folder_text(data_dir / "safety") + std::string(kUpdateFailedTail);
    case store::StoreError::Kind::NewerSchema: return std::string(kNewerVersion);
    case store::StoreError::Kind::Sqlite:
    case store::StoreError::Kind::Domain: break;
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
