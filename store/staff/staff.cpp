// Staff accounts: reads, the stored role and override texts, the change summaries, and the
// journaled create/update and password reset.
#include "store/staff/staff.h"

#include <algorithm>

#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/passwords.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// ---------------------------------------------------------------- stored overrides text

// A reader for exactly one JSON object whose values are true or false.
class OverridesReader {
 public:
  // Holds a view of the text, so the text must outlive the reader; each reader parses once from
  // position 0.
  explicit OverridesReader(std::string_view text) : text_(text) {}

  // Accepts optional whitespace, one object with string keys and true/false values, then only
  // whitespace to the end. Any other shape gives nullopt, never a partial map. A repeated key
  // keeps its last value: ` {"a":true,"a":false} ` gives a=false. A trailing comma fails because
  // string() then needs a quote.
  std::optional<core::PermissionOverrides> read() {
    core::PermissionOverrides out;
    skip_space();
    if (!take('{')) return std::nullopt;
    skip_space();
    if (!take('}')) {
      while (true) {
        skip_space();
        auto key = string();
        if (!key) return std::nullopt;
        skip_space();
        if (!take(':')) return std::nullopt;
        skip_space();
        auto value = boolean();
        if (!value) return std::nullopt;
        out.insert_or_assign(std::move(*key), *value);
        skip_space();
        if (take('}')) break;
        if (!take(',')) return std::nullopt;
      }
    }
    skip_space();
    // Trailing text after the closing brace, such as `{}x`, rejects the whole text.
    if (pos_ != text_.size()) return std::nullopt;
    return out;
  }

 private:
  // Only space, tab, newline and carriage return count as whitespace.
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // substr clamps at the end of the text, so a shorter remainder simply fails to match and leaves
  // the position unchanged.
  bool take_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // Only the lowercase literals are accepted; numbers, null, strings and nested values as values
  // fail the read.
  std::optional<bool> boolean() {
    if (take_word("true")) return true;
    if (take_word("false")) return false;
    return std::nullopt;
  }
  // Consumes exactly four hex digits in either letter case; for example "00e9" gives 0xE9. Fewer
  // than four remaining characters fail without moving.
  std::optional<std::uint32_t> hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }
  // Writes the code point as 1 to 4 UTF-8 bytes; for example 0x627 gives 0xD8 0xA7 through the
  // two-byte branch.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  // Unescaped bytes at or above 0x20 are copied as they are, without UTF-8 checks. Text that ends
  // before the closing quote falls through to nullopt.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      switch (text_[pos_++]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto cp = hex4();
          if (!cp || (*cp >= 0xDC00 && *cp <= 0xDFFF)) return std::nullopt;
          if (*cp >= 0xD800 && *cp <= 0xDBFF) {
            if (!take_word("\\u")) return std::nullopt;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, *cp);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  // Index of the next unread character; the private readers advance it only on success, except
  // hex4 and string, which fail outright.
  std::size_t pos_ = 0;
};

// ---------------------------------------------------------------- reads

constexpr std::string_view kSelectById =
    "SELECT id, full_name, username, role, status, last_login_at, permissions_override FROM staff_user WHERE id = ?1";
// `status = 'disabled'` is 0 for active rows and 1 for disabled ones, so active accounts sort
// first, then by full_name.
constexpr std::string_view kSelectAll =
    "SELECT id, full_name, username, role, status, last_login_at, permissions_override FROM staff_user "
    "ORDER BY status = 'disabled', full_name";

// The separator goes before each item once the output is non-empty; an empty list gives "".
std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out.append(separator);
    out.append(item);
  }
  return out;
}

// A key without a catalogue entry is shown as the key itself.
std::string_view label_of(std::string_view key) {
  const core::PermissionEntry* entry = core::permission_entry(key);
  return entry != nullptr ? entry->label : key;
}

}  // namespace

// Any status other than active is written as "disabled".
std::string_view staff_status_text(StaffStatus status) { return status == StaffStatus::active ? "active" : "disabled"; }

