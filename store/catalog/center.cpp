// The centre row: reading with fallbacks, the stored JSON texts (settings, phones, snapshot
// contact), and the save transaction.
#include "store/catalog/center.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/journal_fields.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

using nlohmann::json;

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = core::utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

json parse_or_null(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? json(nullptr) : value;
}

// A JSON whole number within the signed 64-bit range.
std::optional<std::int64_t> whole_number(const json& value) {
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// A stored `billing` member (an object, or the array of its three fields); none when any part is wrong.
std::optional<core::Billing> stored_billing(const json& value) {
  const json* mode = nullptr;
  const json* policy = nullptr;
  const json* refund = nullptr;
  if (value.is_object()) {
    auto m = value.find("first_month_mode");
    auto p = value.find("default_refund_policy");
    auto r = value.find("refund_value");
    if (m == value.end() || p == value.end()) return std::nullopt;
    mode = &*m, policy = &*p, refund = r == value.end() ? nullptr : &*r;
  } else if (value.is_array() && value.size() == 3) {
    mode = &value[0], policy = &value[1], refund = &value[2];
  } else {
    return std::nullopt;
  }
  if (!mode->is_string() || !policy->is_string()) return std::nullopt;
  core::Billing billing{mode->get<std::string>(), policy->get<std::string>(), std::nullopt};
  if (refund != nullptr && !refund->is_null()) {
    billing.refund_value = whole_number(*refund);
    if (!billing.refund_value) return std::nullopt;
  }
  return billing;
}

std::optional<core::Printers> stored_printers(const json& value) {
  const json* paper = nullptr;
  if (value.is_object()) {
    auto p = value.find("receipt_paper");
    if (p == value.end()) return std::nullopt;
    paper = &*p;
  } else if (value.is_array() && value.size() == 1) {
    paper = &value[0];
  } else {
    return std::nullopt;
  }
  if (!paper->is_string()) return std::nullopt;
  return core::Printers{paper->get<std::string>()};
}

std::vector<std::string> stored_phones(std::string_view text) {
  json value = parse_or_null(text);
  std::vector<std::string> phones;
  if (!value.is_array()) return phones;
  for (const json& item : value) {
    if (!item.is_string()) return {};
    phones.push_back(item.get<std::string>());
  }
  return phones;
}

void apply_settings(core::CenterProfile& profile, std::string_view settings_text) {
  json settings = parse_or_null(settings_text);
  if (!settings.is_object()) return;
  if (auto it = settings.find("billing"); it != settings.end()) {
    if (auto billing = stored_billing(*it)) profile.billing = std::move(*billing);
  }
  if (auto it = settings.find("printers"); it != settings.end()) {
    if (auto printers = stored_printers(*it)) profile.printers = std::move(*printers);
  }
}

FieldValue::List phone_list(const std::vector<std::string>& phones) {
  FieldValue::List list;
  for (const std::string& phone : phones) list.emplace_back(phone);
  return list;
}

// {"billing":{"default_refund_policy","first_month_mode","refund_value"?},"printers":{"receipt_paper"}}
std::string settings_text(const core::CenterProfile& profile) {
  Fields billing{{"default_refund_policy", profile.billing.default_refund_policy},
                 {"first_month_mode", profile.billing.first_month_mode}};
  if (profile.billing.refund_value) billing.set("refund_value", *profile.billing.refund_value);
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

Param logo_param(const core::CenterProfile& profile) {
  if (!profile.logo_data_url) return nullptr;
  return Param::Blob{*profile.logo_data_url};
}

StoreResult<void> write_center(WriteTx& tx, const core::CenterProfile& profile, bool new_row,
                               const std::vector<std::string>& labels, bool snapshot) {
  const std::string settings = settings_text(profile);
  const std::string phones = phones_text(profile);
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
  const std::string summary =
      activity::fill_summary(activity::kSummaryCenterUpdate, {core::join_with_arabic_comma(labels)});
  auto logged = append_activity_log(tx, activity::kCenterUpdate, "center", activity::kCenterEntityId, summary);
  if (!logged) return std::unexpected(logged.error());
  return {};
}

}  // namespace

StoreResult<std::optional<core::CenterProfile>> load_center(Connection& conn) {
  std::optional<core::CenterProfile> found;
  std::optional<SqliteError> bad_row;
  auto done = conn.each_row(
      "SELECT name, city, address, phones, email, logo, accent_primary, receipt_footer, digits, show_zero_decimals, "
      "settings FROM center WHERE id = ?1",
      {CENTER_ROW_ID}, [&](Row& row) {
        if (found || bad_row) return;
        core::CenterProfile p;
        p.name = row.text(0);
        p.city = row.text(1);
        p.address = row.opt_text(2);
        std::string phones = row.text(3);
        p.email = row.opt_text(4);
        std::optional<std::string> logo;
        if (!row.is_null(5)) logo = row.blob(5);
        p.accent_primary = row.text(6);
        p.receipt_footer = row.opt_text(7);
        p.digits = row.text(8);
        p.show_zero_decimals = row.i64(9) != 0;
        std::string settings = row.text(10);
        if (row.error()) {
          bad_row = row.error();
          return;
        }
        for (const std::optional<std::string>* text : {&p.address, &p.email, &p.receipt_footer}) {
          if (*text && !is_valid_utf8(**text)) bad_row = binding_error("invalid UTF-8 in a text column of center");
        }
        for (const std::string* text : {&p.name, &p.city, &phones, &p.accent_primary, &p.digits, &settings}) {
          if (!is_valid_utf8(*text)) bad_row = binding_error("invalid UTF-8 in a text column of center");
        }
        if (bad_row) return;
        p.phones = stored_phones(phones);
        if (logo && !logo->empty() && is_valid_utf8(*logo)) p.logo_data_url = std::move(logo);
        apply_settings(p, settings);
        found = std::move(p);
      });
  if (!done) return std::unexpected(done.error());
  if (bad_row) return std::unexpected(StoreError::sqlite(*bad_row));
  return found;
}

StoreResult<bool> load_billing_settings(Connection& conn) {
  auto profile = load_center(conn);
  if (!profile) return std::unexpected(profile.error());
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
  const bool new_row = !current->has_value();
  const core::CenterProfile before = current->value_or(core::CenterProfile{});
  core::CenterProfile merged = core::merge_center_patch(before, patch);
  if (auto refusal = core::check_center_profile(merged)) return std::unexpected(std::move(*refusal));
  if (!new_row && merged == before) return merged;
  const std::vector<std::string> labels = new_row
                                              ? std::vector<std::string>{std::string(activity::kSummaryCenterCreate)}
                                              : core::center_change_labels(before, merged);
  const bool snapshot = new_row || core::branding_changed(before, merged);
  if (auto written = write_center(tx, merged, new_row, labels, snapshot); !written) {
    return std::unexpected(written.error());
  }
  return merged;
}

}  // namespace zuvo::store
