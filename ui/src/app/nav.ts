// The rail's navigation, made from the screens table: its entries, which permissions open them, and
// which one is lit.
import type { LucideIcon } from "lucide-react";
import type { PermissionKey } from "../lib/permissions";
import type { PermissionTest } from "../lib/session";
import { SCREENS, type NavRoute, type NavScreen } from "./screens";

export type { NavRoute } from "./screens";

export interface NavEntry {
  route: NavRoute;
  label: string;
  icon: LucideIcon;
}

const nav_screens = SCREENS.filter((screen): screen is NavScreen => "icon" in screen);

/** The rail's entries, in table order. */
export const NAV_ENTRIES: readonly NavEntry[] = nav_screens.map((screen) => ({ route: screen.path, label: screen.title, icon: screen.icon }));

/** Which permission keys open a rail entry (any one of them); an entry without a row is always offered. */
export const ROUTE_PERMISSIONS: Partial<Record<NavRoute, readonly PermissionKey[]>> = Object.fromEntries(
  nav_screens.flatMap((screen) => ("permissions" in screen ? [[screen.path, screen.permissions]] : [])),
);

/** The entries the user's permissions open, in rail order. */
export function visible_entries(can: PermissionTest): NavEntry[] {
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
