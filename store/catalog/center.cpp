// The centre row: reading with fallbacks, the stored JSON texts (settings, phones, snapshot
// contact, read with the engine's JSON functions), and the save transaction.
#include "store/catalog/center.h"

#include <utility>

#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The stored JSON texts are read with the engine's own JSON functions. A text that is not valid
// JSON, or not of the shape written here, leaves the profile's defaults in place; of a member named
// twice the last one counts.

// One member of a JSON object or array: its key (an array's index as text), its JSON type ("text",
// "integer", "null", "object", ...) and its value: the text of a text, the JSON of an object or an
// array, the number of an integer that fits 64 bits.
struct JsonItem {
  std::string key;
  std::string type;
  // Set only for text, object and array members; for the last two it is their JSON text, which
  // group_members parses again.
  std::optional<std::string> text;
  // Set only when the engine holds the value as an integer, so a JSON integer too large for 64
  // bits leaves it empty.
  std::optional<std::int64_t> integer;
};
using JsonItems = std::vector<JsonItem>;

// The members of `json_text` in order when it is a valid JSON document of `container` type
// ("object" or "array"); none otherwise.
StoreResult<std::optional<JsonItems>> json_items(Connection& conn, std::string_view json_text,
                                                 std::string_view container) {
  // Validity and top-level type are tested in one query; json_type is reached only for valid text,
  // so invalid JSON yields 0 instead of an engine error.
  auto shape = conn.query_one("SELECT CASE WHEN json_valid(?1) THEN json_type(?1) = ?2 ELSE 0 END",
                              {json_text, container}, [](Row& row) { return row.flag(0); });
  if (!shape) return std::unexpected(shape.error());
  // No row or a false flag both mean the text has the wrong shape, which is not an error.
  if (!*shape || !**shape) return std::optional<JsonItems>();
  // json_each walks top-level members only; ORDER BY id keeps document order and the cast turns
  // array indexes into the texts "0", "1" and so on.
  auto items = conn.query(
      "SELECT CAST(key AS TEXT), type, CASE WHEN type IN ('text', 'object', 'array') THEN value END, "
      "CASE WHEN type = 'integer' AND typeof(value) = 'integer' THEN value END FROM json_each(?1) ORDER BY id",
      {json_text}, [](Row& row) {
        return JsonItem{row.text(0), row.text(1), row.opt_text(2), row.opt_i64(3)};
      });
  if (!items) return std::unexpected(items.error());
  return std::optional(std::move(*items));
}

// The last member named `key`.
const JsonItem* last_named(const JsonItems& items, std::string_view key) {
  // The whole list is scanned and the last match kept, which makes a repeated member's later value
  // win.
  const JsonItem* found = nullptr;
  for (const JsonItem& item : items) {
    if (item.key == key) found = &item;
  }
  return found;
}

// The members `names` of a stored group: an object with those members (a missing one is null), or
// the array of their values in order; none when the group is neither.
StoreResult<std::optional<std::vector<const JsonItem*>>> group_members(Connection& conn, const JsonItem& group,
                                                                       const std::vector<std::string_view>& names,
                                                                       JsonItems& held) {
  using Members = std::optional<std::vector<const JsonItem*>>;
  // A group with no JSON text, or one that is neither object nor array, gives none.
  if (!group.text || (group.type != "object" && group.type != "array")) return Members();
  auto items = json_items(conn, *group.text, group.type);
  if (!items) return std::unexpected(items.error());
  if (!*items) return Members();
  // The returned pointers point into `held`, which the caller owns; it must outlive them and stay
  // unchanged while they are used.
  held = std::move(**items);
  std::vector<const JsonItem*> members;
  if (group.type == "object") {
    // For an object each slot follows the order of `names`, with nullptr where a member is
    // missing.
    for (std::string_view name : names) members.push_back(last_named(held, name));
  } else {
    // An array is read by position and must have exactly one element per name; a two-element array
    // for the three billing names gives none.
    if (held.size() != names.size()) return Members();
    for (const JsonItem& item : held) members.push_back(&item);
  }
  return Members(std::move(members));
}

