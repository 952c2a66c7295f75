// The start-up hook as the program runs it, in a child process: a start that cannot complete
// ends with the fatal line on standard error and exit code 1; a good start returns.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app/shell.h"
#include "app/startup.h"
#include "store/database.h"
#include "store/migrations.h"
#include "tests/support/temp_dir.h"

namespace zuvo::app {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string stderr_text;
};

// Runs the program's start-up hook in a child without a display, with ProgramData = `root`.
Outcome run_hook_in_child(const std::filesystem::path& root) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDERR_FILENO);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("ProgramData", root.c_str(), 1);
    {
      Shell shell;
      open_store(shell);  // returns only after a complete start
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome outcome;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
    outcome.stderr_text.append(buffer, static_cast<size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(FatalExit, ANewerSchemaEndsTheStartWithExitCodeOne) {
  test::TempDir root;
  const std::filesystem::path data_dir = root.path() / "Zuvo";
  {
    std::filesystem::create_directories(data_dir);
    auto conn = store::open_database(data_dir);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(store::run_pending_migrations(*conn, 0, "t"));
    ASSERT_TRUE(conn->execute("INSERT INTO schema_migrations(version, name, applied_at) VALUES (?1, 'future', 't')",
                              {static_cast<std::int64_t>(store::kSchemaVersion) + 1}));
  }
  Outcome newer = run_hook_in_child(root.path());
  EXPECT_EQ(newer.exit_code, 1);
  EXPECT_EQ(newer.stderr_text,
            "[zuvo] fatal: بيانات المركز على هذا الجهاز حُدِّثت بإصدار أحدث من زُوفُو، وهذا الإصدار أقدم منه.\n\nثبّت "
            "آخر إصدار من زُوفُو. بياناتك سليمة ولم يتغيّر فيها شيء.\n");

  std::ofstream(data_dir / "db.key", std::ios::trunc) << "ZVK1 sealed somewhere else, long enough to look real";
  Outcome foreign_key = run_hook_in_child(root.path());
  EXPECT_EQ(foreign_key.exit_code, 1);
  EXPECT_EQ(foreign_key.stderr_text,
            "[zuvo] fatal: تعذّر فتح بيانات المركز على هذا الجهاز. لم يُحذف منها شيء.\n\nلا "
            "تحذف المجلد " +
                data_dir.string() + "، وتواصل مع الدعم الفني لاسترجاعها.\n");

  test::TempDir fresh;
  Outcome good = run_hook_in_child(fresh.path());
  EXPECT_EQ(good.exit_code, 0);
  EXPECT_EQ(good.stderr_text, "");
}

}  // namespace
}  // namespace zuvo::app
