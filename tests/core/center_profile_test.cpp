// The centre profile's merge, its rules in their order with the key at fault, the accent's
// contrast limits, the logo's type and size limits, and the change groups.
#include "core/center_profile.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

// Tests check_center_profile, which returns the first refusal (field and Arabic message) or
// nothing. It also tests merge_center_patch, which applies a CenterPatch to a stored profile, and
// center_change_labels and branding_changed, which compare two profiles. named() builds a profile
// that passes the checks, with only its name set. Each case changes one part of it, so a refusal
// can be traced to that part. refusal_field reduces the result to the field name, or an empty
// string when the profile is accepted.
CenterProfile named(std::string name = "مركز النور") {
  CenterProfile profile;
  profile.name = std::move(name);
  return profile;
}

std::string refusal_field(const CenterProfile& profile) {
  auto refusal = check_center_profile(profile);
  return refusal ? refusal->field : "";
}

TEST(CenterProfileRules, NameLengthCountsCharactersAfterTrimming) {
  // "abc" is the three-character minimum. "  ab  " is refused because trimming leaves two
  // characters, so the spaces do not count.
  EXPECT_EQ(refusal_field(named("abc")), "");
  EXPECT_EQ(refusal_field(named("  ab  ")), "name");
  EXPECT_EQ(refusal_field(named("نور")), "");  // three Arabic letters, six bytes
  // 80 characters is the upper limit. 81 is refused with the too-long message.
  EXPECT_EQ(refusal_field(named(std::string(80, 'x'))), "");
  auto too_long = check_center_profile(named(std::string(81, 'x')));
  ASSERT_TRUE(too_long);
  EXPECT_EQ(too_long->message_ar, "اسم المركز طويل جداً.");
  // An empty name gets a different message from a long one, but both are under the name field.
  auto empty = check_center_profile(CenterProfile{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->message_ar, "اكتب اسم المركز.");
  EXPECT_EQ(empty->field, "name");
}

TEST(CenterProfileRules, AccentMustContrastWithBothBackgrounds) {
  struct Case {
    const char* accent;
    bool accepted;
  };
  // The accent may have zero, one or two leading "#" signs and needs 3 or 6 hex digits. It must
  // contrast enough with both white and #fbfbf8, so #757575 passes against one and fails against
  // the other.
  const Case cases[] = {
      {"#a8231c", true},  // about 7.19 on white, 6.93 on #fbfbf8
      {"a8231c", true},
      {"##a8231c", true},
      {"#000", true},
      {"#757575", false},  // 4.61 on white but 4.44 on
                           // #fbfbf8
      {"#888", false},
      {"red", false},
      {"#a8231", false},
      {"#a8231cff", false},
      {"#ggg", false},
      {"", false},
  };
  for (const Case& c : cases) {
    CenterProfile profile = named();
    profile.accent_primary = c.accent;
    EXPECT_EQ(refusal_field(profile), c.accepted ? "" : "accent_primary") << c.accent;
  }
  // contrast_ratio takes two relative luminances. The results are checked to 0.01 against the
  // ratios in the table's comments.
  EXPECT_NEAR(contrast_ratio(*relative_luminance("#a8231c"), *relative_luminance("#ffffff")), 7.19, 0.01);
  EXPECT_NEAR(contrast_ratio(*relative_luminance("#757575"), *relative_luminance("#fbfbf8")), 4.44, 0.01);
  // A leading "+" is read as part of the number: "+a8231" is red 10, green 130, blue 49.
  EXPECT_DOUBLE_EQ(*relative_luminance("+a8231"), *relative_luminance("#0a8231"));
}

TEST(CenterProfileRules, LogoTypeAndSize) {
  // png has an empty payload and is accepted, so only the media-type prefix and the total size are
  // checked, not the image bytes.
  const std::string png = "data:image/png;base64,";
  struct Case {
    std::string logo;
    const char* message;  // empty: accepted
  };
  // png, jpeg, webp and svg+xml are accepted with exact letter case. The size limit counts the
  // whole string, prefix included, so kMaxLogoBytes characters pass and one more is refused.
  const Case cases[] = {
      {png, ""},
      {"data:image/jpeg;base64,AAAA", ""},
      {"data:image/webp;base64,AAAA", ""},
      {"data:image/svg+xml;base64,AAAA", ""},
      {"data:image/gif;base64,AAAA", "الشعار يجب أن يكون صورة PNG أو JPG."},
      {"DATA:IMAGE/PNG;BASE64,AAAA", "الشعار يجب أن يكون صورة PNG أو JPG."},
      {png + std::string(kMaxLogoBytes - png.size(), 'A'), ""},
      {png + std::string(kMaxLogoBytes - png.size() + 1, 'A'), "حجم الشعار كبير. اختر صورة أصغر من 512 كيلوبايت."},
  };
  for (const Case& c : cases) {
    CenterProfile profile = named();
    profile.logo_data_url = c.logo;
    auto refusal = check_center_profile(profile);
    // The trace shows only the first 30 characters and the length, because the largest cases run
    // to the size limit.
    SCOPED_TRACE(c.logo.substr(0, 30) + " / " + std::to_string(c.logo.size()));
    if (std::string_view(c.message).empty()) {
      EXPECT_FALSE(refusal);
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_EQ(refusal->message_ar, c.message);
      EXPECT_EQ(refusal->field, "logo");
    }
  }
}

TEST(CenterProfileRules, PhonesEmailAndCodes) {
  struct Case {
    const char* what;
    void (*change)(CenterProfile&);
    const char* field;
  };
  // Stored phones are +218, then 9, then eight more digits, 13 bytes in all. The local form, a
  // first digit of 8, an inner space and a 12-byte number are refused. The email check lets "@."
  // pass but refuses a missing dot or a space. Codes are matched exactly: "Western" and paper "A4"
  // are refused, while "arabic_indic" and "a4" pass.
  const Case cases[] = {
      {"stored form",
       [](CenterProfile& p) {
         p.phones = {"+218912345678", "+218992345678", "+218902345678"};
       },
       ""},
      {"typed form", [](CenterProfile& p) { p.phones = {"0912345678"}; }, "phones"},
      {"first digit 8", [](CenterProfile& p) { p.phones = {"+218812345678"}; }, "phones"},
      {"inner space", [](CenterProfile& p) { p.phones = {"+218 91234567"}; }, "phones"},
      {"12 bytes", [](CenterProfile& p) { p.phones = {"+21891234567"}; }, "phones"},
      {"email @.", [](CenterProfile& p) { p.email = "@."; }, ""},
      {"email no dot", [](CenterProfile& p) { p.email = "a@b"; }, "email"},
      {"email space", [](CenterProfile& p) { p.email = "a @b.ly"; }, "email"},
      {"digits", [](CenterProfile& p) { p.digits = "Western"; }, "digits"},
      {"arabic digits", [](CenterProfile& p) { p.digits = "arabic_indic"; }, ""},
      {"paper A4", [](CenterProfile& p) { p.printers.receipt_paper = "A4"; }, "receipt_paper"},
      {"paper a4", [](CenterProfile& p) { p.printers.receipt_paper = "a4"; }, ""},
      {"first month", [](CenterProfile& p) { p.billing.first_month_mode = "weekly"; }, "first_month_mode"},
      {"policy", [](CenterProfile& p) { p.billing.default_refund_policy = "all"; }, "default_refund_policy"},
      {"value -1", [](CenterProfile& p) { p.billing.refund_value = -1; }, "refund_value"},
      {"percent 10000",
       [](CenterProfile& p) {
         // The brace order here is first month mode, refund policy, then refund value. With
         // "percent" the value may reach 10000 but not 10001.
         p.billing = {"full", "percent", 10000};
       },
       ""},
      {"percent 10001",
       [](CenterProfile& p) {
         p.billing = {"full", "percent", 10001};
       },
       "refund_value"},
      {"fixed 10001",
       [](CenterProfile& p) {
         // A fixed refund has no 10000 cap, so 10001 passes.
         p.billing = {"full", "fixed", 10001};
       },
       ""},
      {"percent without value",
       [](CenterProfile& p) {
         // A missing refund value is accepted even with the percent policy.
         p.billing = {"prorate_days", "percent", std::nullopt};
       },
       ""},
      // Only the first failure is reported, in the fixed order.
      {"name before accent",
       [](CenterProfile& p) {
         // A one-character name and a white accent would both fail, but the name is checked first,
         // so it is the one reported.
         p.name = "x";
         p.accent_primary = "#fff";
       },
       "name"},
      {"phones before email",
       [](CenterProfile& p) {
         p.phones = {"1"};
         p.email = "x";
       },
       "phones"},
      {"paper before billing",
       [](CenterProfile& p) {
         p.printers.receipt_paper = "A5";
         p.billing.refund_value = -1;
       },
       "receipt_paper"},
  };
  // Each case starts from a fresh named() profile, so no change carries over between cases.
  for (const Case& c : cases) {
    CenterProfile profile = named();
    c.change(profile);
    EXPECT_EQ(refusal_field(profile), c.field) << c.what;
  }
}

TEST(CenterProfileMerge, TrimsClearsAndKeepsWhatIsNotGiven) {
  CenterProfile stored = named();
  stored.address = "شارع الجمهورية";
  stored.email = "info@nour.ly";
  stored.phones = {"+218912345678"};
  stored.billing.refund_value = 50;

  // Fields left unset in the patch keep their stored values. Set text fields are trimmed,
  // including the trailing no-break space U+00A0 on the name.
  CenterPatch patch;
  patch.name = "  مركز النور الجديد \u00a0";
  patch.email = "   ";
  // Blank phone entries are dropped and the rest are trimmed, but duplicates stay, so the list
  // ends with two equal numbers.
  patch.phones = std::vector<std::string>{" +218921111111 ", "  ", "+218921111111"};
  patch.accent_primary = " #A8231C ";
  patch.billing = Billing{"full", "ask", std::nullopt};
  CenterProfile merged = merge_center_patch(stored, patch);

  EXPECT_EQ(merged.name, "مركز النور الجديد");
  EXPECT_EQ(merged.email, std::nullopt);  // spaces remove the stored address
  EXPECT_EQ(merged.address, stored.address);
  EXPECT_EQ(merged.phones, (std::vector<std::string>{"+218921111111", "+218921111111"}));
  // The accent is trimmed and lower-cased.
  EXPECT_EQ(merged.accent_primary, "#a8231c");
  EXPECT_EQ(merged.billing.refund_value, std::nullopt);  // a billing without value removes it

  CenterPatch codes;
  codes.digits = " western";
  EXPECT_EQ(merge_center_patch(stored, codes).digits, " western");  // codes are not trimmed
}

TEST(CenterProfileChanges, LabelsInFixedOrderAndBranding) {
  const CenterProfile before = named();
  struct Case {
    const char* what;
    void (*change)(CenterProfile&);
    std::vector<std::string> labels;
    bool branding;
  };
  // Email and city share the contact label. Name and accent give their labels in a fixed order,
  // name first, whatever order they were changed in. branding_changed is true for city, name,
  // accent, footer and logo, and false for email, decimals and refund value.
  const Case cases[] = {
      {"email", [](CenterProfile& p) { p.email = "a@b.ly"; }, {"بيانات الاتصال"}, false},
      {"city", [](CenterProfile& p) { p.city = "طرابلس"; }, {"بيانات الاتصال"}, true},
      {"accent and name",
       [](CenterProfile& p) {
         p.accent_primary = "#000000";
         p.name = "مركز آخر";
       },
       {"الاسم", "اللون"},
       true},
      {"zero decimals", [](CenterProfile& p) { p.show_zero_decimals = false; }, {"الطباعة والأرقام"}, false},
      {"footer", [](CenterProfile& p) { p.receipt_footer = "شكراً"; }, {"نص الإيصال"}, true},
      {"logo", [](CenterProfile& p) { p.logo_data_url = "data:image/png;base64,"; }, {"الشعار"}, true},
      {"refund value", [](CenterProfile& p) { p.billing.refund_value = 5; }, {"سياسات الرسوم والاسترجاع"}, false},
      {"nothing", [](CenterProfile&) {}, {}, false},
  };
  // after starts as a copy of before, so the empty change gives no labels and no branding change.
  for (const Case& c : cases) {
    CenterProfile after = before;
    c.change(after);
    EXPECT_EQ(center_change_labels(before, after), c.labels) << c.what;
    EXPECT_EQ(branding_changed(before, after), c.branding) << c.what;
  }
}

}  // namespace
}  // namespace zuvo::core
