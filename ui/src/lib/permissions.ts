// The permission keys of the native catalogue and the four roles: a key the catalogue does not have
// is a type error wherever the page tests or names a permission.

export const PERMISSION_KEYS = [
  "students.view", "students.create", "students.edit", "students.archive", "students.import",
  "enroll.create", "enroll.discount", "enroll.change",
  "payments.take", "receipts.view", "receipts.reprint", "receipts.void", "credit.refund",
  "catalog.view", "courses.manage", "groups.manage", "rooms.manage",
  "people.view", "people.manage", "pay.view", "pay.payout", "pay.adjust",
  "expenses.view", "expenses.create", "expenses.reverse", "accounts.view", "accounts.manage", "transfers.create",
  "cash.close", "period.lock", "period.reopen", "opening.set",
  "reports.daily", "reports.financial", "reports.staff", "reports.export",
  "settings.center", "settings.modules", "users.manage",
  "log.view",
] as const;

export type PermissionKey = (typeof PERMISSION_KEYS)[number];

export const ROLES = ["manager", "admin", "accountant", "receptionist"] as const;

export type Role = (typeof ROLES)[number];
