// The one command frame. A command is declared once: its name, how it runs, its arguments in
// decoding order, its check, the mapping of its store failures and its body. The frame fetches
// the state, refuses a body the bridge could not read, decodes the arguments in order with the
// bridge's refusal texts, takes the `db` lock once, re-reads the signed-in user and runs the
// check, raises a refused value (a date that is no day, a control character), authorises an
// approval, runs the body, maps its failure, releases the lock and answers exactly once.
//
//   CommandEntry expense_create = declare(
//       {.name = "expense_create", .check = Check::write(perm::expenses_create), .errors = finance_error},
//       record_expense, arg::record<store::ExpenseIn>("input"));
#pragma once

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/dispatch/command_check.h"
#include "app/dispatch/dispatcher.h"
#include "app/frame/approval_in.h"
#include "app/frame/record.h"
#include "core/signed_in_user.h"
#include "store/store_error.h"

// The state, the store and the call are named here, not defined: a command file includes what
// its body uses (app/app_state.h, store/write_tx.h, app/frame/access.h), so the frame's own
// header stays quick to read for every command.
namespace zuvo::store {
struct Store;
class Connection;
class WriteTx;
}  // namespace zuvo::store

namespace zuvo::app {

struct AppState;
class CallRecord;
class Shell;

// ---------------------------------------------------------------------------------------------
// What a body is given, and what it gives back

// A body's failure: an error record it made itself, or a store failure the command's mapping
// turns into one.
class Failure {
 public:
  // Out of line, so that a command file does not instantiate the variant's members.
  Failure(CommandError error);
  Failure(store::StoreError error);
  Failure(const Failure& other);
  Failure(Failure&& other) noexcept;
  Failure& operator=(const Failure& other);
  Failure& operator=(Failure&& other) noexcept;
  ~Failure();
  CommandError resolve(CommandError (*errors)(const store::StoreError&)) const;

 private:
  std::variant<CommandError, store::StoreError> failure_;
};

template <class T>
using Result = std::expected<T, Failure>;

class Work;
// The frame's own access to what a check finds.
struct WorkAccess {
  static void set_user(Work& work, core::SignedInUser user);
  static void set_approval_id(Work& work, std::optional<std::string> id);
  static void set_approval(Work& work, std::optional<ApprovalIn> approval);
};

// The steps of one write transaction, as the frame's out-of-line half calls them.
class StepsRef {
 public:
  template <class F>
  StepsRef(F& steps)
      : steps_(&steps), call_([](void* steps, store::WriteTx& tx) { return (*static_cast<F*>(steps))(tx); }) {}
  bool operator()(store::WriteTx& tx) const { return call_(steps_, tx); }

 private:
  void* steps_;
  bool (*call_)(void*, store::WriteTx&);
};

// Begins a write transaction of `user_id` on `store`, runs `steps` and commits when they succeed.
// Gives the failure of the begin or the commit; a step that fails (false) leaves its own failure
// with the caller and rolls everything back.
std::optional<store::StoreError> run_write(store::Store& store, std::optional<std::string> user_id, StepsRef steps);

class Work {
 public:
  // `store` is the Store under the `db` lock (null only for commands that work without the
  // database); `guard` holds that lock (a core::Locked guard) when the body may let it go early.
  Work(AppState& state, store::Store* store) : state_(state), store_(store) {}
  template <class Guard>
  Work(AppState& state, store::Store* store, Guard* guard)
      : state_(state),
        store_(store),
        guard_(guard),
        release_([](void* held) { static_cast<Guard*>(held)->release(); }) {}

  AppState& state() const { return state_; }
  store::Store& store() const { return *store_; }
  // Lets go of the `db` lock before the body ends, for slow work that needs no database (writing
  // a file); the store and the connection are gone for the rest of the body.
  void release_store() {
    if (guard_ != nullptr) release_(guard_);
    guard_ = nullptr;
    store_ = nullptr;
  }
  store::Connection& conn() const;
  // The account the check passed (none for commands open to anyone).
  const std::optional<core::SignedInUser>& user() const { return user_; }
  const core::SignedInUser& signed_in() const { return *user_; }
  // The id of that account, if any.
  std::optional<std::string> user_id() const;
  // The approval row written for this call, when the check wrote one.
  const std::optional<std::string>& approval_id() const { return approval_id_; }
  // The approval the page sent, when the command takes one.
  const std::optional<ApprovalIn>& approval() const { return approval_; }

  // Runs `steps(WriteTx&)` in one write transaction of the signed-in user: begin, the steps,
  // commit. A failed step rolls everything back.
  template <class F>
  auto write(F&& steps) -> std::invoke_result_t<F, store::WriteTx&>;
  // The same for an acting user the body found itself (commands open before the first account).
  template <class F>
  auto write_as(std::optional<std::string> user_id, F&& steps) -> std::invoke_result_t<F, store::WriteTx&>;