// Requires both the JSON type text and its stored value.
bool is_text(const JsonItem* item) { return item != nullptr && item->type == "text" && item->text; }

// The stored `billing` group; none when any part is wrong. The refund value may be absent or null.
StoreResult<std::optional<core::Billing>> stored_billing(Connection& conn, const JsonItem& group) {
  JsonItems held;
  // The order of these names fixes indexes 0, 1 and 2 read below.
  auto members = group_members(conn, group, {"first_month_mode", "default_refund_policy", "refund_value"}, held);
  if (!members) return std::unexpected(members.error());
  if (!*members) return std::optional<core::Billing>();
  const JsonItem* mode = (**members)[0];
  const JsonItem* policy = (**members)[1];
  const JsonItem* refund = (**members)[2];
  // If mode or policy is not text, the whole group is dropped and the profile keeps its default
  // billing.
  if (!is_text(mode) || !is_text(policy)) return std::optional<core::Billing>();
  core::Billing billing{*mode->text, *policy->text, std::nullopt};
  // An absent or null refund leaves refund_value empty; any other value must be a 64-bit integer,
  // so 2.5 or a quoted "10" drops the whole group.
  if (refund != nullptr && refund->type != "null") {
    if (!refund->integer) return std::optional<core::Billing>();
    billing.refund_value = *refund->integer;
  }
  return std::optional(std::move(billing));
}

StoreResult<std::optional<core::Printers>> stored_printers(Connection& conn, const JsonItem& group) {
  JsonItems held;
  auto members = group_members(conn, group, {"receipt_paper"}, held);
  if (!members) return std::unexpected(members.error());
  // The paper setting must be text, read from an object member or a one-element array.
  if (!*members || !is_text((**members)[0])) return std::optional<core::Printers>();
  return std::optional(core::Printers{*(**members)[0]->text});
}

// A stored list of phone texts; empty when it is not a list of texts only.
StoreResult<std::vector<std::string>> stored_phones(Connection& conn, std::string_view text) {
  auto items = json_items(conn, text, "array");
  if (!items) return std::unexpected(items.error());
  std::vector<std::string> phones;
  // Phones text that is not valid JSON or not an array yields an empty list, not an error.
  if (!*items) return phones;
  for (const JsonItem& item : **items) {
    // A single non-text element discards the whole list.
    if (!is_text(&item)) return std::vector<std::string>();
    phones.push_back(*item.text);
  }
  return phones;
}

// Phones are always replaced, possibly by an empty list, while billing and printers keep the
// profile's values unless their group reads correctly.
StoreResult<void> apply_stored_json(Connection& conn, core::CenterProfile& profile, std::string_view phones,
                                    std::string_view settings) {
  auto listed = stored_phones(conn, phones);
  if (!listed) return std::unexpected(listed.error());
  profile.phones = std::move(*listed);
  auto groups = json_items(conn, settings, "object");
  if (!groups) return std::unexpected(groups.error());
  // Settings that are not a JSON object leave billing and printers unchanged.
  if (!*groups) return {};
  if (const JsonItem* group = last_named(**groups, "billing")) {
    auto billing = stored_billing(conn, *group);
    if (!billing) return std::unexpected(billing.error());
    if (*billing) profile.billing = std::move(**billing);
  }
  if (const JsonItem* group = last_named(**groups, "printers")) {
    auto printers = stored_printers(conn, *group);
    if (!printers) return std::unexpected(printers.error());
    if (*printers) profile.printers = std::move(**printers);
  }
  return {};
}

FieldValue::List phone_list(const std::vector<std::string>& phones) {
  FieldValue::List list;
  for (const std::string& phone : phones) list.emplace_back(phone);
  return list;
}

