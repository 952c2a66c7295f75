// The permission editor's arithmetic: a role's grants with a person's overrides make the effective
// set; a change to one key or a whole group keeps in the overrides only what differs from the role.
import type { PermissionCatalog, PermissionKey, Role, StaffUserRow } from "../../lib/types";

export type Overrides = StaffUserRow["overrides"];
export type PermissionGroup = PermissionCatalog["groups"][number];

export function role_grants(catalog: PermissionCatalog, role: Role): ReadonlySet<PermissionKey> {
  return new Set(catalog.roles.find((entry) => entry.role === role)?.grants ?? []);
}

export function manager_only_keys(catalog: PermissionCatalog): ReadonlySet<PermissionKey> {
  return new Set(catalog.groups.flatMap((group) => group.permissions.filter((entry) => entry.manager_only).map((entry) => entry.key)));
}

/** The role's grants, then each override in order: `true` adds, `false` removes; manager-only keys only for a manager. */
export function effective_permission_set(catalog: PermissionCatalog, role: Role, overrides: Overrides): Set<PermissionKey> {
  const held = new Set(role_grants(catalog, role));
  const manager_only = manager_only_keys(catalog);
  for (const [key, value] of Object.entries(overrides) as Array<[PermissionKey, boolean | undefined]>) {
    if (manager_only.has(key) && role !== "manager") continue;
    if (value === true) held.add(key);
    else if (value === false) held.delete(key);
  }
  return held;
}

/** A group's keys the role may hold: manager-only keys only for a manager. */
export function eligible_keys(group: PermissionGroup, role: Role): PermissionKey[] {
  return group.permissions.filter((entry) => role === "manager" || !entry.manager_only).map((entry) => entry.key);
}

/** Sets keys to one value: a key equal to the role's grant leaves the overrides, any other is written. */
export function set_keys(catalog: PermissionCatalog, role: Role, overrides: Overrides, keys: readonly PermissionKey[], value: boolean): Overrides {
  const grants = role_grants(catalog, role);
  const next: Overrides = { ...overrides };
  for (const key of keys) {
    if (grants.has(key) === value) delete next[key];
    else next[key] = value;
  }
  return next;
}

export interface GroupState {
  on: number;
  total: number;
  checked: boolean;
  indeterminate: boolean;
}

export function group_state(group: PermissionGroup, role: Role, held: ReadonlySet<PermissionKey>): GroupState {
  const eligible = eligible_keys(group, role);
  const on = eligible.filter((key) => held.has(key)).length;
  const checked = on === eligible.length && eligible.length > 0;
  return { on, total: group.permissions.length, checked, indeterminate: on > 0 && !checked };
}

/** The number of keys of every catalogue group: the "of" in "{count} من {total}". */
export function catalog_size(catalog: PermissionCatalog | undefined): number {
  return catalog?.groups.reduce((sum, group) => sum + group.permissions.length, 0) ?? 0;
}
