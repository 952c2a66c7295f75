// The checks of the command frame and the mapping of a body's failure.
#include "app/frame/command.h"

#include "app/app_state.h"
#include "app/dispatch/call.h"
#include "app/dispatch/json.h"
#include "app/frame/access.h"
#include "app/shell.h"
#include "store/connection.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::app {

Failure::Failure(CommandError error) : failure_(std::move(error)) {}
Failure::Failure(store::StoreError error) : failure_(std::move(error)) {}
Failure::Failure(const Failure& other) = default;
Failure::Failure(Failure&& other) noexcept = default;
Failure& Failure::operator=(const Failure& other) = default;
Failure& Failure::operator=(Failure&& other) noexcept = default;
Failure::~Failure() = default;

// A body's own error record is given back unchanged; a store failure goes through the command's
// mapping (`info.errors`, by default `store_error_to_command_error`).
CommandError Failure::resolve(CommandError (*errors)(const store::StoreError&)) const {
  if (const auto* own = std::get_if<CommandError>(&failure_)) return *own;
  return errors(std::get<store::StoreError>(failure_));
}

store::Connection& Work::conn() const { return store_->conn; }

std::optional<std::string> Work::user_id() const {
  if (!user_) return std::nullopt;
  return user_->id;
}

// A failed begin or commit is returned. A step that gives false returns nothing here: the
// transaction is dropped uncommitted, and the step's own failure stays in the caller's result (in
// `write_as`, the `done` it emplaced).
std::optional<store::StoreError> run_write(store::Store& store, std::optional<std::string> user_id, StepsRef steps) {
  auto tx = store::begin_write(store, std::move(user_id));
  if (!tx) return tx.error();
  if (!steps(*tx)) return std::nullopt;
  if (auto committed = store::commit_write(std::move(*tx)); !committed) return committed.error();
  return std::nullopt;
}

void WorkAccess::set_user(Work& work, core::SignedInUser user) { work.user_ = std::move(user); }
void WorkAccess::set_approval_id(Work& work, std::optional<std::string> id) { work.approval_id_ = std::move(id); }
void WorkAccess::set_approval(Work& work, std::optional<ApprovalIn> approval) { work.approval_ = std::move(approval); }

// Runs before the `db` lock is taken. `either` checks `other`, then falls through to check `key`.
// `anyone` and `signed_in` name no key, so they check none.
void validate_check_keys(const Check& check) {
  switch (check.kind) {
    case Check::Kind::anyone:
    case Check::Kind::signed_in: return;
    case Check::Kind::either: core::required_permission_entry(check.other); [[fallthrough]];
    case Check::Kind::read:
    case Check::Kind::write:
    case Check::Kind::approval: core::required_permission_entry(check.key); return;
  }
}

namespace {

// Maps each check kind to its access call. `approval` only needs a signed-in account here, because
// `run_check` judges its key later through `authorize_with_approval`. `run_check` never calls this
// for `anyone`, so the internal error is reached only by a misuse.
std::expected<core::SignedInUser, CommandError> who(const Check& check, Work& work) {
  AppState& state = work.state();
  store::Store& store = work.store();
  switch (check.kind) {
    case Check::Kind::signed_in:
    case Check::Kind::approval: return current_user(state, store);
    case Check::Kind::read: return require_permission(state, store, check.key);
    case Check::Kind::either: return require_either_permission(state, store, check.key, check.other);
    case Check::Kind::write: return require_write_permission(state, store, check.key);
    case Check::Kind::anyone: break;
  }
  return std::unexpected(internal_error_from_text("a command without a check asked for its user"));
}

}  // namespace

// Order matters: the caller is identified first, then a refused argument value is raised, and only
// then can an approval row be written. So a bad request never leaves an approval behind, and an
// anonymous caller learns of a bad value only after the sign-in refusal.
std::expected<void, CommandError> run_check(const Check& check, Work& work,
                                            const std::optional<CommandError>& refused) {
  if (check.kind != Check::Kind::anyone) {
    auto user = who(check, work);
    if (!user) return std::unexpected(user.error());
    WorkAccess::set_user(work, std::move(*user));
  }
  // A value the page sent that means nothing is the caller's mistake; it is told after we know
  // who is calling, and before an approval row is written for a request that cannot run.
  if (refused) return std::unexpected(*refused);
  if (check.kind != Check::Kind::approval) return {};
  // With `key_before_approval`, an account lacking the key is refused as forbidden before any
  // manager credentials are verified or any row is written.
  if (check.key_before_approval && !work.signed_in().holds(check.key)) return std::unexpected(forbidden_for(check.key));
  auto approval_id = authorize_with_approval(work.store(), work.signed_in(), check.key, work.approval(), check.other);
  if (!approval_id) return std::unexpected(approval_id.error());
  // An approval check insists on an approval id. A success that carries none is answered as
  // `needs_approval`, using the check's own `missing_approval` text.
  if (!*approval_id) {
    return std::unexpected(CommandError{ErrorCode::needs_approval, std::string(check.missing_approval), std::nullopt});
  }
  WorkAccess::set_approval_id(work, std::move(*approval_id));
  return {};
}

}  // namespace zuvo::app