// {"billing":{"default_refund_policy","first_month_mode","refund_value"?},"printers":{"receipt_paper"}}
std::string settings_text(const core::CenterProfile& profile) {
  // The refund member is added only when a value is present, so an absent refund is left out
  // instead of written as null; stored_billing reads either as none.
  Fields billing{{"default_refund_policy", profile.billing.default_refund_policy},
                 {"first_month_mode", profile.billing.first_month_mode}};
  if (profile.billing.refund_value) billing.set("refund_value", *profile.billing.refund_value);
  // This is the object shape that apply_stored_json reads back.
  return Fields{{"billing", billing}, {"printers", Fields{{"receipt_paper", profile.printers.receipt_paper}}}}.json();
}

std::string phones_text(const core::CenterProfile& profile) {
  std::string out;
  FieldValue(phone_list(profile.phones)).write_json(out);
  return out;
}

// The snapshot's contact: {"address": text or null, "city", "phones"}; the e-mail is not part of it.
std::string contact_text(const core::CenterProfile& profile) {
  return Fields{{"address", profile.address}, {"city", profile.city}, {"phones", phone_list(profile.phones)}}.json();
}

// A missing logo binds SQL NULL; a present data URL is stored as a blob of its text.
Param logo_param(const core::CenterProfile& profile) {
  if (!profile.logo_data_url) return nullptr;
  return Param::Blob{*profile.logo_data_url};
}

// Writes the centre row, then the optional snapshot, then one activity row, returning at the first
// failure so later steps do not run.
StoreResult<void> write_center(WriteTx& tx, const core::CenterProfile& profile, bool new_row,
                               const std::vector<std::string>& labels, bool snapshot) {
  const std::string settings = settings_text(profile);
  const std::string phones = phones_text(profile);
  // The upsert always uses CENTER_ROW_ID, so it targets that one row; the journal op follows
  // new_row and only name and accent are journaled.
  auto written = exec_journaled(
      tx,
      "INSERT INTO center(id, name, city, address, phones, email, logo, accent_primary, receipt_footer, digits, "
      "show_zero_decimals, settings, updated_at)\n"
      "             VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)\n"
      "             ON CONFLICT(id) DO UPDATE SET name=?2, city=?3, address=?4, phones=?5, email=?6, logo=?7, "
      "accent_primary=?8, receipt_footer=?9, digits=?10, show_zero_decimals=?11, settings=?12, updated_at=?13",
      {CENTER_ROW_ID, profile.name, profile.city, profile.address, phones, profile.email, logo_param(profile),
       profile.accent_primary, profile.receipt_footer, profile.digits, profile.show_zero_decimals, settings,
       tx.now_text()},
      "center", CENTER_ROW_ID, new_row ? JournalOp::Insert : JournalOp::Update,
      Fields{{"accent_primary", profile.accent_primary}, {"name", profile.name}});
  if (!written) return std::unexpected(written.error());
  if (snapshot) {
    // Each snapshot is a new row with a fresh id, holding the branding as it stands after this
    // save.
    const std::string id = core::new_id();
    const std::string contact = contact_text(profile);
    auto saved = exec_journaled(
        tx,
        "INSERT INTO branding_snapshot(id, name, logo, accent_primary, receipt_footer, contact, "
        "created_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
        {id, profile.name, logo_param(profile), profile.accent_primary, profile.receipt_footer, contact, tx.now_text()},
        "branding_snapshot", id, JournalOp::Insert, Fields{{"name", profile.name}});
    if (!saved) return std::unexpected(saved.error());
  }
  // All change labels are joined with the Arabic comma into one summary.
  const std::string summary =
      core::fill_template(activity::kSummaryCenterUpdate, {core::join_with_arabic_comma(labels)});
  auto logged = append_activity_log(tx, activity::kCenterUpdate, "center", activity::kCenterEntityId, summary);
  if (!logged) return std::unexpected(logged.error());
  return {};
}

}  // namespace

