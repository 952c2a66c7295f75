// The start-up hook through the fixture: first and second starts, older and newer schemas, the
// key and folder failures with the text each ends in, and the catch-up jobs.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "app/fatal.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/journal_fields.h"
#include "store/migrations.h"
#include "store/write_tx.h"
#include "tests/support/test_app.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::app {
namespace {

using test::TestApp;

// The two halves of the cannot-open text, which always has the data folder's path between them.
const std::string kCannotOpenHead = "تعذّر فتح بيانات المركز على هذا الجهاز. لم يُحذف منها شيء.\n\nلا تحذف المجلد ";
const std::string kCannotOpenTail = "، وتواصل مع الدعم الفني لاسترجاعها.";
// The newer-schema text names no folder, so it is the same wherever the data lives.
const std::string kNewerText =
    "بيانات المركز على هذا الجهاز حُدِّثت بإصدار أحدث من زُوفُو، وهذا الإصدار أقدم منه.\n\nثبّت آخر إصدار من زُوفُو. "
    "بياناتك سليمة ولم يتغيّر فيها شيء.";

// The text every key or database failure ends in, per KeyAndDatabaseFailuresNeverReplaceTheKey.
std::string cannot_open_text(const std::filesystem::path& dir) {
  return kCannotOpenHead + dir.string() + kCannotOpenTail;
}

// The general text wraps the failure's own text and the folder path.
std::string general_text(std::string_view failure, const std::filesystem::path& dir) {
  return "تعذّر تشغيل زُوفُو.\n\n" + std::string(failure) + "\n\nبياناتك في " + dir.string() +
         " لم تُحذف. تواصل مع الدعم الفني.";
}

// Writes a database of the first `steps` migration steps into `dir` (with its key), then runs `sql`.
void prepare_database(const std::filesystem::path& dir, size_t steps, std::string_view sql = {}) {
  std::filesystem::create_directories(dir);
  // Opening the folder's database makes the key beside it, so later steps can reopen it under the
  // same key.
  auto conn = store::open_database(dir);
  ASSERT_TRUE(conn) << conn.error().display();
  // Applies only the first `steps` migrations, starting from version 0, with a fixed timestamp.
  // The result is an older schema for a start to meet.
  ASSERT_TRUE(
      store::run_pending_migrations(*conn, 0, "2023-01-01T00:00:00.000Z", store::migration_steps().subspan(0, steps)));
  if (!sql.empty()) {
    auto ran = conn->exec(sql);
    ASSERT_TRUE(ran) << ran.error().display();
  }
}

// Uses store::default_data_dir for the path. The comparisons with app.data_dir() hold only while
// the fixture points the two at the same folder.
std::string failure_text(TestApp& app) {
  auto started = app.try_start();
  if (started) return "started";
  return startup_failure_text(started.error(), store::default_data_dir());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode and truncation make the file hold exactly these bytes; an empty view leaves an
  // empty file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Startup, FirstStartCreatesTheFolderKeyAndCurrentSchema) {
  TestApp app({.open = false});
  ASSERT_FALSE(std::filesystem::exists(app.data_dir()));
  // This moment is stored below as 2024-03-31T22:00:00.000Z.
  app.set_now_ms(1'711'922'400'000);
  app.start();

  struct stat key {};
  ASSERT_EQ(::stat((app.data_dir() / "db.key").c_str(), &key), 0);
  // Only the owner may read and write the key.
  EXPECT_EQ(key.st_mode & 0777, 0600);
  EXPECT_TRUE(std::filesystem::exists(app.data_dir() / "zuvo.db"));
  // There is nothing to copy before a first start, so no safety folder is made.
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "safety"));
  EXPECT_EQ(app.state().schema_version, store::kSchemaVersion);
  EXPECT_EQ(app.state().data_dir, app.data_dir());
  EXPECT_EQ(app.texts("SELECT device_series || ' ' || registered_at FROM device"),
            std::vector<std::string>{"A 2024-03-31T22:00:00.000Z"});
  // One row per migration, all stamped with this start's time, so the count equals the schema
  // version.
  EXPECT_EQ(app.count("SELECT count(*) FROM schema_migrations WHERE applied_at = '2024-03-31T22:00:00.000Z'"),
            store::kSchemaVersion);
  EXPECT_EQ(app.count("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(app.texts("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // Foreign keys on, WAL journal, and synchronous at 2, which is FULL.
  EXPECT_EQ(app.count("PRAGMA synchronous"), 2);  // FULL
  // Nothing but the key, the database and its companions.
  for (const auto& entry : std::filesystem::directory_iterator(app.data_dir())) {
    // Only files whose names start with zuvo.db (the database and its WAL companions) and the key
    // may be there.
    EXPECT_TRUE(entry.path().filename().string().starts_with("zuvo.db") || entry.path().filename() == "db.key")
        << entry.path();
  }
}

TEST(Startup, SecondStartChangesNeitherDeviceNorMigrations) {
  TestApp app;
  auto device = app.texts("SELECT id || registered_at FROM device");
  auto migrations = app.texts("SELECT version || name || applied_at FROM schema_migrations ORDER BY version");
  app.set_now_ms(4'102'444'800'000);  // a later day
  app.reopen();
  // A second start neither registers the device again nor applies any migration again.
  EXPECT_EQ(app.texts("SELECT id || registered_at FROM device"), device);
  EXPECT_EQ(app.texts("SELECT version || name || applied_at FROM schema_migrations ORDER BY version"), migrations);
  EXPECT_EQ(app.state().schema_version, store::kSchemaVersion);
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "safety"));
}

