// The permission catalogue as constant data, the role table, and the effective-set and cleaning
// rules. Nothing here allocates for a lookup; the catalogue is never stored in the database.
#include "core/permissions.h"

#include <stdexcept>

namespace zuvo::core {
namespace {

// One bit per non-manager role, so role_defaults can hold any mix of them in a byte. Manager has
// no bit because it receives every key regardless.
constexpr std::uint8_t kAdmin = 1;
constexpr std::uint8_t kAccountant = 2;
constexpr std::uint8_t kReceptionist = 4;

// clang-format off
constexpr PermissionEntry kStudentsEntries[] = {
    {"students.view", "عرض الطلاب وملفاتهم", {}, false, false, kAdmin | kAccountant | kReceptionist},
    {"students.create", "إضافة طالب", {}, false, false, kAdmin | kReceptionist},
    {"students.edit", "تعديل بيانات طالب", {}, false, false, kAdmin | kReceptionist},
    {"students.archive", "أرشفة طالب", {}, false, false, kAdmin},
    {"students.import", "استيراد الطلاب من Excel", {}, false, false, kAdmin},
};
// Entry fields in order: key, label, hint, needs_approval, manager_only, role_defaults.
constexpr PermissionEntry kEnrollEntries[] = {
    {"enroll.create", "تسجيل طالب في مجموعة", {}, false, false, kAdmin | kReceptionist},
    {"enroll.discount", "منح خصم", "يحتاج موافقة المدير دائماً.", true, false, kAdmin | kReceptionist},
    {"enroll.change", "نقل طالب أو تجميده أو انسحابه", {}, false, false, kAdmin},
};
// receipts.void and credit.refund need approval and are granted by default only to the accountant.
constexpr PermissionEntry kPaymentsEntries[] = {
    {"payments.take", "قبض دفعة من طالب", {}, false, false, kAdmin | kAccountant | kReceptionist},
    {"receipts.view", "عرض الإيصالات", {}, false, false, kAdmin | kAccountant | kReceptionist},
    {"receipts.reprint", "إعادة طباعة إيصال", {}, false, false, kAdmin | kAccountant | kReceptionist},
    {"receipts.void", "إلغاء إيصال", "يحتاج موافقة المدير دائماً.", true, false, kAccountant},
    {"credit.refund", "استرداد رصيد طالب", "يحتاج موافقة المدير دائماً.", true, false, kAccountant},
};
constexpr PermissionEntry kCatalogEntries[] = {
    {"catalog.view", "عرض الدورات والمجموعات والجدول", {}, false, false, kAdmin | kAccountant | kReceptionist},
    {"courses.manage", "إضافة الدورات وتعديلها", {}, false, false, kAdmin},
    {"groups.manage", "فتح المجموعات وتعديلها وإنهاؤها", {}, false, false, kAdmin},
    {"rooms.manage", "إدارة القاعات", {}, false, false, kAdmin},
};
constexpr PermissionEntry kPeopleEntries[] = {
    {"people.view", "عرض المدرّبين والموظفين", {}, false, false, kAdmin | kAccountant},
    {"people.manage", "إضافة وتعديل المدرّبين والموظفين وأجورهم", {}, false, false, kAdmin},
    {"pay.view", "عرض المستحقات وكشوف الحساب", {}, false, false, kAccountant},
    {"pay.payout", "صرف الأجور والرواتب", {}, false, false, kAccountant},
    {"pay.adjust", "تسجيل مكافأة أو خصم", {}, false, false, kAccountant},
};
// opening.set is manager_only with role_defaults 0: no role but manager holds it, and overrides
// are skipped for it.
constexpr PermissionEntry kFinanceEntries[] = {
    {"expenses.view", "عرض المصروفات", {}, false, false, kAccountant},
    {"expenses.create", "تسجيل مصروف", {}, false, false, kAccountant},
    {"expenses.reverse", "عكس مصروف", "يحتاج موافقة المدير دائماً.", true, false, kAccountant},
    {"accounts.view", "عرض أرصدة الخزينة والمصارف", {}, false, false, kAccountant},
    {"accounts.manage", "إضافة وتعديل الحسابات المصرفية", {}, false, false, kAccountant},
    {"transfers.create", "التحويل بين الخزينة والمصارف", {}, false, false, kAccountant},
    {"cash.close", "إقفال الخزينة اليومي", {}, false, false, kAccountant},
    {"period.lock", "قفل الأيام والفترات", {}, false, false, kAccountant},
    {"period.reopen", "إعادة فتح يوم مقفل", "يحتاج موافقة المدير دائماً.", true, false, kAccountant},
    {"opening.set", "إدخال رصيد البداية", "لمدير النظام فقط.", false, true, 0},
};
constexpr PermissionEntry kReportsEntries[] = {
    {"reports.daily", "التقارير اليومية ومستحقات الطلاب", {}, false, false, kAdmin | kAccountant | kReceptionist},
    {"reports.financial", "الإيرادات والمصروفات والأرباح والأرصدة", {}, false, false, kAccountant},
    {"reports.staff", "تقرير مستحقات المدرّبين والموظفين", {}, false, false, kAccountant},
    {"reports.export", "التصدير إلى Excel", {}, false, false, kAdmin | kAccountant},
};
// The two settings.* entries default to no role yet are not manager_only, so an override can still
// grant them. users.manage cannot be granted that way.
constexpr PermissionEntry kSettingsEntries[] = {
    {"settings.center", "هوية المركز والطباعة وعرض الوقت", {}, false, false, 0},
    {"settings.modules", "سياسات الرسوم والاسترجاع", {}, false, false, 0},
    {"users.manage", "المستخدمون والصلاحيات", "لمدير النظام فقط.", false, true, 0},
};
// Like the settings entries, log.view starts with no non-manager role but can be granted by
// override.
constexpr PermissionEntry kLogEntries[] = {
    {"log.view", "عرض سجل النشاط", {}, false, false, 0},
};

// The order of this array is the catalogue order used by role_default_grants, in_catalog_order and
// build_permission_catalog. The spans point into the static arrays above, so they never dangle.
constexpr PermissionGroup kGroups[] = {
    {"students", "الطلاب", kStudentsEntries},
    {"enroll", "التسجيل في الدورات", kEnrollEntries},
    {"payments", "القبض والإيصالات", kPaymentsEntries},
    {"catalog", "الدورات والمجموعات والجدول", kCatalogEntries},
    {"people", "المدرّبون والموظفون", kPeopleEntries},
    {"finance", "المالية والخزينة", kFinanceEntries},
    {"reports", "التقارير", kReportsEntries},
    {"settings", "الإعدادات", kSettingsEntries},
    {"log", "سجل النشاط", kLogEntries},
};
// clang-format on

std::uint8_t role_bit(Role role) {
  // Manager yields 0, so no role_defaults test matches it. The callers handle manager before
  // relying on the bit.
  switch (role) {
    case Role::admin: return kAdmin;
    case Role::accountant: return kAccountant;
    case Role::receptionist: return kReceptionist;
    case Role::manager: break;
  }
  // This is reached for manager, or for a value outside the four roles.
  return 0;
}

}  // namespace

// Matching is exact against role_key. On failure `out` is left unchanged.
bool parse_enum(std::string_view text, Role& out) {
  for (Role role : kAllRoles) {
    if (role_key(role) == text) {
      out = role;
      return true;
    }
  }
  return false;
}

std::string_view role_key(Role role) {
  switch (role) {
    case Role::manager: return "manager";
    case Role::admin: return "admin";
    case Role::accountant: return "accountant";
    case Role::receptionist: return "receptionist";
  }
  // A value outside the four roles falls back to the receptionist key.
  return "receptionist";
}

std::string_view role_label(Role role) {
  switch (role) {
    case Role::manager: return "مدير النظام";
    case Role::admin: return "موظف إداري";
    case Role::accountant: return "محاسب";
    case Role::receptionist: return "استقبال";
  }
  return "استقبال";
}

std::string_view role_description(Role role) {
  switch (role) {
    case Role::manager: return "كل الصلاحيات، ويدير المستخدمين ويوافق على الخصومات والإلغاءات.";
    case Role::admin: return "الطلاب والتسجيل والدورات والجدول وشؤون المدرّبين، دون المال.";
    case Role::accountant: return "القبض والمصروفات والخزينة والأجور والتقارير المالية.";
    case Role::receptionist: return "تسجيل الطلاب وقبض الدفعات وطباعة الإيصالات.";
  }
  return "";
}

std::span<const PermissionGroup> permission_groups() { return kGroups; }

// A linear scan over the constant catalogue; the returned pointer is to static data and stays
// valid.
const PermissionEntry* permission_entry(std::string_view key) {
  for (const PermissionGroup& group : kGroups) {
    for (const PermissionEntry& entry : group.permissions) {
      if (entry.key == key) return &entry;
    }
  }
  return nullptr;
}

const PermissionEntry& required_permission_entry(std::string_view key) {
  const PermissionEntry* entry = permission_entry(key);
  // Program-named keys are expected to exist, so a miss throws rather than returning null to
  // callers.
  if (entry == nullptr) throw std::logic_error("every Permission constant is in the catalogue");
  return *entry;
}

std::vector<std::string_view> role_default_grants(Role role) {
  std::vector<std::string_view> grants;
  const std::uint8_t bit = role_bit(role);
  for (const PermissionGroup& group : kGroups) {
    for (const PermissionEntry& entry : group.permissions) {
      // A manager also gets the manager_only entries. Those have role_defaults 0, so no other role
      // gets them here.
      if (role == Role::manager || (entry.role_defaults & bit) != 0) grants.push_back(entry.key);
    }
  }
  return grants;
}

EffectivePermissions effective_permissions(Role role, const PermissionOverrides& overrides) {
  EffectivePermissions out{{}, role};
  for (std::string_view key : role_default_grants(role)) out.permissions.emplace(key);
  // A manager returns before any override is read, so no override can withdraw a key from a
  // manager.
  if (role == Role::manager) return out;
  // A map holds each key once, so the order of application does not matter. Granting a key already
  // held, or withdrawing one not held, changes nothing. For example, a receptionist with
  // {"students.archive":true,"payments.take":false} gains archive and loses payments.take.
  for (const auto& [key, granted] : overrides) {
    const PermissionEntry* entry = permission_entry(key);
    // Keys no longer in the catalogue are ignored, so stale stored overrides do no harm.
    if (entry == nullptr || entry->manager_only) continue;
    if (granted) {
      // The key inserted is the catalogue's own text, not the override's copy.
      out.permissions.emplace(entry->key);
    } else if (auto held = out.permissions.find(entry->key); held != out.permissions.end()) {
      out.permissions.erase(held);
    }
  }
  return out;
}

// Uses the same skip rules as effective_permissions, so effective_permissions(role,
// clean_overrides(role, o)) gives the same set as with o.
PermissionOverrides clean_overrides(Role role, const PermissionOverrides& overrides) {
  PermissionOverrides kept;
  if (role == Role::manager) return kept;
  const std::uint8_t bit = role_bit(role);
  for (const auto& [key, granted] : overrides) {
    const PermissionEntry* entry = permission_entry(key);
    if (entry == nullptr || entry->manager_only) continue;
    const bool by_default = (entry->role_defaults & bit) != 0;
    // For example, for an accountant {"pay.view":true} is dropped, while {"pay.view":false} is
    // kept.
    if (granted == by_default) continue;  // only repeats the role
    kept.emplace(std::string(entry->key), granted);
  }
  return kept;
}

// Held keys not found in the catalogue are left out. The returned views point into the static
// table.
std::vector<std::string_view> in_catalog_order(const PermissionSet& held) {
  std::vector<std::string_view> out;
  for (const PermissionGroup& group : kGroups) {
    for (const PermissionEntry& entry : group.permissions) {
      if (held.contains(entry.key)) out.push_back(entry.key);
    }
  }
  return out;
}

PermissionCatalog build_permission_catalog() {
  // `groups` is the constant table itself. `roles` follows kAllRoles order, each entry with its
  // label, description and default grants.
  PermissionCatalog catalog{kGroups, {}};
  for (Role role : kAllRoles) {
    catalog.roles.push_back(RoleInfo{role, role_label(role), role_description(role), role_default_grants(role)});
  }
  return catalog;
}

}  // namespace zuvo::core
