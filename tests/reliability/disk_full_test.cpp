// A full disk, with the real program's data folder on a small tmpfs: every write answers that the
// disk is full and keeps nothing of itself, a sign-in and a manager's approval say so too (never
// "wrong password", never a failed attempt, no stderr line), an export says so, and once space is
// freed the same process works on. A start on a full disk, and a first start on a full disk, say
// so in Arabic, and the first start leaves no half-made files. Needs root (to mount); skipped
// otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "store/connection.h"
#include "store/database.h"
#include "tests/support/ledger_invariants.h"
#include "tests/support/served_zuvo.h"

namespace zuvo::test {
namespace {

using app::Json;

constexpr std::string_view kPassword = "Disk-full-pass-1";
constexpr std::string_view kDiskFullStart = "تعذّر تشغيل زُوفُو لأن القرص ممتلئ.";

// A tmpfs of `size` mounted on a fresh folder, unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(std::string_view size) : path_(root_.path() / "disk") {
    std::filesystem::create_directories(path_);
    const std::string options = "size=" + std::string(size);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }

  // Writes a filler file until no byte more fits.
  void fill() {
    std::FILE* out = std::fopen((path_ / "filler").c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::vector<char> chunk(64 * 1024, 'x');
    for (std::size_t size = chunk.size(); size > 0;) {
      if (std::fwrite(chunk.data(), 1, size, out) != size || std::fflush(out) != 0) {
        std::clearerr(out);
        size /= 2;
      }
    }
    std::fclose(out);
  }
  void free_space() { std::filesystem::remove(path_ / "filler"); }

 private:
  TempDir root_;
  std::filesystem::path path_;
  bool mounted_ = false;
};

void expect_disk_full(const BridgeClient::Answer& answer) {
  EXPECT_EQ(answer.status, 422) << answer.body;
  EXPECT_EQ(answer.code(), "internal") << answer.body;
  EXPECT_EQ(answer.message(), app::kDiskFullText) << answer.body;
}

std::int64_t count(const std::filesystem::path& data_dir, std::string_view sql) {
  auto conn = store::open_database(data_dir);
  if (!conn) return -1;
  return conn->query_int(sql).value_or(-1);
}

TEST(DiskFull, WritesSignInsAndExportsSaySoKeepNothingAndWorkOnOnceSpaceIsFreed) {
  SmallDisk disk("24m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  ::setenv("USERPROFILE", (disk.path() / "user").c_str(), 1);  // the export folder on the small disk too
  ServedZuvo zuvo(disk.path());
  ASSERT_TRUE(zuvo.start()) << zuvo.standard_error();
  BridgeClient client(zuvo);
  ASSERT_TRUE(client
                  .call("setup_create_manager",
                        {{"input", {{"full_name", "مدير المركز"}, {"username", "boss"}, {"password", kPassword}}}})
                  .ok());
  ASSERT_TRUE(client
                  .call("staff_save", {{"input",
                                        {{"full_name", "موظف الاستقبال"},
                                         {"username", "desk"},
                                         {"password", kPassword},
                                         {"role", "receptionist"},
                                         {"status", "active"},
                                         {"overrides", Json::object()}}}})
                  .ok());
  auto student = client.call("student_create", {{"input", {{"full_name", "سارة علي"}, {"phone", "0912345678"}}}});
  ASSERT_TRUE(student.ok()) << student.body;
  const std::string student_id = student.json["student"].value("id", "");
  auto paid =
      client.call("payment_commit", {{"input", {{"student_id", student_id}, {"amount", 5000}, {"method", "cash"}}}});
  ASSERT_TRUE(paid.ok()) << paid.body;
  const std::filesystem::path data_dir = disk.path() / "Zuvo";

  disk.fill();
  const std::vector<std::pair<std::string, Json>> writes = {
      {"student_create", {{"input", {{"full_name", "منى سالم"}, {"phone", "0923456789"}}}}},
      {"payment_commit", {{"input", {{"student_id", student_id}, {"amount", 7000}, {"method", "cash"}}}}},
      {"expense_create",
       {{"input",
         {{"category_id", "ec-rent"},
          {"amount", 100},
          {"method", "cash"},
          {"money_account_id", "cash-main"},
          {"date", core::format_date(core::business_today())}}}}},
      {"prefs_set", {{"patch", {{"time_format", "12h"}}}}},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [command, args] : writes) {
      SCOPED_TRACE(command);
      expect_disk_full(client.call(command, args));
    }
  }
  expect_disk_full(client.call("report_export", {{"kind", "balances"}, {"params", nullptr}}));
  EXPECT_FALSE(std::filesystem::exists(disk.path() / "user" / "Documents" / "Zuvo Exports") &&
               !std::filesystem::is_empty(disk.path() / "user" / "Documents" / "Zuvo Exports"))
      << "a half-made workbook was left";

  // The right password, and a manager's approval, on a full disk: the disk, not the password.
  const std::string before = zuvo.standard_error();
  expect_disk_full(client.call("auth_login", {{"username", "boss"}, {"password", kPassword}}));
  EXPECT_EQ(zuvo.standard_error(), before) << "a sign-in wrote to standard error";

  disk.free_space();
  EXPECT_EQ(count(data_dir, "SELECT failed_attempts FROM staff_user WHERE username = 'boss'"), 0);
  EXPECT_EQ(count(data_dir, "SELECT count(*) FROM student"), 1) << "a refused write was kept";
  EXPECT_EQ(count(data_dir, "SELECT count(*) FROM payment"), 1) << "a refused write was kept";
  {
    auto conn = store::open_database(data_dir);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(broken_ledger_invariants(*conn).empty());
  }
  // The same process works on.
  ASSERT_TRUE(client.call("auth_login", {{"username", "desk"}, {"password", kPassword}}).ok());
  disk.fill();
  auto approved =
      client.call("receipt_void",
                  {{"id", paid.json.value("id", "")},
                   {"approval", {{"manager_username", "boss"}, {"manager_password", kPassword}, {"reason", "خطأ"}}}});
  expect_disk_full(approved);
  disk.free_space();
  EXPECT_EQ(count(data_dir, "SELECT failed_attempts FROM staff_user WHERE username = 'boss'"), 0);
  ASSERT_TRUE(client.call("auth_login", {{"username", "boss"}, {"password", kPassword}}).ok());
  for (const auto& [command, args] : writes) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(client.call(command, args).ok());
  }
  EXPECT_TRUE(client.call("report_export", {{"kind", "balances"}, {"params", nullptr}}).ok());