// An exact, case-sensitive match; `out` is left untouched when the text matches neither name.
bool parse_enum(std::string_view text, StaffStatus& out) {
  for (StaffStatus status : {StaffStatus::active, StaffStatus::disabled}) {
    if (staff_status_text(status) == text) {
      out = status;
      return true;
    }
  }
  return false;
}

core::Role parse_role(std::string_view stored) {
  if (stored == "manager") return core::Role::manager;
  if (stored == "admin") return core::Role::admin;
  if (stored == "accountant") return core::Role::accountant;
  return core::Role::receptionist;
}

// Malformed stored text yields no overrides instead of an error, so the account falls back to its
// role's permissions.
core::PermissionOverrides parse_permission_overrides(std::string_view stored) {
  return OverridesReader(stored).read().value_or(core::PermissionOverrides{});
}

// Members follow the map's iteration order with keys escaped by append_json_string; for example
// {a:true,b:false} gives {"a":true,"b":false}.
std::string permission_overrides_text(const core::PermissionOverrides& overrides) {
  std::string out = "{";
  for (const auto& [key, granted] : overrides) {
    // A comma is added before every member after the first, since out holds only "{" until then.
    if (out.size() > 1) out.push_back(',');
    append_json_string(out, key);
    out.append(granted ? ":true" : ":false");
  }
  out.push_back('}');
  return out;
}

// Column indexes follow kSelectById and kSelectAll. The row error is checked once after all reads,
// before the effective permissions are derived from the parsed role and overrides.
StoreResult<StaffUserRow> read_staff_user_row(Row& row) {
  StaffUserRow out;
  out.id = row.text(0);
  out.full_name = row.text(1);
  out.username = row.text(2);
  out.role = parse_role(row.text(3));
  out.status = row.text(4);
  out.last_login_at = row.opt_text(5);
  out.overrides = parse_permission_overrides(row.text(6));
  if (row.error()) return std::unexpected(StoreError::sqlite(*row.error()));
  out.permissions = core::in_catalog_order(core::effective_permissions(out.role, out.overrides).permissions);
  return out;
}

// No row gives an empty optional; a row that failed to read gives its error. Only the first row is
// used.
StoreResult<std::optional<StaffUserRow>> load_staff_user(Connection& conn, std::string_view id) {
  auto rows = conn.query(kSelectById, {id}, read_staff_user_row);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::optional<StaffUserRow>{};
  if (!rows->front()) return std::unexpected(rows->front().error());
  return std::optional<StaffUserRow>(std::move(*rows->front()));
}

// One unreadable row fails the whole list instead of skipping it.
StoreResult<std::vector<StaffUserRow>> load_staff_users(Connection& conn) {
  auto rows = conn.query(kSelectAll, {}, read_staff_user_row);
  if (!rows) return std::unexpected(rows.error());
  std::vector<StaffUserRow> out;
  for (auto& row : *rows) {
    if (!row) return std::unexpected(row.error());
    out.push_back(std::move(*row));
  }
  return out;
}

// Excludes the account `id` itself, so the result tells whether some other active manager would
// remain.
StoreResult<std::int64_t> count_other_active_managers(Connection& conn, std::string_view id) {
  return conn.query_int("SELECT count(*) FROM staff_user WHERE role = 'manager' AND status = 'active' AND id <> ?1",
                        {id});
}

