// Safety copies: when one is due, how the copy folders are pruned to five, and that the copy just
// made survives a clock set back.
#include "app/safety.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "store/connection.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/store.h"
#include "tests/support/temp_dir.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kStart = "2024-03-31T22:00:05.678Z";

struct DataDir {
  test::TempDir dir;
  store::Connection conn = store::open_database(dir.path()).value();

  explicit DataDir(size_t steps) {
    EXPECT_TRUE(store::run_pending_migrations(conn, 0, "t", store::migration_steps().subspan(0, steps)));
  }
  std::filesystem::path safety() const { return dir.path() / "safety"; }
  std::set<std::string> safety_entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(safety()))
      names.insert(entry.path().filename().string());
    return names;
  }
};

// The folder a start at kStart copies into: "before-v{this schema}-from-v{found}-{timestamp}".
std::string copy_name(std::uint32_t found, std::string_view timestamp) {
  return "before-v" + std::to_string(store::kSchemaVersion) + "-from-v" + std::to_string(found) + "-" +
         std::string(timestamp);
}

// Sets the modification time of `path` itself (a link is not followed) to `seconds` since 1970.
void set_mtime(const std::filesystem::path& path, std::int64_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(SafetyCopy, OnlyAnOlderNonEmptySchemaIsCopied) {
  for (size_t steps : {std::size_t{0}, std::size_t{store::kSchemaVersion}}) {
    DataDir data(steps);
    auto copy = take_safety_copy(data.conn, data.dir.path(), kStart);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(*copy) << steps;
    EXPECT_FALSE(std::filesystem::exists(data.safety())) << steps;
  }
  DataDir newer(store::kSchemaVersion);
  ASSERT_TRUE(newer.conn.exec("INSERT INTO schema_migrations VALUES (" + std::to_string(store::kSchemaVersion + 1) +
                              ", 'future', 't')"));
  EXPECT_FALSE(take_safety_copy(newer.conn, newer.dir.path(), kStart).value());

  DataDir older(store::kSchemaVersion - 1);
  auto copy = take_safety_copy(older.conn, older.dir.path(), kStart);
  ASSERT_TRUE(copy && *copy);
  const std::string name = copy_name(store::kSchemaVersion - 1, "20240331220005");
  EXPECT_EQ(**copy, older.safety() / name);
  EXPECT_EQ(older.safety_entries(), std::set<std::string>{name});
  std::set<std::string> content;
  for (const auto& entry : std::filesystem::directory_iterator(**copy))
    content.insert(entry.path().filename().string());
  EXPECT_EQ(content, (std::set<std::string>{"db.key", "zuvo.db"}));

  // A second start within the same second uses the same folder and replaces its files.
  ASSERT_TRUE(older.conn.exec("INSERT INTO account(code, name_ar, type) VALUES (5555, 'x', 'expense')"));
  ASSERT_EQ(take_safety_copy(older.conn, older.dir.path(), kStart).value(), *copy);
  EXPECT_EQ(older.safety_entries().size(), 1u);
  auto reopened = store::open_database(**copy);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->query_int("SELECT count(*) FROM account WHERE code = 5555").value(), 1);
}

TEST(SafetyCopy, PruningKeepsTheFiveNewestAndTouchesNothingElse) {
  DataDir data(4);
  std::filesystem::create_directories(data.safety());
  // Six earlier copies, oldest first.
  for (int i = 1; i <= 6; ++i) {
    auto folder = data.safety() / ("before-v9-from-v" + std::to_string(i) + "-2024010100000" + std::to_string(i));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "zuvo.db") << "old";
    set_mtime(folder, 1'700'000'000 + i * 100);
  }
  // A file that looks like a copy, an entry that does not, and a link to a folder outside.
  std::ofstream(data.safety() / "before-v-readme.txt") << "notes";
  set_mtime(data.safety() / "before-v-readme.txt", 1'700'000'050);
  std::filesystem::create_directories(data.safety() / "old-copy");
  set_mtime(data.safety() / "old-copy", 1'600'000'000);
  test::TempDir outside;
  std::ofstream(outside.path() / "precious") << "keep me";
  std::filesystem::create_directory_symlink(outside.path(), data.safety() / "before-v9-from-v0-link");
  set_mtime(data.safety() / "before-v9-from-v0-link", 1'700'000'010);

  auto copy = take_safety_copy(data.conn, data.dir.path(), kStart);
  ASSERT_TRUE(copy && *copy);
  // Oldest first: the link goes (as a link), the file stays but no longer counts, then the two
  // oldest folders go; five copies remain besides the file.
  EXPECT_EQ(data.safety_entries(),
            (std::set<std::string>{"before-v-readme.txt", "before-v9-from-v3-20240101000003",
                                   "before-v9-from-v4-20240101000004", "before-v9-from-v5-20240101000005",
                                   "before-v9-from-v6-20240101000006", copy_name(4, "20240331220005"), "old-copy"}));
  EXPECT_TRUE(std::filesystem::exists(outside.path() / "precious"));
}

TEST(SafetyCopy, TheCopyJustMadeSurvivesAClockSetBack) {
  DataDir data(6);
  std::filesystem::create_directories(data.safety());
  // Five copies dated in the future: the new copy looks like the oldest of all.
  for (int i = 1; i <= 5; ++i) {
    auto folder = data.safety() / ("before-v9-from-v5-2030010100000" + std::to_string(i));
    std::filesystem::create_directories(folder);
    set_mtime(folder, 1'900'000'000 + i);
  }
  auto copy = take_safety_copy(data.conn, data.dir.path(), kStart);
  ASSERT_TRUE(copy && *copy);
  auto entries = data.safety_entries();
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_TRUE(entries.contains(copy_name(6, "20240331220005")));
  EXPECT_FALSE(entries.contains("before-v9-from-v5-20300101000001"));  // the oldest of the others went
}

}  // namespace
}  // namespace zuvo::app
