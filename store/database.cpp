// Data folder, key file and keyed connection. The key file is written once: to a fresh temporary
// file that is synced and then linked under its final name, which fails rather than replace a key.
#include "store/database.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <string>
#include <utility>

#include "core/arabic_search.h"
#include "core/ids.h"
#include "core/system.h"
#include "store/connection.h"
#include "store/page_cipher.h"
#include "store/store.h"

namespace zuvo::store {
namespace {

constexpr std::string_view kUnsealFailed = "could not unseal the database key on this computer";
constexpr std::string_view kSealFailed = "could not seal the database key";
constexpr std::string_view kWrongLength = "sealed key has the wrong length";

std::string system_text(int error) { return std::strerror(error); }

// A failure to write the key file; no space left is said as such.
StoreError key_write_error(int error) {
  return is_no_space_errno(error) ? StoreError::disk_full(system_text(error)) : StoreError::key(system_text(error));
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Reads a whole file; the error is the system's text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_text(errno));
  std::string out;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return std::unexpected(system_text(error));
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return out;
}

// True when the file exists and holds at least one byte.
bool has_content(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

enum class Stored { Written, AlreadyThere };

// Writes `sealed` as a new file at `key_path` (mode 0600); never replaces an existing file.
std::expected<Stored, StoreError> store_new_key_file(const std::filesystem::path& key_path, std::string_view sealed) {
  std::filesystem::path folder = key_path.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(key_write_error(ec.default_error_condition().value()));
  }
  std::string temp = (folder / (key_path.filename().string() + ".new-XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created exclusively, mode 0600
  if (fd < 0) return std::unexpected(key_write_error(errno));
  bool written = write_all(fd, sealed) && ::fsync(fd) == 0;
  int write_error = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return std::unexpected(key_write_error(write_error));
  }
  int linked = ::link(temp.c_str(), key_path.c_str());
  int link_error = errno;
  ::unlink(temp.c_str());
  if (linked != 0) {
    if (link_error == EEXIST) return Stored::AlreadyThere;
    return std::unexpected(key_write_error(link_error));
  }
  sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
  return Stored::Written;
}

StoreResult<DatabaseKey> read_key_file(const std::filesystem::path& key_path) {
  auto sealed = read_file(key_path);
  if (!sealed) return std::unexpected(StoreError::key(sealed.error()));
  auto plain = unseal_key(*sealed);
  if (!plain) return std::unexpected(plain.error());
  if (plain->size() != 32) {
    explicit_bzero(plain->data(), plain->size());
    return std::unexpected(StoreError::key(std::string(kWrongLength)));
  }
  DatabaseKey key;
  std::copy(plain->begin(), plain->end(), key.bytes.begin());
  explicit_bzero(plain->data(), plain->size());
  return key;
}

// Two version-4 random UUIDs, first one's 16 bytes first.
DatabaseKey make_key() {
  DatabaseKey key;
  core::UuidBytes first = core::random_uuid_v4();
  core::UuidBytes second = core::random_uuid_v4();
  std::copy(first.begin(), first.end(), key.bytes.begin());
  std::copy(second.begin(), second.end(), key.bytes.begin() + 16);
  explicit_bzero(first.data(), first.size());
  explicit_bzero(second.data(), second.size());
  return key;
}

// PRAGMA key = "x'<64 lower-case hex digits>'";
std::string key_statement(const DatabaseKey& key) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string sql = "PRAGMA key = \"x'";
  for (std::uint8_t b : key.bytes) {
    sql.push_back(hex[b >> 4]);
    sql.push_back(hex[b & 0x0f]);
  }
  sql += "'\";";
  return sql;
}

// student_search_text(full_name, phone, student_no), for the search index's trigger and its
// filling: the same text the search's query is made against (core/arabic_search.h).
void student_search_text_function(sqlite3_context* context, int /*count*/, sqlite3_value** args) {
  auto text_of = [](sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, sqlite3_value_bytes(value));
  };
  const std::string text = core::student_search_text(text_of(args[0]), text_of(args[1]), sqlite3_value_int64(args[2]));
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Syncs the connection's WAL file as the engine does at a FULL commit: every frame written to it
// before is then durable.
StoreResult<void> sync_wal(Connection& conn) {
  sqlite3_file* wal = nullptr;
  if (int rc = sqlite3_file_control(conn.raw(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal); rc != SQLITE_OK) {
    return std::unexpected(StoreError::sqlite(conn.last_error(rc)));
  }
  if (wal == nullptr || wal->pMethods == nullptr) return {};  // no log open: nothing was written to one
  if (int rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL); rc != SQLITE_OK) {
    const int system_error = errno;
    return std::unexpected(StoreError::sqlite(SqliteError{rc & 0xff, rc, sqlite3_errstr(rc), system_error}));
  }
  return {};
}

}  // namespace

DatabaseKey::~DatabaseKey() { explicit_bzero(bytes.data(), bytes.size()); }

std::filesystem::path default_data_dir() {
  if (std::string program_data = env_text("ProgramData"); !program_data.empty()) {
    return std::filesystem::path(program_data) / "Zuvo";
  }
  if (std::string xdg = env_text("XDG_DATA_HOME"); !xdg.empty()) return std::filesystem::path(xdg) / "Zuvo";
  std::string home = env_text("HOME");
  if (home.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
      home = entry->pw_dir;
  }
  return std::filesystem::path(home) / ".local" / "share" / "Zuvo";
}

StoreResult<std::string> seal_key(std::string_view bytes) {
  auto sealed = core::system().seal(bytes);
  if (!sealed) return std::unexpected(StoreError::key(std::string(kSealFailed)));
  return std::move(*sealed);
}

StoreResult<std::string> unseal_key(std::string_view sealed) {
  auto plain = core::system().unseal(sealed);
  if (!plain) return std::unexpected(StoreError::key(std::string(kUnsealFailed)));
  return std::move(*plain);
}

StoreResult<DatabaseKey> load_database_key(const std::filesystem::path& key_path,
                                           const std::filesystem::path& database_path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat info {};
    if (::stat(key_path.c_str(), &info) == 0) return read_key_file(key_path);
    if (errno != ENOENT) return std::unexpected(StoreError::key(system_text(errno)));

    // No key file. Data already in the database (or its log) was written under a key that is
    // now missing: refuse, so that restoring the key file later still opens it.
    std::filesystem::path wal = database_path;
    wal += "-wal";
    if (has_content(database_path) || has_content(wal)) return std::unexpected(StoreError::wrong_key_or_corrupt());

    DatabaseKey key = make_key();
    auto sealed = seal_key(std::string_view(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()));
    if (!sealed) return std::unexpected(sealed.error());
    auto stored = store_new_key_file(key_path, *sealed);
    if (!stored) return std::unexpected(stored.error());
    if (*stored == Stored::Written) return key;
    // Another start wrote a key in the meantime: use that one.
  }
  return read_key_file(key_path);
}

