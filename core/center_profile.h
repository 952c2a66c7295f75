// The centre's profile as a value: its fields with their starting values, the partial change that
// a save lays over it, the rules a saved profile must meet (with the patch key at fault), the
// accent colour's contrast, and which groups of settings a change touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rule_refusal.h"

namespace zuvo::core {

struct Billing {
  std::string first_month_mode = "full";
  std::string default_refund_policy = "ask";
  std::optional<std::int64_t> refund_value;
  bool operator==(const Billing&) const = default;
};

struct Printers {
  std::string receipt_paper = "80mm";
  bool operator==(const Printers&) const = default;
};

struct CenterProfile {
  std::string name;
  std::string city;
  std::optional<std::string> address;
  std::vector<std::string> phones;
  std::optional<std::string> email;
  std::optional<std::string> logo_data_url;
  std::string accent_primary = "#a8231c";
  std::optional<std::string> receipt_footer;
  std::string digits = "western";
  bool show_zero_decimals = true;
  Billing billing;
  Printers printers;
  bool operator==(const CenterProfile&) const = default;
};

// The partial change of a save: a field is given when present.
struct CenterPatch {
  std::optional<std::string> name;
  std::optional<std::string> city;
  std::optional<std::string> address;
  std::optional<std::vector<std::string>> phones;
  std::optional<std::string> email;
  std::optional<std::string> logo_data_url;
  std::optional<std::string> accent_primary;
  std::optional<std::string> receipt_footer;
  std::optional<std::string> digits;
  std::optional<bool> show_zero_decimals;
  std::optional<Billing> billing;
  std::optional<Printers> printers;

  bool empty() const;
  // Whether any field other than the billing policies is given.
  bool touches_center_fields() const;
};

// The largest logo data URL accepted, prefix included (700 KiB of text, about 512 KiB of image).
inline constexpr std::size_t kMaxLogoBytes = 716'800;

// Lays the patch over the profile: texts trimmed, blank optional texts removed, blank phones
// dropped, the accent lower-cased; codes taken exactly as sent.
CenterProfile merge_center_patch(CenterProfile profile, const CenterPatch& patch);

// The first rule the profile breaks, in the order the page shows them; none when it may be saved.
std::optional<RuleRefusal> check_center_profile(const CenterProfile& profile);

// WCAG 2.0 relative luminance of a colour text ("#a8231c", "a8231c", "#fff"); none when unreadable.
std::optional<double> relative_luminance(std::string_view colour);
double contrast_ratio(double luminance_a, double luminance_b);

// The labels of the groups of settings that differ, in their fixed order.
std::vector<std::string> center_change_labels(const CenterProfile& before, const CenterProfile& after);
// Whether the branding that documents record (name, logo, accent, footer, city, address, phones) differs.
bool branding_changed(const CenterProfile& before, const CenterProfile& after);

}  // namespace zuvo::core