TEST(Startup, AnOlderSchemaIsCopiedBeforeItIsUpgraded) {
  TestApp app({.open = false});
  // A database stopped at version 4, holding one pref row that must survive the upgrade.
  prepare_database(app.data_dir(), 4, "INSERT INTO pref(key, value, updated_at) VALUES ('center_name', '\"x\"', 't')");
  app.set_now_ms(1'711'922'405'678);  // 2024-03-31T22:00:05.678Z
  testing::internal::CaptureStderr();
  app.start();
  std::string err = testing::internal::GetCapturedStderr();

  // The copy folder name is built as before-v<current>-from-v<old>-<UTC time to the second>.
  // 22:00:05.678 therefore gives 20240331220005, with the milliseconds dropped.
  const std::filesystem::path copy =
      app.data_dir() / "safety" / ("before-v" + std::to_string(store::kSchemaVersion) + "-from-v4-20240331220005");
  // Exactly one stderr line names the copy.
  EXPECT_EQ(err, "[zuvo] safety copy before upgrade: " + copy.string() + "\n");
  // The key is copied with the database, so the copy can be opened on its own.
  EXPECT_TRUE(std::filesystem::exists(copy / "db.key"));
  EXPECT_EQ(app.state().schema_version, store::kSchemaVersion);
  // Only steps 5 to 18 carry this start's time; steps 1 to 4 keep the time they had.
  EXPECT_EQ(app.texts("SELECT version || '' FROM schema_migrations WHERE applied_at = '2024-03-31T22:00:05.678Z' "
                      "ORDER BY version"),
            (std::vector<std::string>{"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18"}));
  // The pref row outlived the upgrade.
  EXPECT_EQ(app.count("SELECT count(*) FROM pref"), 1);

  // The copy is the database as it was: version 4, under the same key.
  auto copied = store::open_database(copy);
  ASSERT_TRUE(copied) << copied.error().display();
  // The copy still reports version 4 and holds its row, so it was taken before any step ran.
  EXPECT_EQ(store::current_schema_version(*copied).value(), 4u);
  EXPECT_EQ(copied->query_int("SELECT count(*) FROM pref").value(), 1);
}

TEST(Startup, ANewerSchemaIsRefusedAndLeftUntouched) {
  TestApp app({.open = false});
  const std::uint32_t newer = store::kSchemaVersion + 1;
  // Records a version one past what this build knows.
  prepare_database(app.data_dir(), store::kSchemaVersion,
                   "INSERT INTO schema_migrations(version, name, applied_at) VALUES (" + std::to_string(newer) +
                       ", 'future', 'later')");
  auto started = app.try_start();
  ASSERT_FALSE(started);
  // The failure is a StoreError in the start-up error variant, and its debug text carries both
  // versions.
  const auto& error = std::get<store::StoreError>(started.error());
  EXPECT_EQ(error.debug(), "NewerSchema(" + std::to_string(newer) + ", " + std::to_string(store::kSchemaVersion) + ")");
  EXPECT_EQ(startup_failure_text(started.error(), app.data_dir()), kNewerText);
  // A refused start leaves the shell with no state.
  EXPECT_EQ(app.shell().state(), nullptr);

  auto conn = store::open_database(app.data_dir());
  ASSERT_TRUE(conn);
  // No device was registered and the newer row is still the highest, so nothing was written. No
  // safety copy was made either.
  EXPECT_EQ(conn->query_int("SELECT count(*) FROM device").value(), 0);
  EXPECT_EQ(conn->query_int("SELECT max(version) FROM schema_migrations").value(), newer);
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "safety"));
}

