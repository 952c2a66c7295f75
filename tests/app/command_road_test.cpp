// The command road without a database: argument decoding and its plain-text refusals, the
// error record and its JSON, the conversions of failures, the senders' key order, broken locks
// and name matching.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/commands/registry.h"
#include "app/dispatch/call.h"
#include "app/dispatch/command_error.h"
#include "app/dispatch/dispatcher.h"
#include "app/dispatch/json.h"
#include "app/frame/command.h"
#include "app/shell.h"
#include "core/locked.h"
#include "store/ledger.h"
#include "tests/support/money.h"
#include "tests/support/senders.h"

namespace zuvo::app {
namespace {

// Collects what a call's reply callback received. `called` stays false while the call is
// unanswered, and `times` counts the replies so a test can prove a call is answered exactly once.
struct Answer {
  bool called = false;
  bool ok = false;
  std::string json;
  int times = 0;
};

// The reply callback captures `answer` by reference, so the Answer must outlive the CallRecord and
// every reply it may send. With `bytes` true the call is marked as carrying a bytes payload
// instead of JSON arguments.
CallRecord make_call(std::string name, std::string_view args, Answer& answer, bool bytes = false) {
  return CallRecord(std::move(name), args, bytes, [&answer](bool ok, std::string json) {
    answer.called = true;
    answer.ok = ok;
    answer.json = std::move(json);
    ++answer.times;
  });
}

// Refusals are sent as a JSON string, so the expected plain text is wrapped in a Json string and
// dumped. That yields the same quoted and escaped bytes the call sends.
std::string refusal(std::string_view text) { return Json(std::string(text)).dump(); }

// Reads one argument as a command does; the call is answered when it is refused.
template <class T>
std::optional<T> read(CallRecord& call, const arg::Arg<T>& wanted) {
  // Each read gets a fresh Reading, so every argument in these tests is decoded on its own.
  Reading reading;
  return read_arg(call, wanted, reading);
}

// Each case names one decoder and its expected refusal. An empty refusal means the value must
// decode and the call must stay unanswered; otherwise nothing decodes and the reply is that exact
// text.
TEST(ArgumentDecoding, TextFlagAndOptionalTextRefusals) {
  struct Case {
    const char* args;
    const char* kind;     // text | optional | flag
    const char* refusal;  // empty: accepted
  };
  // Text accepts "" but refuses a missing key or null. Optional text takes a missing key and null
  // alike as absent. A flag refuses null as well as a string.
  const Case cases[] = {
      {R"({"q":""})", "text", ""},
      {R"({})", "text", "invalid args `q` for command `cmd`: command cmd missing required key q"},
      {R"({"q":null})", "text", "invalid args `q` for command `cmd`: invalid type: null, expected a string"},
      {R"({"q":5})", "text", "invalid args `q` for command `cmd`: invalid type: integer, expected a string"},
      {R"({})", "optional", ""},
      {R"({"q":null})", "optional", ""},
      {R"({"q":true})", "optional", "invalid args `q` for command `cmd`: invalid type: boolean, expected a string"},
      {R"({"q":false})", "flag", ""},
      {R"({"q":"yes"})", "flag", "invalid args `q` for command `cmd`: invalid type: string, expected a boolean"},
      {R"({"q":null})", "flag", "invalid args `q` for command `cmd`: invalid type: null, expected a boolean"},
  };
  for (const Case& c : cases) {
    // All cases share one loop, so the trace labels a failure with its decoder and its arguments.
    SCOPED_TRACE(std::string(c.kind) + " " + c.args);
    Answer answer;
    CallRecord call = make_call("cmd", c.args, answer);
    bool decoded = false;
    // Only one of these three branches matches the case's kind, so `decoded` is set exactly once.
    if (std::string_view(c.kind) == "text") decoded = read(call, arg::text("q")).has_value();
    if (std::string_view(c.kind) == "optional") decoded = read(call, arg::optional_text("q")).has_value();
    if (std::string_view(c.kind) == "flag") decoded = read(call, arg::flag("q")).has_value();
    if (std::string_view(c.refusal).empty()) {
      EXPECT_TRUE(decoded);
      EXPECT_FALSE(answer.called);
    } else {
      EXPECT_FALSE(decoded);
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.json, refusal(c.refusal));
    }
  }
}

// Only whole numbers inside the signed 64-bit range decode. 9223372036854775808 is one past
// INT64_MAX and is refused. "12.0" is refused although its value is whole, because it is written
// as a fraction. A quoted "12" and null are refused too.
TEST(ArgumentDecoding, AmountsAreWholeSigned64BitNumbers) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"12", 12},
      {"-5", -5},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"12.5", std::nullopt},
      {"12.0", std::nullopt},
      {"1e3", std::nullopt},
      {"\"12\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Answer answer;
    // The case's literal text is spliced in as written, so the decoder sees the number's own
    // spelling, such as 1e3 or 12.0.
    CallRecord call = make_call("payment_preview", std::string(R"({"amount":)") + c.json + "}", answer);
    auto amount = read(call, arg::amount("amount"));
    EXPECT_EQ(amount.has_value(), c.value.has_value());
    if (amount && c.value) {
      EXPECT_EQ(*amount, *c.value);
    }
    // A call is answered exactly when decoding fails, and never on success.
    EXPECT_EQ(answer.called, !c.value.has_value());
    if (answer.called) {
      EXPECT_FALSE(answer.ok);
      EXPECT_TRUE(answer.json.starts_with("\"invalid args `amount` for command `payment_preview`: ")) << answer.json;
      // The null case is skipped because the word "null" legitimately appears in the type part of
      // a refusal.
      if (std::string_view(c.json) != "null") {
        EXPECT_EQ(answer.json.find(c.json), std::string::npos) << "a refusal never repeats the value";
      }
    }
  }
  // A missing key has its own refusal, which names both the command and the key.
  Answer missing;
  CallRecord call = make_call("payment_preview", "{}", missing);
  EXPECT_FALSE(read(call, arg::amount("amount")));
  EXPECT_EQ(missing.json,
            refusal("invalid args `amount` for command `payment_preview`: command payment_preview missing required "
                    "key amount"));
}