StoreResult<std::optional<core::CenterProfile>> load_center(Connection& conn) {
  std::optional<core::CenterProfile> found;
  std::string phones;
  std::string settings;
  std::optional<SqliteError> bad_row;
  auto done = conn.each_row(
      "SELECT name, city, address, phones, email, logo, accent_primary, receipt_footer, digits, show_zero_decimals, "
      "settings FROM center WHERE id = ?1",
      {CENTER_ROW_ID}, [&](Row& row) {
        // Only the first row is read, and once a row has failed nothing more is taken.
        if (found || bad_row) return;
        core::CenterProfile p;
        p.name = row.text(0);
        p.city = row.text(1);
        p.address = row.opt_text(2);
        phones = row.text(3);
        p.email = row.opt_text(4);
        std::optional<std::string> logo;
        // The logo column is read as a blob, and only when it is not null.
        if (!row.is_null(5)) logo = row.blob(5);
        p.accent_primary = row.text(6);
        p.receipt_footer = row.opt_text(7);
        p.digits = row.text(8);
        p.show_zero_decimals = row.i64(9) != 0;
        settings = row.text(10);
        // A column read error, such as a column of the wrong kind, is kept and later returned as
        // an engine error.
        if (row.error()) {
          bad_row = row.error();
          return;
        }
        // Invalid UTF-8 in any text column is an error here, not a fallback to defaults.
        for (const std::optional<std::string>* text : {&p.address, &p.email, &p.receipt_footer}) {
          if (*text && !core::is_valid_utf8(**text))
            bad_row = binding_error("invalid UTF-8 in a text column of center");
        }
        for (const std::string* text : {&p.name, &p.city, &phones, &p.accent_primary, &p.digits, &settings}) {
          if (!core::is_valid_utf8(*text)) bad_row = binding_error("invalid UTF-8 in a text column of center");
        }
        if (bad_row) return;
        // The logo alone is dropped without error when it is empty or not valid UTF-8.
        if (logo && !logo->empty() && core::is_valid_utf8(*logo)) p.logo_data_url = std::move(logo);
        found = std::move(p);
      });
  if (!done) return std::unexpected(done.error());
  if (bad_row) return std::unexpected(StoreError::sqlite(*bad_row));
  // The phones and settings texts set aside in the callback are applied here over the profile's
  // defaults.
  if (found) {
    if (auto read = apply_stored_json(conn, *found, phones, settings); !read) return std::unexpected(read.error());
  }
  return found;
}

StoreResult<bool> load_billing_settings(Connection& conn) {
  auto profile = load_center(conn);
  if (!profile) return std::unexpected(profile.error());
  // A missing centre row answers false; only the exact mode prorate_days answers true.
  return *profile && (*profile)->billing.first_month_mode == "prorate_days";
}

StoreResult<bool> staff_accounts_exist(Connection& conn) {
  auto count = conn.query_int("SELECT count(*) FROM staff_user");
  if (!count) return std::unexpected(count.error());
  return *count > 0;
}

CenterSaveResult save_center(WriteTx& tx, const core::CenterPatch& patch) {
  auto current = load_center(tx.conn());
  if (!current) return std::unexpected(current.error());
  // With no stored row, the patch is merged over a default-constructed profile.
  const bool new_row = !current->has_value();
  const core::CenterProfile before = current->value_or(core::CenterProfile{});
  core::CenterProfile merged = core::merge_center_patch(before, patch);
  // The merged profile is checked before any write; a refusal comes back as the RuleRefusal
  // alternative.
  if (auto refusal = core::check_center_profile(merged)) return std::unexpected(std::move(*refusal));
  // An existing profile that the patch leaves unchanged returns without any write or activity row;
  // a new row is always written.
  if (!new_row && merged == before) return merged;
  // A new row gets the single create label; otherwise the labels describe the fields that changed.
  const std::vector<std::string> labels = new_row
                                              ? std::vector<std::string>{std::string(activity::kSummaryCenterCreate)}
                                              : core::center_change_labels(before, merged);
  // A snapshot is added for a new row or when branding changed.
  const bool snapshot = new_row || core::branding_changed(before, merged);
  if (auto written = write_center(tx, merged, new_row, labels, snapshot); !written) {
    return std::unexpected(written.error());
  }
  return merged;
}

}  // namespace zuvo::store
