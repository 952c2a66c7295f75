// The machine services that reports use: the Documents folder (from USERPROFILE, else the XDG
// documents folder or ~/Documents, and none when that profile folder does not exist), and the
// file manager's failure text when neither D-Bus nor xdg-open can be reached.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace zuvo::platform {
namespace {

// Sets environment variables for one test and puts them back afterwards.
class Environment {
 public:
  // Puts each variable back as it was before the first set call touched it, unsetting those that
  // were absent then; later sets of the same name do not change what is restored.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, std::optional<std::string> value) {
    // Only the first set of a name saves its old value, so setting USERPROFILE twice still
    // restores the value it had before the test.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  // Each name touched, mapped to its value before the test; nullopt means it was unset then.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Machine, TheDocumentsFolderFollowsTheProfileThatExists) {
  test::TempDir dir;
  Environment env;
  const std::filesystem::path profile = dir.path() / "profile";
  const std::filesystem::path home = dir.path() / "home";
  std::filesystem::create_directories(profile);
  std::filesystem::create_directories(home / "config");
  // Points the XDG config at an empty folder, so no user-dirs.dirs from the real machine is read
  // until the test writes one.
  env.set("XDG_CONFIG_HOME", (home / "config").string());

  env.set("USERPROFILE", profile.string());
  EXPECT_EQ(documents_dir(), profile / "Documents");
  // A USERPROFILE naming a folder that does not exist gives nullopt, even though HOME is still
  // set.
  env.set("USERPROFILE", (dir.path() / "missing").string());
  EXPECT_EQ(documents_dir(), std::nullopt);

  env.set("USERPROFILE", std::nullopt);
  env.set("HOME", home.string());
  EXPECT_EQ(documents_dir(), home / "Documents");
  // Once user-dirs.dirs sets XDG_DOCUMENTS_DIR, its $HOME is expanded against HOME, and that path
  // replaces ~/Documents.
  std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  EXPECT_EQ(documents_dir(), home / "Papers");
  // A HOME that does not exist gives nullopt, just as a missing profile folder does.
  env.set("HOME", (dir.path() / "nobody").string());
  EXPECT_EQ(documents_dir(), std::nullopt);
}

TEST(Machine, AFileManagerThatCannotBeReachedIsReportedWithTheSystemsText) {
  test::TempDir dir;
  Environment env;
  // With no bus address and no runtime folder, D-Bus cannot be reached; with PATH naming a folder
  // that does not exist, xdg-open cannot be found either.
  env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  env.set("PATH", (dir.path() / "no-programs").string());
  auto shown = show_in_file_manager(dir.path());
  ASSERT_FALSE(shown);
  EXPECT_NE(shown.error().find("ShowItems: no session bus"), std::string::npos) << shown.error();
  EXPECT_NE(shown.error().find("xdg-open"), std::string::npos) << shown.error();
}

TEST(Machine, XdgOpenGetsTheFolderAsOneArgumentWithoutAShell) {
  test::TempDir dir;
  Environment env;
  env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path record = dir.path() / "argv";
  {
    // The fake xdg-open writes its argument count and then each argument, each followed by "|", to
    // a temporary file and renames it, so the test never reads a half-written record.
    std::ofstream fake(bin / "xdg-open");
    fake << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << (record.string() + ".tmp") << "'\nmv '"
         << record.string() + ".tmp' '" << record.string() << "'\n";
  }
  // owner_all makes the script executable by the user who runs the test.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // /usr/bin and /bin stay on PATH so that the script's mv can be found.
  env.set("PATH", bin.string() + ":/usr/bin:/bin");

  // The space, $(...) and ";" would run touch or split the argument if the path went through a
  // shell.
  const std::filesystem::path folder = dir.path() / "Zuvo Exports $(touch injected); x";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "تقرير.xlsx") << "x";
  ASSERT_TRUE(show_in_file_manager(folder / "تقرير.xlsx"));
  // Polls up to 100 times at 50 ms each, about five seconds, because xdg-open may still be running
  // after the call returns.
  for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) ::usleep(50'000);
  std::ifstream in(record);
  std::string argv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "1|" means exactly one argument, and it is the folder holding the file, not the file itself.
  EXPECT_EQ(argv, "1|" + folder.string() + "|");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "injected"));
  // Also checked in the working directory, where a shell would have run touch.
  EXPECT_FALSE(std::filesystem::exists("injected"));
}

}  // namespace
}  // namespace zuvo::platform