 private:
  friend struct WorkAccess;
  AppState& state_;
  store::Store* store_;
  void* guard_ = nullptr;
  void (*release_)(void* guard) = nullptr;
  std::optional<core::SignedInUser> user_;
  std::optional<std::string> approval_id_;
  std::optional<ApprovalIn> approval_;
};

template <class F>
auto Work::write(F&& steps) -> std::invoke_result_t<F, store::WriteTx&> {
  return write_as(user_id(), std::forward<F>(steps));
}

template <class F>
auto Work::write_as(std::optional<std::string> user_id, F&& steps) -> std::invoke_result_t<F, store::WriteTx&> {
  using Out = std::invoke_result_t<F, store::WriteTx&>;
  std::optional<Out> done;
  auto step = [&](store::WriteTx& tx) { return done.emplace(steps(tx)).has_value(); };
  if (auto failed = run_write(*store_, std::move(user_id), StepsRef(step)))
    return Out(std::unexpected(std::move(*failed)));
  return std::move(*done);
}

// ---------------------------------------------------------------------------------------------
// Arguments

namespace arg {

// One argument: its key, the C++ type it decodes to (std::optional<T> when it may be absent or
// null) and the rules of its texts.
template <class T>
struct Arg {
  using Type = T;
  std::string_view key;
  TextKind text = TextKind::line;
  std::string_view refusal_field;  // the field a value refusal names (empty: the key)
};

inline constexpr Arg<std::string> text(std::string_view key, TextKind kind = TextKind::line) { return {key, kind}; }
inline constexpr Arg<std::optional<std::string>> optional_text(std::string_view key) { return {key}; }
inline constexpr Arg<bool> flag(std::string_view key) { return {key}; }
// A JSON whole number in the signed 64-bit range, negatives included (the body checks the sign).
inline constexpr Arg<core::Dirhams> amount(std::string_view key) { return {key}; }
inline constexpr Arg<Json> value(std::string_view key) { return {key}; }
// A YYYY-MM-DD text naming a real day; anything else is refused as "التاريخ غير صحيح." on `date`.
inline constexpr Arg<core::CalendarDate> date(std::string_view key) { return {key, TextKind::line, "date"}; }
// An optional list bound: absent, null or empty is no bound, else a date as above.
inline constexpr Arg<DateBound> date_bound(std::string_view key) { return {key, TextKind::line, "date"}; }
template <class R>
constexpr Arg<R> record(std::string_view key) {
  return {key};
}
template <class R>
constexpr Arg<std::optional<R>> optional_record(std::string_view key) {
  return {key};
}
inline constexpr Arg<std::optional<ApprovalIn>> approval() { return {"approval"}; }

}  // namespace arg

// Reads one argument into `out`, or refuses the call with the bridge's text and gives false. A
// value refusal is left in `reading` for the frame to raise after the check.
bool read_arg(CallRecord& call, std::string_view key, TextKind text, std::string_view refusal_field,
              const MemberOps& ops, void* out, Reading& reading);

template <class T>
std::optional<T> read_arg(CallRecord& call, const arg::Arg<T>& wanted, Reading& reading) {
  static_assert(readable<T>(), "this argument's type cannot be read");
  T out{};
  if (!read_arg(call, wanted.key, wanted.text, wanted.refusal_field, ops_for<T>(), &out, reading)) return std::nullopt;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Declaration

enum class Runs {
  ui,    // on the calling thread, to its end before the next call
  task,  // on the background pool; the call is answered when it ends
};

using ErrorMap = CommandError (*)(const store::StoreError&);

struct CommandInfo {
  std::string_view name;
  Check check;
  ErrorMap errors = store_error_to_command_error;
  Runs runs = Runs::ui;
  bool holds_store = true;  // false: the body works without the database (the system check)
};

// Runs the checks of `check` for `work`; fills its user and approval.
std::expected<void, CommandError> run_check(const Check& check, Work& work, const std::optional<CommandError>& refused);
// A key outside the permission catalogue is a programming fault; it is caught before any lock.
void validate_check_keys(const Check& check);

// An answer whose text is at least this long is freed on the pool rather than on the caller's thread.
inline constexpr std::size_t kLargeAnswerBytes = 64 * 1024;

// A declared command as the frame sees it: where each argument comes from and what reads it.
struct ArgSpec {
  std::string_view key;
  TextKind text = TextKind::line;
  std::string_view refusal_field;
  const MemberOps* ops = nullptr;
  bool is_approval = false;
};

// What the frame needs of a body's `Result<A>` once it is held on the heap: whether it holds an
// answer, its failure, its text and how it is freed. One constant per answer type.
struct ResultOps {
  bool (*ok)(const void* result);
  Failure (*take_failure)(void* result);
  void* (*answer)(void* result);
  void (*destroy)(void* result);
  const MemberOps* writer;  // null: the answer is `JsonText`, written by the body itself
};

template <class A>
struct HeldResultOps {
  using R = Result<A>;
  static_assert(!std::is_same_v<A, Json>, "an answer is a described value, not a tree");
  static constexpr const MemberOps* writer() {
    if constexpr (std::is_same_v<A, JsonText>) {
      return nullptr;
    } else {
      return &ops_for<A>();
    }
  }
  static constexpr ResultOps ops{[](const void* result) { return static_cast<const R*>(result)->has_value(); },
                                 [](void* result) { return std::move(static_cast<R*>(result)->error()); },
                                 [](void* result) -> void* { return &**static_cast<R*>(result); },
                                 [](void* result) { delete static_cast<R*>(result); }, writer()};
};

// A body's result, held until its answer is written (and, when large, freed on the pool).
class HeldResult {
 public:
  HeldResult(void* result, const ResultOps& ops) : result_(result), ops_(&ops) {}
  template <class A>
  explicit HeldResult(Result<A>* result) : HeldResult(result, HeldResultOps<A>::ops) {}
  HeldResult(HeldResult&& other) noexcept;
  HeldResult& operator=(HeldResult&&) = delete;
  ~HeldResult();

  bool ok() const { return ops_->ok(result_); }
  Failure take_failure() { return ops_->take_failure(result_); }
  // The answer's text: a `JsonText` handed on, any other answer written through its codec.
  std::string take_text();
  // Gives up the result without freeing it: `destroy(result)` frees it.
  std::pair<void*, void (*)(void*)> release();

 private:
  void* result_;
  const ResultOps* ops_;
};

// The body of a declared command, its own type given back by the run function of its signature.
using AnyBody = void (*)();
using BodyCall = HeldResult (*)(AnyBody body, Work& work, void* const* values);

inline constexpr std::size_t kMostArgs = 6;

// Everything a declaration says, in one constant per command.
struct Declaration {
  CommandInfo info;
  AnyBody body = nullptr;
  BodyCall call = nullptr;
  std::array<ArgSpec, kMostArgs> args{};
  std::size_t arg_count = 0;
};

// The frame's steps, compiled once: fetch, read the arguments into `values`, lock, check, run,
// map, answer.
void run_command(Shell& shell, CallRecord& call, const Declaration& declared, void* const* values);

// The entry of a declaration: `run` gives the arguments' storage of one signature.
CommandEntry command_entry(Declaration declared, void (*run)(const void* declared, Shell& shell, CallRecord& call));

// The one template a body signature instantiates: its arguments' storage and its call.
template <class A, class... T>
struct Signature {
  using Body = Result<A> (*)(Work&, const T&...);

  static void run(const void* declared, Shell& shell, CallRecord& call) {
    std::tuple<T...> values;
    std::apply(
        [&](T&... value) {
          void* const slots[sizeof...(T) + 1] = {&value..., nullptr};
          run_command(shell, call, *static_cast<const Declaration*>(declared), slots);
        },
        values);
  }

  static HeldResult call(AnyBody body, Work& work, void* const* values) {
    return call_with(reinterpret_cast<Body>(body), work, values, std::index_sequence_for<T...>{});
  }

 private:
  template <std::size_t... I>
  static HeldResult call_with(Body body, Work& work, void* const* values, std::index_sequence<I...>) {
    return HeldResult(new Result<A>(body(work, *static_cast<const T*>(values[I])...)));
  }
};

// Declares a command: `body(Work&, const T&...)` gives a described value (`Result<R>`,
// `Result<std::vector<R>>`, `Result<std::optional<R>>`: each record's keys in its own order) or
// `Result<JsonText>` (text written directly with the same writer).
template <class A, class... T>
CommandEntry declare(CommandInfo info, Result<A> (*body)(Work&, const T&...),
                     std::type_identity_t<arg::Arg<T>>... args) {
  static_assert(sizeof...(T) <= kMostArgs, "a command takes at most kMostArgs arguments");
  static_assert((readable<T>() && ...), "an argument's type cannot be read");
  using S = Signature<A, T...>;
  Declaration declared{info,
                       reinterpret_cast<AnyBody>(body),
                       &S::call,
                       {ArgSpec{args.key, args.text, args.refusal_field, &ops_for<T>(),
                                std::is_same_v<T, std::optional<ApprovalIn>>}...},
                       sizeof...(T)};
  return command_entry(declared, &S::run);
}

}  // namespace zuvo::app