// Only the date is read here: it is the first key decoded and it is bad, so `counted` and `note`
// are never reached.
TEST(ArgumentDecoding, TheFirstBadKeyInDecodingOrderIsNamedAndTheCallAnsweredOnce) {
  Answer answer;
  CallRecord call = make_call("cash_close_commit", R"({"date":7,"counted":"x","note":"n"})", answer);
  // Decoders run in order and stop at the first refusal, as every command does.
  auto date = read(call, arg::text("date"));
  // ASSERT rather than EXPECT: once a read has answered the call, nothing else may decode from it.
  ASSERT_FALSE(date);
  EXPECT_EQ(answer.times, 1);
  EXPECT_EQ(answer.json,
            refusal("invalid args `date` for command `cash_close_commit`: invalid type: integer, expected a string"));
}

// A bytes payload has no JSON keys at all, so a read of any key is refused with the same
// explanation. The argument text is empty because it is never parsed.
TEST(ArgumentDecoding, BytesPayloadIsRefusedForEveryKey) {
  Answer answer;
  CallRecord call = make_call("students_search", "", answer, /*bytes=*/true);
  EXPECT_FALSE(read(call, arg::text("q")));
  EXPECT_EQ(answer.json, refusal("invalid args `q` for command `students_search`: command students_search expected a "
                                 "value for key q but the IPC call used a bytes payload"));
}

// A test record with one required text field and two optional ones. It is decoded through its
// RecordOf description below.
struct Named {
  std::string name;
  std::optional<std::string> id;
  std::optional<bool> active;
};

}  // namespace

// The specialisation lives in zuvo::app, outside the unnamed namespace, as the language requires
// for specialising the primary template. Its fields are matched by JSON key, so listing them in a
// different order from the members is harmless.
template <>
struct RecordOf<Named> {
  static constexpr auto description =
      record<Named>({"Named"}, field("id", &Named::id), field("name", &Named::name), field("active", &Named::active));
};

