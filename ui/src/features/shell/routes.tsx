// The page's route tree over the URL fragment. Routes are not guarded: the rail shows only what the
// user's permissions open, while screens and native commands apply the permissions themselves.
import { useState } from "react";
import {
  createHashHistory, createRootRoute, createRoute, createRouter, redirect, RouterProvider,
} from "@tanstack/react-router";
import { AppShell } from "./AppShell";
import { NOT_FOUND_TITLE, NotFoundPage } from "./NotFoundPage";

// Screens whose own work has not landed show the shell's under-construction page.
const pending_screen = (title: string) => () => <NotFoundPage title={title} />;

const root = createRootRoute({
  component: AppShell,
  notFoundComponent: () => <NotFoundPage title={NOT_FOUND_TITLE} />,
});

const child = <TPath extends string>(path: TPath, title: string) =>
  createRoute({ getParentRoute: () => root, path, component: pending_screen(title) });

const enroll = createRoute({
  getParentRoute: () => root,
  path: "/enroll",
  // Only a text `student` is kept; every other search parameter is dropped.
  validateSearch: (search: Record<string, unknown>): { student?: string } =>
    typeof search.student === "string" ? { student: search.student } : {},
  component: pending_screen("تسجيل في دورة"),
});

// The first-run wizard belongs to the start-up gate, which shows it while the centre needs setup;
// behind the gate the centre is set up, and the wizard must never overwrite a stored centre.
const setup = createRoute({
  getParentRoute: () => root,
  path: "/setup",
  beforeLoad: () => {
    throw redirect({ to: "/", replace: true });
  },
});

export const route_tree = root.addChildren([
  child("/", "الرئيسية"),
  child("/students", "الطلاب"),
  child("/students/$studentId", "الطلاب"),
  enroll,
  child("/catalog", "الدورات والمجموعات"),
  child("/schedule", "الجدول"),
  child("/finance", "المالية"),
  child("/instructors", "المدرّبون والموظفون"),
  child("/instructors/$instructorId", "المدرّبون والموظفون"),
  child("/reports", "التقارير"),
  child("/reports/$kind", "التقارير"),
  child("/settings", "الإعدادات"),
  setup,
]);

export function make_router() {
  return createRouter({ routeTree: route_tree, history: createHashHistory(), caseSensitive: false });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof make_router>;
  }
}

/** The router, made each time the gate lets a user through; it starts from the address fragment. */
export function AppRouter() {
  const [router] = useState(make_router);
  return <RouterProvider router={router} />;
}
