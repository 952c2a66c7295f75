// The data folder, the sealed database key and the one database connection: finding the folder,
// reading or making the 32-byte key (on disk only sealed to this machine), opening and keying the
// SQLCipher file, checking the key and setting the connection's pragmas.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

inline constexpr std::string_view kDatabaseFileName = "zuvo.db";
inline constexpr std::string_view kKeyFileName = "db.key";

// The 32 key bytes; wiped when dropped.
struct DatabaseKey {
  std::array<std::uint8_t, 32> bytes{};
  DatabaseKey() = default;
  DatabaseKey(const DatabaseKey&) = default;
  DatabaseKey& operator=(const DatabaseKey&) = default;
  ~DatabaseKey();
};

// $ProgramData/Zuvo when ProgramData is set and not empty, else $XDG_DATA_HOME/Zuvo, else
// ~/.local/share/Zuvo. Creates nothing.
std::filesystem::path default_data_dir();

// Seal the key to this machine / open a sealed key. Failures are `Key` errors with fixed texts.
StoreResult<std::string> seal_key(std::string_view bytes);
StoreResult<std::string> unseal_key(std::string_view sealed);

// Reads the sealed key at `key_path`, or makes, seals and stores a new one when that file does not
// exist. A new key is never made while the database file beside it holds data (that data needs the
// lost key; making another would only hide it), and an existing key file is never replaced.
StoreResult<DatabaseKey> load_database_key(const std::filesystem::path& key_path,
                                           const std::filesystem::path& database_path);

// Opens zuvo.db in `data_dir` (created when missing), keys it with db.key and checks the key; no
// pragma set. Sqlite, Key or WrongKeyOrCorrupt.
StoreResult<Connection> open_keyed_connection(const std::filesystem::path& data_dir);

// Opens zuvo.db in `data_dir` (created when missing), keys it with db.key, checks the key and sets
// WAL, synchronous FULL, foreign keys and the 5 s busy timeout. Sqlite, Key or WrongKeyOrCorrupt.
StoreResult<Connection> open_database(const std::filesystem::path& data_dir);

// Commits that no one is told of until later, synced once rather than each at its COMMIT. While
// one is alive the connection runs at `synchronous = NORMAL`: in WAL mode every commit is still
// atomic and the database consistent after a power loss, only the newest commits may be lost.
// `end` puts `synchronous = FULL` back and syncs the WAL, which makes every frame written before it
// durable, as a FULL commit's own sync would. Outside WAL mode nothing is relaxed.
class DeferredCommitSyncs {
 public:
  static StoreResult<DeferredCommitSyncs> begin(Connection& conn);
  DeferredCommitSyncs(DeferredCommitSyncs&& other) noexcept;
  DeferredCommitSyncs& operator=(DeferredCommitSyncs&&) = delete;
  DeferredCommitSyncs(const DeferredCommitSyncs&) = delete;
  ~DeferredCommitSyncs();  // ends them when `end` was not called (an exception), its failure ignored

  StoreResult<void> end();

 private:
  explicit DeferredCommitSyncs(Connection* conn) : conn_(conn) {}
  Connection* conn_;  // none once ended, or when nothing was relaxed
};

// Moves every committed change into the main file and empties the write-ahead log.
StoreResult<void> checkpoint_wal(Connection& conn);

// Records this installation's device row, once: a second start changes nothing.
StoreResult<void> register_device(Connection& conn, std::string_view registered_at);

}  // namespace zuvo::store