TEST(Startup, AFailingUpgradeStopsWithTheUpdateTextAndKeepsTheCopy) {
  TestApp app({.open = false});
  // A stray table of the name the third step creates: the step cannot run.
  prepare_database(app.data_dir(), 2, "CREATE TABLE session(x)");
  auto started = app.try_start();
  ASSERT_FALSE(started);
  // The failing step is named with its number and its name.
  EXPECT_EQ(std::get<store::StoreError>(started.error()).display(),
            "migration failed: 3 (catalog): table session already exists");
  EXPECT_EQ(startup_failure_text(started.error(), app.data_dir()),
            "تعذّر تحديث بيانات المركز لهذا الإصدار، فتوقّف زُوفُو دون أن يغيّر فيها شيئاً.\n\nتوجد نسخة كاملة منها قبل "
            "التحديث في:\n" +
                (app.data_dir() / "safety").string() + "\n\nتواصل مع الدعم الفني.");
  // The copy made before the failed upgrade stays: one entry in the safety folder.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(app.data_dir() / "safety"), {}), 1);
  auto conn = store::open_database(app.data_dir());
  // The database is still at version 2, so the failed upgrade left it as it was.
  EXPECT_EQ(store::current_schema_version(*conn).value(), 2u);
}

TEST(Startup, KeyAndDatabaseFailuresNeverReplaceTheKey) {
  struct Case {
    std::string_view what;
    // A plain function pointer, so every case's lambda must capture nothing.
    void (*prepare)(const std::filesystem::path& dir);
    std::string_view want_display;  // the store error's display text
  };
  const Case cases[] = {
      {"key sealed on another computer",
       [](const std::filesystem::path& dir) {
         prepare_database(dir, 9);
         // Overwrites a valid key with bytes that cannot be unsealed here.
         write_file(dir / "db.key", "ZVK1 this blob was sealed by another machine");
       },
       "key error: could not unseal the database key on this computer"},
      {"key of the wrong length",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir);
         // The key is sealed correctly but holds 16 bytes. The plain-database case seals 32 and
         // gets past the length check.
         write_file(dir / "db.key", store::seal_key(std::string(16, 'k')).value());
       },
       "key error: sealed key has the wrong length"},
      {"key file that is a folder",
       [](const std::filesystem::path& dir) { std::filesystem::create_directories(dir / "db.key"); },
       "key error: Is a directory"},
      {"key file whose attributes cannot be read",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir);
         // The link points at itself, so reading its attributes fails with a loop error.
         std::filesystem::create_symlink("db.key", dir / "db.key");  // a link to itself
       },
       "key error: Too many levels of symbolic links"},
      {"key file missing beside a database with data",
       [](const std::filesystem::path& dir) {
         prepare_database(dir, 9);
         // The database has data but no key. The start must fail instead of making a fresh key.
         std::filesystem::remove(dir / "db.key");
       },
       "the database key is wrong or the file is damaged"},
      {"plain unencrypted database",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir);
         write_file(dir / "db.key", store::seal_key(std::string(32, 'k')).value());
         auto plain = store::Connection::open(dir / "zuvo.db");
         // An unencrypted database beside a key of the accepted length is refused as a wrong key.
         ASSERT_TRUE(plain->exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);"));
       },
       "the database key is wrong or the file is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestApp app({.open = false});
    c.prepare(app.data_dir());
    // symlink_status does not follow the link, so the self-link counts as present.
    auto key_before = std::filesystem::exists(std::filesystem::symlink_status(app.data_dir() / "db.key"));
    auto started = app.try_start();
    ASSERT_FALSE(started);
    EXPECT_EQ(std::get<store::StoreError>(started.error()).display(), c.want_display);
    // Every one of these failures gives the same cannot-open text.
    EXPECT_EQ(startup_failure_text(started.error(), app.data_dir()), cannot_open_text(app.data_dir()));
    // No key was made where there was none, and none was replaced.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(app.data_dir() / "db.key")), key_before);
  }
}

TEST(Startup, ARestoredKeyOpensTheDatabaseAgain) {
  TestApp app;
  {
    auto tx = store::begin_write(*app.store());
    // Writes one row through a journaled transaction, so the database holds data that can be read
    // only under this key.
    ASSERT_TRUE(store::exec_journaled(*tx, "INSERT INTO pref(key, value, updated_at) VALUES ('k', '1', 't')", {},
                                      "pref", "k", store::JournalOp::Insert, {}));
    ASSERT_TRUE(store::commit_write(std::move(*tx)));
  }
  app.close();
  const std::filesystem::path key = app.data_dir() / "db.key";
  std::filesystem::rename(key, app.program_data() / "db.key.backup");
  // Without the key the start fails, and no new key appears in its place.
  ASSERT_FALSE(app.try_start());
  EXPECT_FALSE(std::filesystem::exists(key));
  std::filesystem::rename(app.program_data() / "db.key.backup", key);
  app.start();
  // With the old key back, the row written before is readable again.
  EXPECT_EQ(app.count("SELECT count(*) FROM pref"), 1);
}

