// The rail's navigation: its entries, which permissions open them, and which one is lit.
import type { PermissionTest } from "../../lib/session";

export type NavRoute = "/" | "/students" | "/catalog" | "/schedule" | "/finance" | "/instructors" | "/reports" | "/settings";

export const ROUTE_PERMISSIONS: Partial<Record<NavRoute, readonly string[]>> = {
  "/students": ["students.view"],
  "/catalog": ["catalog.view"],
  "/schedule": ["catalog.view"],
  "/finance": ["expenses.view", "accounts.view", "cash.close", "transfers.create"],
  "/instructors": ["people.view", "pay.view"],
  "/reports": ["reports.daily", "reports.financial", "reports.staff"],
  "/settings": ["settings.center", "settings.modules", "users.manage", "log.view"],
};

export const NAV_ENTRIES: ReadonlyArray<{ route: NavRoute; label: string }> = [
  { route: "/", label: "الرئيسية" },
  { route: "/students", label: "الطلاب" },
  { route: "/catalog", label: "الدورات والمجموعات" },
  { route: "/schedule", label: "الجدول" },
  { route: "/finance", label: "المالية" },
  { route: "/instructors", label: "المدرّبون والموظفون" },
  { route: "/reports", label: "التقارير" },
  { route: "/settings", label: "الإعدادات" },
];

/** The entries the user's permissions open, in rail order. */
export function visible_entries(can: PermissionTest) {
  return NAV_ENTRIES.filter((entry) => {
    const keys = ROUTE_PERMISSIONS[entry.route];
    return !keys || can(...keys);
  });
}

/** "/" is lit only on "/" itself; any other entry on every path under it. */
export function is_active_entry(route: NavRoute, path: string): boolean {
  const current = path.toLowerCase();
  if (route === "/") return current === "/";
  return current === route || current.startsWith(route + "/");
}

/** The city, then " · " and the address up to its first Arabic comma. */
export function brand_subtitle(city: string, address?: string | null): string {
  if (!address) return city;
  return `${city} · ${address.split("،")[0]}`;
}