namespace zuvo::app {

// A bytes payload carries no keyed values, so every argument is refused. An absent key is refused
// only when it is required; an absent optional key reaches `read_member` as null.
bool read_arg(CallRecord& call, std::string_view key, TextKind text, std::string_view refusal_field,
              const MemberOps& ops, void* out, Reading& reading) {
  if (call.bytes_payload()) {
    refuse_arg(call, key,
               "command " + call.name() + " expected a value for key " + std::string(key) +
                   " but the IPC call used a bytes payload");
    return false;
  }
  auto it = call.args().find(key);
  const Json* value = it == call.args().end() ? nullptr : &*it;
  if (value == nullptr && ops.presence == Presence::required) {
    refuse_arg(call, key, "command " + call.name() + " missing required key " + std::string(key));
    return false;
  }
  // Each argument is read into its own `Reading`. A fault (a malformed value) refuses the call at
  // once. A value refusal is merged into `reading` only when none is there yet, so the first
  // refused argument is the one reported after the check.
  Reading own;
  read_member(value, out, ops, FieldContext{key, text, {}, refusal_field}, own);
  if (own.fault) {
    refuse_arg(call, key, *own.fault);
    return false;
  }
  if (own.refusal && !reading.refusal) reading.refusal = std::move(own.refusal);
  return true;
}

// Nulls the source so that only one holder ever destroys the result.
HeldResult::HeldResult(HeldResult&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)), ops_(other.ops_) {}

HeldResult::~HeldResult() {
  if (result_ != nullptr) ops_->destroy(result_);
}

// With no writer, the answer is a `JsonText` and its text is moved out. The result itself stays
// held until it is destroyed.
std::string HeldResult::take_text() {
  void* answer = ops_->answer(result_);
  if (ops_->writer == nullptr) return std::move(static_cast<JsonText*>(answer)->text);
  JsonTextWriter out;
  ops_->writer->write_text(answer, out);
  return std::move(out.take().text);
}

// After this, the destructor frees nothing; the caller must call `destroy(result)` itself.
std::pair<void*, void (*)(void*)> HeldResult::release() { return {std::exchange(result_, nullptr), ops_->destroy}; }

// `info` is copied before `declared` is moved into the shared declaration that `run` later
// receives.
CommandEntry command_entry(Declaration declared, void (*run)(const void* declared, Shell& shell, CallRecord& call)) {
  const CommandInfo info = declared.info;
  return CommandEntry{info.name, run, std::make_shared<const Declaration>(std::move(declared)), info.runs == Runs::task,
                      info.check};
}

namespace {

std::expected<HeldResult, CommandError> call_body(AppState& state, store::Store* store,
                                                  core::Locked<store::Store>::Guard* guard, const Declaration& declared,
                                                  void* const* values, const std::optional<CommandError>& refused) {
  // The approval argument is copied into `work` before the check, because `run_check` reads it
  // through `work.approval()`.
  Work work(state, store, guard);
  for (std::size_t i = 0; i < declared.arg_count; ++i) {
    if (declared.args[i].is_approval) {
      WorkAccess::set_approval(work, *static_cast<const std::optional<ApprovalIn>*>(values[i]));
    }
  }
  if (auto checked = run_check(declared.info.check, work, refused); !checked) return std::unexpected(checked.error());
  HeldResult result = declared.call(declared.body, work, values);
  if (!result.ok()) return std::unexpected(result.take_failure().resolve(declared.info.errors));
  return result;
}

}  // namespace

// An argument that cannot be read ends the call inside `read_arg`, before any lock is taken.
void run_command(Shell& shell, CallRecord& call, const Declaration& declared, void* const* values) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  if (call.body_refusal()) return call.reject_plain(*call.body_refusal());
  Reading reading;
  for (std::size_t i = 0; i < declared.arg_count; ++i) {
    const ArgSpec& arg = declared.args[i];
    if (!read_arg(call, arg.key, arg.text, arg.refusal_field, *arg.ops, values[i], reading)) return;
  }
  const CommandInfo& info = declared.info;
  validate_check_keys(info.check);
  auto outcome = [&]() -> std::expected<HeldResult, CommandError> {
    // With `holds_store` false, no lock is taken and the body's `Work` has a null store.
    if (!info.holds_store) return call_body(*state, nullptr, nullptr, declared, values, reading.refusal);
    // The lock guard lives until the lambda returns, so the check and the body share one lock. The
    // lock is released before the answer is written or sent.
    auto db = state->db.lock();
    if (!db) return std::unexpected(poisoned_lock_error());
    return call_body(*state, &**db, &*db, declared, values, reading.refusal);
  }();
  if (!outcome) return send_error(call, outcome.error());
  std::string text = outcome->take_text();
  // Freeing a large answer (thousands of nodes) takes longer than writing it; it is done on the
  // pool, so that the next call does not wait for this one's clean-up.
  if (text.size() >= kLargeAnswerBytes) {
    auto [held, destroy] = outcome->release();
    shell.spawn([held, destroy] { destroy(held); });
  }
  call.resolve(std::move(text));
}

}  // namespace zuvo::app
