// The data folder's location, the key file and the SQLCipher engine the database relies on.
#include "store/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "store/connection.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

// Sets (or, with none, unsets) environment variables for one scope.
class ScopedEnv {
 public:
  void set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(DataDir, ProgramDataThenXdgThenHome) {
  struct Case {
    std::optional<std::string> program_data, xdg, home;
    std::string want;
  };
  const Case cases[] = {
      {"/srv/programdata", "/xdg", "/home/u", "/srv/programdata/Zuvo"},
      {"", "/xdg", "/home/u", "/xdg/Zuvo"},  // an empty ProgramData counts as unset
      {std::nullopt, "/xdg", "/home/u", "/xdg/Zuvo"},
      {std::nullopt, "", "/home/u", "/home/u/.local/share/Zuvo"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Zuvo"},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.set("ProgramData", c.program_data);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(default_data_dir(), c.want);
  }
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hex_of(const DatabaseKey& key) {
  std::string hex;
  for (auto b : key.bytes) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  return hex;
}

TEST(DatabaseKey, ANewKeyIsTwoRandomV4UuidsSealedIntoANewFile) {
  test::TempDir dir;
  const auto key_path = dir.path() / "db.key";
  auto key = load_database_key(key_path, dir.path() / "zuvo.db");
  ASSERT_TRUE(key);
  for (int half : {0, 16}) {
    EXPECT_EQ(key->bytes[half + 6] >> 4, 4);
    EXPECT_EQ(key->bytes[half + 8] >> 6, 2);
  }
  // The file holds the sealed key only; reading it again gives the same key; no temporary is left.
  std::string sealed = read_all(key_path);
  EXPECT_EQ(sealed.find(std::string(reinterpret_cast<const char*>(key->bytes.data()), 32)), std::string::npos);
  EXPECT_EQ(unseal_key(sealed).value(), std::string(reinterpret_cast<const char*>(key->bytes.data()), 32));
  EXPECT_EQ(hex_of(load_database_key(key_path, dir.path() / "zuvo.db").value()), hex_of(*key));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SqlCipher, TheEngineEncryptsWithTheRawKeyAndRefusesAnyOther) {
  test::TempDir dir;
  auto conn = open_database(dir.path());
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->query_text_list("PRAGMA cipher_version").value(), std::vector<std::string>{"4.5.5 community"});
  ASSERT_TRUE(conn->exec("CREATE TABLE secret(x); INSERT INTO secret VALUES ('plain words');"));
  const std::string key_hex = hex_of(load_database_key(dir.path() / "db.key", dir.path() / "zuvo.db").value());
  conn = std::unexpected(StoreError::domain("closed"));

  std::string file = read_all(dir.path() / "zuvo.db") + read_all(dir.path() / "zuvo.db-wal");
  EXPECT_NE(file.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(file.find("plain words"), std::string::npos);

  // The raw key opens it; another key, or none, does not.
  struct Case {
    std::string key_statement;
    int want_primary;
  };
  std::string other_hex = key_hex;
  other_hex[0] = other_hex[0] == '0' ? '1' : '0';
  const Case cases[] = {
      {"PRAGMA key = \"x'" + key_hex + "'\";", SQLITE_OK},
      // SQLCipher 4's default settings, spelled out, read it; SQLCipher 3's do not.
      {"PRAGMA key = \"x'" + key_hex + "'\"; PRAGMA cipher_compatibility = 4;", SQLITE_OK},
      {"PRAGMA key = \"x'" + key_hex + "'\"; PRAGMA cipher_compatibility = 3;", SQLITE_NOTADB},
      {"PRAGMA key = \"x'" + other_hex + "'\";", SQLITE_NOTADB},
      {"PRAGMA key = '" + key_hex + "';", SQLITE_NOTADB},  // the same text as a pass phrase
      {"", SQLITE_NOTADB},
  };
  for (const Case& c : cases) {
    auto raw = Connection::open(dir.path() / "zuvo.db");
    ASSERT_TRUE(raw);
    if (!c.key_statement.empty()) {
      ASSERT_TRUE(raw->exec(c.key_statement));
    }
    auto read = raw->query_int("SELECT count(*) FROM secret");
    int primary = read ? SQLITE_OK : read.error().engine().primary;
    EXPECT_EQ(primary, c.want_primary) << c.key_statement;
  }
}

// A file written by an earlier build of the program, which registered a SQLCipher crypto provider
// of its own: rows 1 to 20 in the file, 21 to 30 only in its WAL, under the raw key below.
constexpr std::string_view kFixtureKey =
    "PRAGMA key = \"x'00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210'\";";
constexpr std::string_view kFixtureGoodRows = "SELECT count(*) FROM t WHERE body = printf('%0300d', id)";

// Copies the fixture's file (and its WAL when `with_wal`) into `dir`; gives the file's path.
std::filesystem::path copy_fixture(const std::filesystem::path& dir, bool with_wal) {
  const std::filesystem::path fixtures = std::filesystem::path(ZUVO_SOURCE_DIR) / "tests" / "store" / "fixtures";
  std::filesystem::copy_file(fixtures / "sqlcipher4.db", dir / "sqlcipher4.db");
  if (with_wal) std::filesystem::copy_file(fixtures / "sqlcipher4.db-wal", dir / "sqlcipher4.db-wal");
  return dir / "sqlcipher4.db";
}

Connection keyed_fixture(const std::filesystem::path& file) {
  auto conn = Connection::open(file);
  EXPECT_TRUE(conn);
  EXPECT_TRUE(conn->exec(kFixtureKey));
  return std::move(*conn);
}

std::vector<std::string> page_check(Connection& conn) {
  return conn.query_text_list("PRAGMA cipher_integrity_check").value_or(std::vector<std::string>{"(failed)"});
}

// SQLCipher's stock provider reads every row of it, every page's HMAC checks, and what it writes
// is read back after a checkpoint.
TEST(SqlCipher, AFileWrittenByAnEarlierBuildOpensAndTakesNewRows) {
  test::TempDir dir;
  const auto file = copy_fixture(dir.path(), true);
  {
    Connection conn = keyed_fixture(file);
    EXPECT_EQ(conn.query_int(kFixtureGoodRows).value_or(-1), 30);
    EXPECT_EQ(page_check(conn), std::vector<std::string>{});
    ASSERT_TRUE(conn.exec("INSERT INTO t(id, body) VALUES (31, printf('%0300d', 31));"));
    ASSERT_TRUE(conn.exec("PRAGMA wal_checkpoint(TRUNCATE);"));
  }
  Connection again = keyed_fixture(file);
  EXPECT_EQ(again.query_int(kFixtureGoodRows).value_or(-1), 31);
  EXPECT_EQ(page_check(again), std::vector<std::string>{});
}

TEST(SqlCipher, APageChangedOnDiskIsRefused) {
  test::TempDir dir;
  const auto file = copy_fixture(dir.path(), false);  // the file alone: rows 1 to 20
  {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(4096 * 2 + 100);  // inside the third page's encrypted data
    bytes.put('\x5a');
  }
  Connection conn = keyed_fixture(file);
  EXPECT_EQ(conn.query_int(kFixtureGoodRows).value_or(-1), -1);  // the read fails rather than give altered rows
  EXPECT_EQ(page_check(conn), std::vector<std::string>{"HMAC verification failed for page 3"});
}

}  // namespace
}  // namespace zuvo::store