  // A start on a full disk either serves or says the disk is full; it never calls the data lost.
  disk.fill();
  zuvo.kill_hard();
  if (!zuvo.start()) {
    EXPECT_EQ(zuvo.wait_for_exit(), 1);
    EXPECT_TRUE(zuvo.standard_error().contains(kDiskFullStart)) << zuvo.standard_error();
  }
  zuvo.kill_hard();
  disk.free_space();
  ASSERT_TRUE(zuvo.start()) << zuvo.standard_error();
  {
    auto conn = store::open_database(data_dir);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(broken_ledger_invariants(*conn).empty());
  }
  ::unsetenv("USERPROFILE");
}

TEST(DiskFull, AFirstStartOnAFullDiskSaysSoAndLeavesNoHalfMadeFiles) {
  SmallDisk disk("8m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::filesystem::path program_data = disk.path() / "fresh";
  std::filesystem::create_directories(program_data);
  disk.fill();
  ServedZuvo zuvo(program_data);
  EXPECT_FALSE(zuvo.start());
  EXPECT_EQ(zuvo.wait_for_exit(), 1);
  const std::string said = zuvo.standard_error();
  EXPECT_TRUE(said.contains(kDiskFullStart)) << said;
  EXPECT_FALSE(said.contains("لا تحذف المجلد")) << said;
  EXPECT_FALSE(std::filesystem::exists(program_data / "Zuvo" / "zuvo.db"));
  EXPECT_FALSE(std::filesystem::exists(program_data / "Zuvo" / "db.key"));

  // With space again, the first start goes through as if nothing had happened.
  disk.free_space();
  ASSERT_TRUE(zuvo.start()) << zuvo.standard_error();
}

}  // namespace
}  // namespace zuvo::test