StoreResult<Connection> open_keyed_connection(const std::filesystem::path& data_dir) {
  const std::filesystem::path key_path = data_dir / kKeyFileName;
  const std::filesystem::path database_path = data_dir / kDatabaseFileName;

  auto conn = Connection::open(database_path);
  if (!conn) return std::unexpected(conn.error());
  if (int rc = sqlite3_busy_timeout(conn->raw(), 5000); rc != SQLITE_OK) {
    return std::unexpected(StoreError::sqlite(conn->last_error(rc)));
  }

  auto key = load_database_key(key_path, database_path);
  if (!key) return std::unexpected(key.error());
  use_keyed_page_cipher();
  std::string statement = key_statement(*key);
  auto keyed = conn->exec(statement);
  explicit_bzero(statement.data(), statement.size());
  if (!keyed) return std::unexpected(keyed.error());

  // The first statement that reads the file: a wrong key or a foreign file shows here.
  if (auto checked = conn->query_int("SELECT count(*) FROM sqlite_master"); !checked) {
    if (checked.error().kind() == StoreError::Kind::Sqlite && checked.error().engine().primary == SQLITE_NOTADB) {
      return std::unexpected(StoreError::wrong_key_or_corrupt());
    }
    return std::unexpected(checked.error());
  }
  return std::move(*conn);
}

StoreResult<Connection> open_database(const std::filesystem::path& data_dir) {
  auto conn = open_keyed_connection(data_dir);
  if (!conn) return std::unexpected(conn.error());
  if (int rc = sqlite3_create_function_v2(conn->raw(), "student_search_text", 3,
                                          SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                          &student_search_text_function, nullptr, nullptr, nullptr);
      rc != SQLITE_OK) {
    return std::unexpected(StoreError::sqlite(conn->last_error(rc)));
  }
  // Every page read from the file is decrypted and checked first; a page cache that holds a
  // centre's working set (the engine's default is 2 MiB) spares that on every later read. The
  // size was chosen with bench/center_bench (bench/README.md).
  auto configured = conn->exec(
      "PRAGMA journal_mode = WAL;\n"
      "PRAGMA synchronous = FULL;\n"
      "PRAGMA foreign_keys = ON;\n"
      "PRAGMA busy_timeout = 5000;\n"
      "PRAGMA cache_size = -65536;");
  if (!configured) return std::unexpected(configured.error());
  return std::move(*conn);
}

StoreResult<DeferredCommitSyncs> DeferredCommitSyncs::begin(Connection& conn) {
  auto mode = conn.query_text_list("PRAGMA journal_mode");
  if (!mode) return std::unexpected(mode.error());
  if (mode->size() != 1 || mode->front() != "wal") return DeferredCommitSyncs(nullptr);
  if (auto relaxed = conn.exec("PRAGMA synchronous = NORMAL;"); !relaxed) return std::unexpected(relaxed.error());
  return DeferredCommitSyncs(&conn);
}

DeferredCommitSyncs::DeferredCommitSyncs(DeferredCommitSyncs&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)) {}

DeferredCommitSyncs::~DeferredCommitSyncs() { (void)end(); }

StoreResult<void> DeferredCommitSyncs::end() {
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return {};
  auto full = conn->exec("PRAGMA synchronous = FULL;");
  auto synced = sync_wal(*conn);
  if (!full) return full;
  return synced;
}

StoreResult<void> checkpoint_wal(Connection& conn) { return conn.exec("PRAGMA wal_checkpoint(TRUNCATE);"); }

StoreResult<void> register_device(Connection& conn, std::string_view registered_at) {
  auto inserted = conn.execute("INSERT OR IGNORE INTO device(id, device_series, registered_at) VALUES (?1, ?2, ?3)",
                               {core::new_id(), kDeviceSeries, registered_at});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

}  // namespace zuvo::store