namespace {

// The key "extra" is ignored. An explicit null for the optional `id` decodes as an empty optional,
// not as a refusal.
TEST(ArgumentDecoding, RecordsReadFieldsByNameAndIgnoreUnknownKeys) {
  Answer ok_answer;
  CallRecord ok_call =
      make_call("expense_category_save", R"({"input":{"name":"Rent","extra":[1],"id":null}})", ok_answer);
  auto record = read(ok_call, arg::record<Named>("input"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "Rent");
  EXPECT_FALSE(record->id);
  EXPECT_FALSE(ok_answer.called);

  struct Case {
    const char* args;
    const char* detail;
  };
  // The cases cover a missing required field, a required field of the wrong type, a value that is
  // not an object, and an optional field of the wrong type. Each refusal names the argument
  // `input` and then the detail.
  const Case cases[] = {
      {R"({"input":{"id":"x"}})", "missing field `name`"},
      {R"({"input":{"name":1}})", "invalid type: integer, expected a string"},
      {R"({"input":"Rent"})", "invalid type: string, expected a map"},
      {R"({"input":{"name":"a","active":"yes"}})", "invalid type: string, expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Answer answer;
    CallRecord call = make_call("expense_category_save", c.args, answer);
    EXPECT_FALSE(read(call, arg::record<Named>("input")));
    EXPECT_EQ(answer.json,
              refusal(std::string("invalid args `input` for command `expense_category_save`: ") + c.detail));
  }
}

// Both an absent key and null give an engaged outer optional that holds an empty record. An empty
// outer optional would instead mean the read was refused.
TEST(ArgumentDecoding, OptionalRecordTreatsNullAsAbsent) {
  for (const char* args : {R"({})", R"({"query":null})"}) {
    Answer answer;
    CallRecord call = make_call("log_query", args, answer);
    auto record = read(call, arg::optional_record<Named>("query"));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->has_value());
  }
}

// The record's keys are written in sorted order, code, field, message_ar. The field is left out
// entirely when it is nullopt.
TEST(CommandErrors, JsonHasSortedKeysAndFieldOnlyWhenSet) {
  EXPECT_EQ(encode_command_error(validation_error("اكتب اسم البند.", "name")).text,
            R"({"code":"validation","field":"name","message_ar":"اكتب اسم البند."})");
  EXPECT_EQ(encode_command_error(CommandError{ErrorCode::internal, "x", std::nullopt}).text,
            R"({"code":"internal","message_ar":"x"})");
}

// Every code, with and without a field, with texts that need escaping or repair: the same bytes
// as the tree the record was once built as (keys sorted, `field` only when set).
TEST(CommandErrors, EveryKindIsWrittenAsItsTreeWouldBe) {
  // Nine codes × four messages × four fields make 144 replies. Each is compared byte for byte with
  // the dump of an equivalent Json tree.
  const ErrorCode codes[] = {ErrorCode::validation,     ErrorCode::not_found,         ErrorCode::forbidden,
                             ErrorCode::internal,       ErrorCode::period_locked,     ErrorCode::approval_invalid,
                             ErrorCode::needs_approval, ErrorCode::schedule_conflict, ErrorCode::invalid};
  // The messages cover an empty text, Arabic with diacritics, characters JSON must escape (quote,
  // backslash, newline, a control byte) and malformed byte sequences.
  const std::string messages[] = {"", "هذا اليوم مُقفَل.", "quote \" slash \\ line\nend\x01", "broken \xE2\x82 and \xC0"};
  // An empty field is present and is still written. Only nullopt drops the key.
  const std::optional<std::string> fields[] = {std::nullopt, "amount", "", "a\"b\xff"};
  for (ErrorCode code : codes) {
    for (const std::string& message : messages) {
      for (const std::optional<std::string>& field : fields) {
        // Json keeps its keys sorted (see the senders test below), so this tree's text is the
        // sorted-key reference.
        Json tree = {{"code", error_code_text(code)}, {"message_ar", message}};
        if (field) tree["field"] = *field;
        Answer answer;
        CallRecord call = make_call("x", "{}", answer);
        send_error(call, CommandError{code, message, field});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.json, to_json_text(tree)) << error_code_text(code) << " " << message;
      }
    }
  }
}

// The error's kind alone picks the code. Locked day becomes period_locked, a missing record
// becomes not_found, and a domain error becomes validation, each keeping its text. Migration and
// SQLite errors become internal with the generic text and are logged.
TEST(CommandErrors, StoreErrorsConvertByKind) {
  std::string locked(store::kLockedDayMessage);
  // Pins the locked-day constant's byte length, so any change to that text shows here first.
  ASSERT_EQ(locked.size(), 79u);
  struct Case {
    store::StoreError error;
    ErrorCode code;
    std::string message;
    bool logs;
  };
  const Case cases[] = {
      {store::locked_day_error(locked), ErrorCode::period_locked, locked, false},
      {store::missing_record_error("لم يُعثر على الحساب."), ErrorCode::not_found, "لم يُعثر على الحساب.", false},
      // The kind decides, never the words: the locked-day text as a rule refusal stays validation.
      {store::domain_error(locked), ErrorCode::validation, locked, false},
      {store::domain_error(locked + "."), ErrorCode::validation, locked + ".", false},
      {store::domain_error("x" + locked), ErrorCode::validation, "x" + locked, false},
      {store::StoreError::migration("3 (catalog): boom"), ErrorCode::internal, std::string(kInternalErrorText), true},
      {store::StoreError::sqlite({19, 1811, "journal entries are immutable"}), ErrorCode::internal,
       std::string(kInternalErrorText), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.debug());
    // Stderr is captured around the conversion alone, to prove that only the internal kinds log,
    // as "[zuvo] internal error: " followed by the display text.
    testing::internal::CaptureStderr();
    CommandError converted = store_error_to_command_error(c.error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(converted.code, c.code);
    EXPECT_EQ(converted.message_ar, c.message);
    // No store error, of any kind, produces a command error with a field.
    EXPECT_FALSE(converted.field);
    EXPECT_EQ(err, c.logs ? "[zuvo] internal error: " + c.error.display() + "\n" : "");
  }
}

// display() is the readable text and debug() names the kind with its arguments. A domain error
// with an empty text displays as empty.
TEST(CommandErrors, StoreErrorDisplayTexts) {
  EXPECT_EQ(store::StoreError::newer_schema(12, 9).display(),
            "the database (schema 12) is newer than this version of Zuvo (schema 9)");
  EXPECT_EQ(store::StoreError::newer_schema(12, 9).debug(), "NewerSchema(12, 9)");
  EXPECT_EQ(store::StoreError::sqlite({19, 1811, "the activity log is append-only"}).display(),
            "database error: the activity log is append-only");
  EXPECT_EQ(store::domain_error("").display(), "");
}

using test::send_command_result;
using test::send_own_record;

// Json sorts keys when sent, so data_dir comes before version. OrderedJson keeps insertion order,
// so send_own_record writes version first.
TEST(Senders, ValuesSortKeysWhileOwnRecordsKeepTheirOrder) {
  Answer value_answer;
  CallRecord value_call = make_call("x", "{}", value_answer);
  Json value = Json::object();
  value["version"] = "0.1.0";
  value["data_dir"] = "/d";
  send_command_result(value_call, value);
  EXPECT_EQ(value_answer.json, R"({"data_dir":"/d","version":"0.1.0"})");

  Answer own_answer;
  CallRecord own_call = make_call("x", "{}", own_answer);
  OrderedJson own = OrderedJson::object();
  own["version"] = "0.1.0";
  own["data_dir"] = "/d";
  send_own_record(own_call, own);
  EXPECT_EQ(own_answer.json, R"({"version":"0.1.0","data_dir":"/d"})");

  Answer list_answer;
  CallRecord list_call = make_call("x", "{}", list_answer);
  send_command_result(list_call, Json::array({Json(1), Json("ب"), Json(std::nan(""))}));
  EXPECT_TRUE(list_answer.ok);
  EXPECT_EQ(list_answer.json, R"([1,"ب",null])");

  Answer error_answer;
  CallRecord error_call = make_call("x", "{}", error_answer);
  // An unexpected value is sent as the error's JSON record with ok false.
  send_command_result(error_call, std::unexpected(forbidden_error("ممنوع.")));
  EXPECT_FALSE(error_answer.ok);
  EXPECT_EQ(error_answer.json, R"({"code":"forbidden","message_ar":"ممنوع."})");
}

// The exception leaves the scope while the guard is held. Every later lock() then yields a falsy
// guard; two attempts show the break does not heal.
TEST(BrokenLocks, AnAbnormalFailureBreaksTheLockForEveryLaterTaker) {
  core::Locked<int> db(0);
  try {
    // The guard is destroyed during stack unwinding, and that is what breaks the lock; an ordinary
    // scope exit does not, as the next test shows.
    auto guard = db.lock();
    ASSERT_TRUE(guard);
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::internal::CaptureStderr();
    auto guard = db.lock();
    ASSERT_FALSE(guard);
    // Each call logs the same fixed line and returns the generic internal error.
    CommandError error = poisoned_lock_error();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[zuvo] internal error: poisoned lock: another task failed inside\n");
    EXPECT_EQ(error.code, ErrorCode::internal);
    EXPECT_EQ(error.message_ar, kInternalErrorText);
  }
}

// A guard released at the end of its scope leaves the lock usable, and the value written through
// it stays.
TEST(BrokenLocks, AnOrdinaryReleaseLeavesTheLockWhole) {
  core::Locked<int> db(1);
  {
    auto guard = db.lock();
    ASSERT_TRUE(guard);
    **guard = 2;
  }
  auto again = db.lock();
  ASSERT_TRUE(again);
  EXPECT_EQ(**again, 2);
}

// The list holds exactly 62 names, none repeated, each between 4 and 24 bytes long.
TEST(Dispatcher, KnowsExactly62NamesAndMatchesThemByteForByte) {
  auto names = all_command_names();
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(names.size(), 62u);
  EXPECT_EQ(unique.size(), 62u);
  for (std::string_view name : names) {
    EXPECT_GE(name.size(), 4u);
    EXPECT_LE(name.size(), 24u);
  }
  // The list and the built commands are one set, both ways.
  std::set<std::string_view> built;
  // Every built entry must be listed and appear only once; the loop after this one checks that
  // every listed name is built.
  for (const CommandEntry& entry : built_commands()) {
    EXPECT_TRUE(unique.contains(entry.name)) << "built but not listed: " << entry.name;
    EXPECT_TRUE(built.insert(entry.name).second) << "listed twice: " << entry.name;
  }
  for (std::string_view name : names) EXPECT_TRUE(built.contains(name)) << "listed but not built: " << name;

  Shell shell;
  // Near misses are refused: a different case, a trailing space, a prefix, the empty name and an
  // over-long name. Dispatch returns false and leaves the call unanswered.
  for (const char* name : {"App_info", "app_info ", "app_inf", "", "app_info_and_more_than_24_bytes"}) {
    Answer answer;
    EXPECT_FALSE(dispatch_command(command_table(), shell, make_call(name, "{}", answer))) << name;
    EXPECT_FALSE(answer.called) << "an unknown call is released unanswered";
  }
}

// The name is known, so dispatch returns true, but with no state in the Shell the command replies
// with the shell's refusal text.
TEST(Dispatcher, ACommandBeforeTheStateIsRegisteredGetsTheShellsText) {
  Shell shell;  // nothing registered, as before the start-up hook ran
  Answer answer;
  EXPECT_TRUE(dispatch_command(command_table(), shell, make_call("app_info", "{}", answer)));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, refusal("state not managed for field `state` on command `app_info`. You must call "
                                 "`.manage()` before using this command"));
}

}  // namespace
}  // namespace zuvo::app