TEST(Startup, AnEmptyDatabaseFileIsANewDatabase) {
  TestApp app({.open = false});
  std::filesystem::create_directories(app.data_dir());
  // A zero-byte database file is treated as no database at all.
  write_file(app.data_dir() / "zuvo.db", "");
  app.start();
  EXPECT_EQ(app.state().schema_version, store::kSchemaVersion);
}

TEST(Startup, FailuresOutsideTheStoreGiveTheGeneralText) {
  {
    TestApp app({.open = false});
    // A file where the data folder should be: the folder cannot be created or used, and the
    // platform's error text is passed through.
    write_file(app.data_dir(), "a file where the data folder should be");
    EXPECT_EQ(failure_text(app), general_text("Not a directory", app.data_dir()));
  }
  {
    TestApp app({.open = false});
    // A clock before the epoch makes the start fail with the time library's text.
    app.set_now_ms(-1);
    EXPECT_EQ(failure_text(app), general_text("second time provided was later than self", app.data_dir()));
  }
}

// Jobs that record the order and date they ran with, and one that refuses.
std::vector<std::string> job_log;
// Records the business date it was given.
store::StoreResult<void> first_job(store::Store&, const core::CalendarDate& today) {
  job_log.push_back("first " + core::format_date(today));
  return {};
}
store::StoreResult<void> writing_job(store::Store& store, const core::CalendarDate& today) {
  job_log.push_back("writing " + core::format_date(today));
  // A write with no acting user, dated with the job's business day.
  auto tx = store::begin_write(store, std::nullopt, today);
  if (!tx) return std::unexpected(tx.error());
  // INSERT OR IGNORE lets the row exist once, so the test can count it as exactly 1.
  auto put = store::exec_journaled(*tx, "INSERT OR IGNORE INTO pref(key, value, updated_at) VALUES ('job', '1', ?1)",
                                   {tx->now_text()}, "pref", "job", store::JournalOp::Insert, {});
  if (!put) return std::unexpected(put.error());
  return store::commit_write(std::move(*tx));
}
store::StoreResult<void> refusing_job(store::Store&, const core::CalendarDate&) {
  job_log.push_back("refusing");
  // A domain refusal. The start-up tests expect this text inside the general failure text.
  return std::unexpected(store::domain_error("هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه."));
}

// Notes the connection's sync level as a job sees it (1: NORMAL, 2: FULL).
store::StoreResult<void> sync_noting_job(store::Store& store, const core::CalendarDate&) {
  // Reads the level this job sees, so a test can show the jobs run at NORMAL.
  auto level = store.conn.query_int("PRAGMA synchronous");
  if (!level) return std::unexpected(level.error());
  job_log.push_back("synchronous " + std::to_string(*level));
  return {};
}
store::StoreResult<void> throwing_job(store::Store&, const core::CalendarDate&) {
  job_log.push_back("throwing");
  throw std::runtime_error("a job broke");
}

// The jobs' commits are not synced one by one; however the jobs end, the connection is back at
// a full sync before anything is served, and what they committed before a failure stays.
TEST(StartupJobs, RunWithoutASyncPerCommitAndLeaveTheConnectionAtAFullSync) {
  // Each case ends by succeeding, by returning a refusal or by throwing.
  enum class End { succeeds, fails, throws };
  struct Case {
    std::vector<StartupJob> jobs;
    End end;
    std::vector<std::string> log;  // the job log without the writing job's lines
  };
  const Case cases[] = {
      {{{"sync", sync_noting_job}, {"writing", writing_job}, {"sync", sync_noting_job}},
       End::succeeds,
       {"synchronous 1", "synchronous 1"}},
      {{{"writing", writing_job}, {"refusing", refusing_job}, {"sync", sync_noting_job}}, End::fails, {"refusing"}},
      {{{"writing", writing_job}, {"throwing", throwing_job}, {"sync", sync_noting_job}}, End::throws, {"throwing"}},
  };
  for (const Case& c : cases) {
    // Each case is traced by its last expected log line.
    SCOPED_TRACE(c.log.back());
    test::TestStore db;
    // A fresh store starts at FULL sync.
    ASSERT_EQ(db.count("PRAGMA synchronous"), 2);
    job_log.clear();
    if (c.end == End::throws) {
      // A throwing job's exception leaves run_startup_jobs, and the sync level is still checked
      // afterwards.
      EXPECT_THROW((void)run_startup_jobs(db.store, c.jobs), std::runtime_error);
    } else {
      EXPECT_EQ(run_startup_jobs(db.store, c.jobs).has_value(), c.end == End::succeeds);
    }
    // The writing job's lines are dropped, since only the other jobs' order matters here.
    std::erase_if(job_log, [](const std::string& line) { return line.starts_with("writing"); });
    // After a refusal or a throw, the jobs listed later never run.
    EXPECT_EQ(job_log, c.log);
    // In every case the connection is back at FULL.
    EXPECT_EQ(db.count("PRAGMA synchronous"), 2);
    // The writing job's commit stays even when a later job fails or throws.
    EXPECT_EQ(db.count("SELECT count(*) FROM pref WHERE key = 'job'"), 1);
  }
}

