// The signed-in user and the centre, read once under the query key `session` and shared by the
// shell and every screen; the permission test screens use to show or hide their actions.
import { useMemo } from "react";
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { useBackend } from "./backend";
import { query_keys } from "./query";
import type { PermissionKey } from "./permissions";
import type { Role, SessionView } from "./types";

export const ROLE_LABELS: Record<Role, string> = {
  manager: "مدير النظام",
  admin: "موظف إداري",
  accountant: "محاسب",
  receptionist: "استقبال",
};

export function useSession() {
  const backend = useBackend();
  return useQuery<SessionView>({ queryKey: query_keys.session(), queryFn: () => backend.session() });
}

/** Answers whether the user holds any one of the keys; a manager holds every key. */
export type PermissionTest = (...keys: PermissionKey[]) => boolean;

/** A manager passes every test; others pass when they hold any one of the keys. */
export function make_permission_test(role: string | undefined, permissions: readonly string[] | undefined): PermissionTest {
  if (role === "manager") return () => true;
  const held = new Set(permissions ?? []);
  return (...keys) => keys.some((key) => held.has(key));
}

/** The permission test of the session in the page's cache, for code outside any screen (a route opening). */
export function cached_permission_test(client: QueryClient): PermissionTest {
  const user = client.getQueryData<SessionView>(query_keys.session())?.user;
  return make_permission_test(user?.role, user?.permissions);
}

/** The permission test of the signed-in user; false for every key while the session is not loaded. */
export function usePermission(): PermissionTest {
  const { data } = useSession();
  const role = data?.user.role;
  const permissions = data?.user.permissions;
  const key = permissions ? permissions.join("\u0000") : null;
  // Rebuilt only when the role or the permission list changes, so screens do not redraw needlessly.
  return useMemo(() => make_permission_test(role, key === null ? undefined : key.split("\u0000")), [role, key]);
}
