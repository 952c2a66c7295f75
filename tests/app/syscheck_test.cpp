// The system check: install.ini rules, the write probe and same-file-system answer, and the
// record the command sends from the background pool.
#include "app/commands/setup/system_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_app.h"
#include "tests/support/test_system.h"

namespace zuvo::app {
namespace {

// Writes the FF FE byte-order mark, then each UTF-16 code unit low byte first.
std::string utf16le(std::u16string_view text) {
  std::string out = "\xff\xfe";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xff));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

TEST(SystemCheck, InstallIniNamesTheBackupFolderOnlyByItsExactRules) {
  struct Case {
    std::string_view what;
    std::string bytes;
    std::optional<std::string> want;
  };
  // The section name matches in any case, but the key and the brackets must be exact, and the
  // value is trimmed. An empty value is skipped and the search goes on. The first section giving a
  // non-empty value wins. A lone trailing UTF-16LE byte is kept as a character. A big-endian mark
  // is not recognised; a UTF-8 mark is skipped.
  const Case cases[] = {
      {"upper-case section, Dir=", "[BACKUP]\r\nDir=E:\\Backups\r\n", "E:\\Backups"},
      {"trimmed value", "[backup]\n  dir=   /srv/backup  \n", "/srv/backup"},
      {"no file content", "", std::nullopt},
      {"section with inner spaces", "[ backup ]\ndir=/a\n", std::nullopt},
      {"section with a comment", "[backup] ; main\ndir=/a\n", std::nullopt},
      {"upper-case key", "[backup]\nDIR=/a\n", std::nullopt},
      {"space before the equals sign", "[backup]\ndir = /a\n", std::nullopt},
      {"key outside the section", "dir=/a\n[other]\ndir=/b\n", std::nullopt},
      {"another section closes it", "[backup]\n[other]\ndir=/b\n", std::nullopt},
      {"empty value passed over", "[backup]\ndir=\ndir=/y\n", "/y"},
      {"first section with a value decides", "[backup]\ndir=  \n[Backup]\ndir=/first\n[backup]\ndir=/second\n",
       "/first"},
      {"UTF-16LE with its mark", utf16le(u"[backup]\r\ndir=D:\\نسخ\r\n"), "D:\\نسخ"},
      {"UTF-16LE with an odd last byte", utf16le(u"[backup]\ndir=/x") + "y", "/xy"},
      {"UTF-16BE is read as UTF-8", "\xfe\xff" + utf16le(u"[backup]\ndir=/x").substr(2), std::nullopt},
      {"UTF-8 mark before the section", "\xef\xbb\xbf[backup]\ndir=/bom\n", "/bom"},
  };
  // nullopt means no usable backup folder was named.
  for (const Case& c : cases) EXPECT_EQ(backup_dir_from_install_ini(c.bytes), c.want) << c.what;
}

TEST(SystemCheck, ProbeCreatesTheFolderAndLeavesNoProbeFile) {
  test::TempDir dir;
  const std::filesystem::path backup = dir.path() / "new" / "backup";
  // Missing parent folders are created, and the write-test file is removed afterwards.
  EXPECT_TRUE(probe_backup_folder(backup));
  EXPECT_TRUE(std::filesystem::is_directory(backup));
  EXPECT_FALSE(std::filesystem::exists(backup / ".zuvo-write-test"));

  std::ofstream(dir.path() / "file") << "x";
  // A path under a regular file cannot be made into a folder.
  EXPECT_FALSE(probe_backup_folder(dir.path() / "file" / "backup"));          // cannot be a folder
  EXPECT_TRUE(same_file_system(dir.path(), dir.path() / "file" / "backup"));  // where it would live
  // A relative path, a network share and a path on another mounted file system all answer false.
  EXPECT_FALSE(same_file_system(dir.path(), "relative/backup"));
  EXPECT_FALSE(same_file_system(dir.path(), "\\\\server\\share\\backup"));
  EXPECT_FALSE(same_file_system(dir.path(), "/proc/backup"));  // another file system
}

// The platform's machine with a fixed printer list.
class PrintersMachine : public PlatformSystem {
 public:
  std::vector<std::string> printer_names() override { return {"HP LaserJet", "Thermal 80mm"}; }
  std::optional<std::string> default_printer() override { return "Thermal 80mm"; }
  // 5 MiB plus one byte short of another MiB; disk_free_mb must round down to 5.
  std::optional<std::uint64_t> free_bytes(const std::filesystem::path&) override { return 1048575 + 5 * 1048576; }
};

TEST(SystemCheck, TheCommandAnswersItsRecordFromTheBackgroundPool) {
  test::TestApp app;
  PrintersMachine machine;
  // The machine is a local object, so it is swapped back out before any ASSERT can return early
  // from the test.
  core::install_system(machine);
  // With no install.ini, the reply leaves out backup_dir and both backup flags are false.
  auto bare = app.call("setup_system_check");
  std::ofstream(app.data_dir() / "install.ini")
      << "[backup]\ndir=" << (app.program_data() / "backups").string() << "\n";
  auto with_backup = app.call("setup_system_check");
  core::install_system(test::machine());

  ASSERT_TRUE(bare.ok) << bare;
  const std::string data_dir = Json(app.data_dir().string()).dump();
  // The keys come in a fixed order here, not sorted, and a missing backup_dir is left out rather
  // than sent as null.
  EXPECT_EQ(bare.text,
            "{\"printers\":[\"HP LaserJet\",\"Thermal 80mm\"],\"default_printer\":\"Thermal 80mm\","
            "\"data_dir\":" +
                data_dir +
                ",\"disk_free_mb\":5,\"backup_dir_ok\":false,"
                "\"backup_same_drive\":false}");
  ASSERT_TRUE(with_backup.ok) << with_backup;
  EXPECT_EQ(with_backup.text,
            "{\"printers\":[\"HP LaserJet\",\"Thermal 80mm\"],\"default_printer\":\"Thermal 80mm\","
            "\"data_dir\":" +
                data_dir +
                ",\"disk_free_mb\":5,\"backup_dir\":" + Json((app.program_data() / "backups").string()).dump() +
                ",\"backup_dir_ok\":true,\"backup_same_drive\":true}");
  // The check's probe creates the backup folder, and the folder stays afterwards.
  EXPECT_TRUE(std::filesystem::is_directory(app.program_data() / "backups"));  // made and kept
}

TEST(SystemCheck, WithoutPrintersOrDefaultTheMembersAreEmptyOrLeftOut) {
  test::TestApp app;
  auto check = app.call("setup_system_check");
  ASSERT_TRUE(check.ok) << check;
  EXPECT_TRUE(check.json["printers"].is_array());
  EXPECT_TRUE(check.json.contains("disk_free_mb"));
  EXPECT_FALSE(check.json.contains("backup_dir"));
  // The default machine may report no printers; then default_printer is left out rather than sent
  // as null.
  if (check.json["printers"].empty()) {
    EXPECT_FALSE(check.json.contains("default_printer"));
  }
}

}  // namespace
}  // namespace zuvo::app