TEST(Startup, JobsRunInOrderWithTodaysBusinessDateAndAFailureEndsTheStart) {
  const StartupJob good[] = {{"first", first_job}, {"writing", writing_job}};
  job_log.clear();
  TestApp app({.open = false, .jobs = good});
  app.set_now_ms(1'711'922'400'000);  // 22:00 UTC: already the next business day
  app.start();
  // Both jobs ran in list order, with 2024-04-01 as their date.
  EXPECT_EQ(job_log, (std::vector<std::string>{"first 2024-04-01", "writing 2024-04-01"}));
  // The job's journal row has no user.
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal WHERE user_id IS NULL AND entity = 'pref'"), 1);

  const StartupJob failing[] = {{"first", first_job}, {"refusing", refusing_job}, {"writing", writing_job}};
  job_log.clear();
  TestApp broken({.open = false, .jobs = failing});
  auto started = broken.try_start();
  ASSERT_FALSE(started);
  // The writing job after the refusal never ran.
  EXPECT_EQ(job_log, (std::vector<std::string>{"first 2024-04-01", "refusing"}));
  // A job's domain refusal ends the start with the general text.
  EXPECT_EQ(startup_failure_text(started.error(), broken.data_dir()),
            general_text("هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.", broken.data_dir()));
  EXPECT_EQ(broken.shell().state(), nullptr);  // no command is ever answered
}

// Files under `dir` that this process still holds open (a file since deleted included).
std::vector<std::string> open_files_under(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  // Each entry is a link from one of this process's descriptors to what it has open. Deleted files
  // still show under their old path.
  for (const auto& descriptor : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A descriptor that closes during the scan gives an error and is skipped.
    const std::string target = std::filesystem::read_symlink(descriptor.path(), ec).string();
    if (!ec && target.starts_with(dir.string())) found.push_back(target);
  }
  return found;
}

// A first start that fails after the checkpointer started takes away what it made, and no
// connection of it (the writer's or the checkpointer's) stays open on the files it took away.
TEST(Startup, AFailedFirstStartKeepsNoFileOfItOpen) {
  // The writing job commits before the refusal, so files exist that the failed start must remove.
  const StartupJob failing[] = {{"writing", writing_job}, {"refusing", refusing_job}};
  TestApp app({.open = false, .jobs = failing});
  ASSERT_FALSE(app.try_start());
  // The database made by the failed first start is removed.
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "zuvo.db"));
  // No descriptor of this process still points under the data folder.
  EXPECT_EQ(open_files_under(app.data_dir()), std::vector<std::string>{});
}

TEST(FatalText, EachFailureKindHasItsText) {
  // The folder is used only in the texts, so it need not exist.
  const std::filesystem::path dir = "/srv/centre/Zuvo";
  EXPECT_EQ(startup_failure_text(store::StoreError::key("x"), dir), cannot_open_text(dir));
  EXPECT_EQ(startup_failure_text(store::StoreError::wrong_key_or_corrupt(), dir), cannot_open_text(dir));
  // Any pair of versions gives the same newer-schema text.
  EXPECT_EQ(startup_failure_text(store::StoreError::newer_schema(12, 9), dir), kNewerText);
  // A SQLite error's text is prefixed with "database error: " inside the general text.
  EXPECT_EQ(startup_failure_text(store::StoreError::sqlite({5, 5, "database is locked"}), dir),
            general_text("database error: database is locked", dir));
  EXPECT_EQ(startup_failure_text(store::StoreError::domain("rule"), dir), general_text("rule", dir));
  // A failure outside the store passes its own text through.
  EXPECT_EQ(startup_failure_text(SystemFailure{"No space left on device"}, dir),
            general_text("No space left on device", dir));
}

}  // namespace
}  // namespace zuvo::app