// Gained keys come in new_keys order, then lost keys in old_keys order. For old {a,b} and new
// {b,c} the result is "+C، −A", using catalogue labels.
std::string describe_permission_changes(const std::vector<std::string_view>& old_keys,
                                        const std::vector<std::string_view>& new_keys) {
  std::vector<std::string> items;
  auto contains = [](const std::vector<std::string_view>& list, std::string_view key) {
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  for (std::string_view key : new_keys) {
    if (!contains(old_keys, key)) items.push_back("+" + std::string(label_of(key)));
  }
  for (std::string_view key : old_keys) {
    if (!contains(new_keys, key)) items.push_back("\u2212" + std::string(label_of(key)));
  }
  return join(items, "\u060C ");
}

// ---------------------------------------------------------------- writes
namespace {

constexpr std::string_view kFullNameRequired = "اكتب الاسم الكامل.";
constexpr std::string_view kUsernameForm = "اسم المستخدم بالحروف الإنجليزية والأرقام فقط، من 3 إلى 32 حرفاً.";
constexpr std::string_view kPasswordRequired = "اكتب كلمة المرور للمستخدم الجديد.";
constexpr std::string_view kUsernameTaken = "اسم المستخدم مستخدم من قبل.";
constexpr std::string_view kLastManager =
    "يجب أن يبقى مدير نظام واحد نشط على الأقل؛ لا يمكن تغيير دور آخر مدير أو إيقافه.";

// 3 to 32 bytes, each an ASCII letter, digit, '-', '.' or '_'; any non-ASCII byte fails.
bool valid_username(std::string_view name) {
  if (name.size() < 3 || name.size() > 32) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

// Permissions are compared with the role's default grants, so only grants that differ from the
// role are listed, after the name, username and role label.
std::string create_summary(std::string_view full_name, std::string_view username, core::Role role,
                           const std::vector<std::string_view>& permissions, StaffStatus status) {
  std::string summary = core::fill_template("إضافة مستخدم {} ({}) — {}", {full_name, username, core::role_label(role)});
  const std::string changes = describe_permission_changes(core::role_default_grants(role), permissions);
  if (!changes.empty()) summary.append(core::fill_template("؛ صلاحيات خاصة: {}", {changes}));
  if (status == StaffStatus::disabled) summary.append("؛ موقوف");
  return summary;
}

// The journal's picture of the stored overrides: an object value, not its text.
FieldValue overrides_field(const core::PermissionOverrides& overrides) {
  // Each override becomes a boolean field of a nested object, so the journal records the map
  // rather than its JSON text.
  Fields fields;
  for (const auto& [key, granted] : overrides) fields.set(key, granted);
  return FieldValue(fields);
}

// The update's change items, in their fixed order ("دون تغيير" when nothing changed).
std::vector<std::string> update_items(const StaffUserRow& existing, std::string_view full_name,
                                      std::string_view username, core::Role role, StaffStatus status,
                                      const std::vector<std::string_view>& permissions, bool new_password) {
  // Status is compared as stored text against the new status's text. Permissions are compared as
  // effective sets, so an override change that leaves the effective set the same adds no item.
  std::vector<std::string> items;
  if (existing.full_name != full_name)
    items.push_back(core::fill_template("الاسم: {} ← {}", {existing.full_name, full_name}));
  if (existing.username != username) {
    items.push_back(core::fill_template("اسم المستخدم: {} ← {}", {existing.username, username}));
  }
  if (existing.role != role) {
    items.push_back(core::fill_template("الدور: {} ← {}", {core::role_label(existing.role), core::role_label(role)}));
  }
  if (existing.status != staff_status_text(status)) {
    items.push_back(status == StaffStatus::active ? "تفعيل الحساب" : "إيقاف الحساب");
  }
  const std::string changes = describe_permission_changes(existing.permissions, permissions);
  if (!changes.empty()) items.push_back(core::fill_template("الصلاحيات: {}", {changes}));
  if (new_password) items.push_back("تغيير كلمة المرور");
  if (items.empty()) items.push_back("دون تغيير");
  return items;
}

// What a save writes, settled before the transaction begins.
struct StaffWrite {
  std::string id;
  std::string full_name;  // trimmed
  std::string username;   // trimmed, letter case kept
  core::Role role;
  std::optional<std::string> password_hash;  // a new password's hash
  core::PermissionOverrides overrides;       // cleaned against the role
  StaffStatus status;
  std::vector<std::string_view> permissions;  // effective, catalogue order
};

// The checks of the input in their order, the password hash, and the derived values.
StoreResult<StaffWrite> prepare_write(Connection& conn, const StaffUserInput& input,
                                      std::optional<StaffUserRow>& existing) {
  // Status starts as active, the create default; the steps below may change it.
  StaffWrite out{.role = input.role, .status = StaffStatus::active};
  out.full_name = core::trim(input.full_name);
  // Checks run in this order: name, username, the account's existence, then password policy, so an
  // empty name is reported before a bad username.
  if (core::char_count(out.full_name) < 3) return std::unexpected(domain_error(kFullNameRequired));
  out.username = core::trim(input.username);
  if (!valid_username(out.username)) return std::unexpected(domain_error(kUsernameForm));
  // An empty password counts as none.
  const bool new_password = input.password && !input.password->empty();

  // An empty id is treated like an absent one, meaning a new account, and a new account must bring
  // a password.
  if (input.id && !input.id->empty()) {
    auto found = load_staff_user(conn, *input.id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(missing_record_error(kStaffNotFound));
    existing = std::move(*found);
  } else if (!new_password) {
    return std::unexpected(domain_error(kPasswordRequired));
  }
  // check_password_policy both checks the password and returns its hash; a policy failure stops
  // the save before any write.
  if (new_password) {
    auto hashed = check_password_policy(*input.password);
    if (!hashed) return std::unexpected(hashed.error());
    out.password_hash = std::move(*hashed);
  }

  const core::PermissionOverrides none;
  // Overrides are taken from the input, else the stored ones, else none, and are then cleaned
  // against the new role.
  out.overrides = core::clean_overrides(input.role, input.overrides ? *input.overrides
                                                    : existing      ? existing->overrides
                                                                    : none);
  // Status precedence: the input's status, else disabled when the existing account is not active,
  // else active.
  if (input.status) {
    out.status = *input.status;
  } else if (existing && existing->status != "active") {
    out.status = StaffStatus::disabled;
  }
  // The effective permissions are derived from the new role and the cleaned overrides, in
  // catalogue order.
  out.permissions = core::in_catalog_order(core::effective_permissions(input.role, out.overrides).permissions);
  // A new account gets its id here, before the transaction's username check, which excludes this
  // id.
  out.id = existing ? existing->id : core::new_id();
  return out;
}

// Both created_at and updated_at take the transaction time (?8). prepare_write requires a password
// for a new account, so the hash is present here.
StoreResult<void> insert_account(WriteTx& tx, const StaffWrite& w) {
  const std::string_view role = core::role_key(w.role);
  const std::string_view status = staff_status_text(w.status);
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO staff_user(id, full_name, username, password_hash, role, permissions_override, status, created_at, "
      "updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?8)",
      {w.id, w.full_name, w.username, w.password_hash.value_or(""), role, permission_overrides_text(w.overrides),
       status, tx.now_text()},
      "staff_user", w.id, JournalOp::Insert,
      Fields{{"username", w.username},
             {"role", role},
             {"status", status},
             {"permissions_override", overrides_field(w.overrides)}});
  if (!inserted) return std::unexpected(inserted.error());
  return append_activity_log(tx, activity::kStaffCreate, "staff_user", w.id,
                             create_summary(w.full_name, w.username, w.role, w.permissions, w.status));
}

StoreResult<void> update_account(WriteTx& tx, const StaffWrite& w, const StaffUserRow& existing) {
  // The last-manager check runs only when an active manager would stop being one. For example,
  // demoting or disabling the only active manager finds 0 others and fails before any row is
  // changed.
  const bool stays_active_manager = w.role == core::Role::manager && w.status == StaffStatus::active;
  if (existing.role == core::Role::manager && existing.status == "active" && !stays_active_manager) {
    auto others = count_other_active_managers(tx.conn(), w.id);
    if (!others) return std::unexpected(others.error());
    if (*others == 0) return std::unexpected(domain_error(kLastManager));
  }
  const std::string_view role = core::role_key(w.role);
  const std::string_view status = staff_status_text(w.status);
  auto updated = exec_journaled(
      tx,
      "UPDATE staff_user SET full_name = ?2, username = ?3, role = ?4, permissions_override = ?5, status = ?6, "
      "updated_at = ?7 WHERE id = ?1",
      {w.id, w.full_name, w.username, role, permission_overrides_text(w.overrides), status, tx.now_text()},
      "staff_user", w.id, JournalOp::Update,
      Fields{{"full_name", w.full_name},
             {"username", w.username},
             {"role", role},
             {"status", status},
             {"permissions_override", overrides_field(w.overrides)}});
  if (!updated) return std::unexpected(updated.error());
  // A new password is a separate statement and journal entry. It also clears the failed-attempt
  // count and the lock, and the journal notes only "changed", never the hash.
  if (w.password_hash) {
    auto changed = exec_journaled(
        tx, "UPDATE staff_user SET password_hash = ?2, failed_attempts = 0, locked_until = NULL WHERE id = ?1",
        {w.id, *w.password_hash}, "staff_user", w.id, JournalOp::Update, Fields{{"password", "changed"}});
    if (!changed) return std::unexpected(changed.error());
  }
  // The change items are joined with the Arabic semicolon U+061B.
  const std::string items = join(
      update_items(existing, w.full_name, w.username, w.role, w.status, w.permissions, w.password_hash.has_value()),
      "\u061B ");
  return append_activity_log(tx, activity::kStaffUpdate, "staff_user", w.id,
                             core::fill_template("تعديل المستخدم {}: {}", {w.full_name, items}));
}

}  // namespace

// Prepares and validates the input, rejects a username used by another account, then updates or
// inserts. Any failure returns its error without the later steps.
StoreResult<std::string> save_staff_user(WriteTx& tx, const StaffUserInput& input) {
  std::optional<StaffUserRow> existing;
  auto write = prepare_write(tx.conn(), input, existing);
  if (!write) return std::unexpected(write.error());
  // Compared with `=` against every other id; for a new account, write->id is the fresh id, so no
  // existing row is excluded.
  auto taken = tx.conn().query_one("SELECT id FROM staff_user WHERE username = ?1 AND id <> ?2",
                                   {write->username, write->id}, [](Row& row) { return row.text(0); });
  if (!taken) return std::unexpected(taken.error());
  if (*taken) return std::unexpected(domain_error(kUsernameTaken));

  auto written = existing ? update_account(tx, *write, *existing) : insert_account(tx, *write);
  if (!written) return std::unexpected(written.error());
  return write->id;
}

// The account must exist before the policy is checked. The reset clears failed_attempts and
// locked_until, journals only "reset", and logs the name with the username.
StoreResult<void> reset_staff_password(WriteTx& tx, std::string_view id, std::string_view new_password) {
  auto found = load_staff_user(tx.conn(), id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(missing_record_error(kStaffNotFound));
  const StaffUserRow& account = **found;
  auto hashed = check_password_policy(new_password);
  if (!hashed) return std::unexpected(hashed.error());

  auto updated = exec_journaled(tx,
                                "UPDATE staff_user SET password_hash = ?2, failed_attempts = 0, locked_until = NULL, "
                                "updated_at = ?3 WHERE id = ?1",
                                {account.id, *hashed, tx.now_text()}, "staff_user", account.id, JournalOp::Update,
                                Fields{{"password", "reset"}});
  if (!updated) return std::unexpected(updated.error());
  auto logged =
      append_activity_log(tx, activity::kStaffPasswordReset, "staff_user", account.id,
                          core::fill_template("إعادة تعيين كلمة مرور {} ({})", {account.full_name, account.username}));
  if (!logged) return std::unexpected(logged.error());
  return {};
}

}  // namespace zuvo::store
