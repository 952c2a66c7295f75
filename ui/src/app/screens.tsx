// The one table of the page's screens: path, title, rail icon, the permission keys that offer the
// screen in the rail, and the component the route draws. The route tree and the rail are both made
// from it; a screen is added by adding its row.
import type { QueryClient } from "@tanstack/react-query";
import { lazyRouteComponent, type RouteComponent } from "@tanstack/react-router";
import {
  BookOpen, CalendarDays, ChartColumn, House, Presentation, Settings, Users, Wallet, type LucideIcon,
} from "lucide-react";
import type { NativeBackend } from "../lib/backend";
import { month_start_local, today_local } from "../lib/format";
import type { PermissionKey } from "../lib/permissions";
import { reads } from "../lib/reads";
import { cached_permission_test } from "../lib/session";
import type { ReportKind } from "../lib/types";
import { EnrollScreen } from "../features/enroll/EnrollScreen";
import { opening_params } from "../features/reports/periods";
import { HomeScreen } from "../features/home/HomeScreen";
import { StudentProfileScreen } from "../features/students/StudentProfileScreen";
import { StudentsListScreen } from "../features/students/StudentsListScreen";

export interface Screen {
  /** The route path; `$name` parts are path parameters. */
  readonly path: string;
  /** The screen's title; for a rail entry, also its label. */
  readonly title: string;
  /** Present for the screens that have an entry in the rail, drawn with this icon. */
  readonly icon?: LucideIcon;
  /** The rail offers the entry when the user holds any one of these; absent: always offered. */
  readonly permissions?: readonly PermissionKey[];
  readonly component: RouteComponent;
  /** Keeps the search parameters the screen reads and drops the rest. */
  readonly validateSearch?: (search: Record<string, unknown>) => Record<string, unknown>;
  /**
   * Asks for the lists the screen opens with, as the route opens or its link is pointed at. A promise
   * returned holds the route until those lists are there (or failed), so that the screen is drawn
   * once, with its rows, instead of empty first and again as each list arrives.
   */
  readonly prefetch?: (opening: RouteOpening) => void | Promise<unknown>;
}

/** What a screen's `prefetch` is handed as its route opens. */
export interface RouteOpening {
  client: QueryClient;
  backend: NativeBackend;
  /** The route's path parameters. */
  params: Record<string, string>;
  /** True while the route is only being loaded ahead (its link pointed at), not opened. */
  preload: boolean;
}

// The administration screens are drawn from chunks of their own, loaded when their route first
// opens (or a rail link to it is pointed at): signing in and the front desk never load them. A
// screen's row names its module and export through `lazyRouteComponent`, and what reads the lists it
// opens with (`prefetch`), which runs at the same moment rather than once its code has arrived.

export const SCREENS = [
  { path: "/", title: "الرئيسية", icon: House, component: HomeScreen },
  { path: "/students", title: "الطلاب", icon: Users, permissions: ["students.view"], component: StudentsListScreen },
  { path: "/students/$studentId", title: "الطلاب", component: StudentProfileScreen },
  {
    path: "/enroll",
    title: "تسجيل في دورة",
    component: EnrollScreen,
    // Only a text `student` is kept; every other search parameter is dropped.
    validateSearch: (search: Record<string, unknown>): { student?: string } =>
      typeof search.student === "string" ? { student: search.student } : {},
  },
  {
    path: "/catalog", title: "الدورات والمجموعات", icon: BookOpen, permissions: ["catalog.view"],
    component: lazyRouteComponent(() => import("../features/catalog/CatalogScreen"), "CatalogScreen"),
    // The groups tab opens with its rows: 400 groups take a few tens of ms to read.
    // A list already in the cache is not read again here; a failed read is the screen's to show.
    prefetch: ({ client, backend }: RouteOpening) =>
      Promise.allSettled([
        client.ensureQueryData(reads.groups(backend, "all")),
        client.ensureQueryData(reads.courses(backend)),
        client.ensureQueryData(reads.rooms(backend)),
      ]),
  },
  {
    path: "/schedule", title: "الجدول", icon: CalendarDays, permissions: ["catalog.view"],
    component: lazyRouteComponent(() => import("../features/schedule/WeekGrid"), "WeekGrid"),
    prefetch: ({ client, backend }: RouteOpening) =>
      Promise.allSettled([client.ensureQueryData(reads.groups(backend, "open")), client.ensureQueryData(reads.rooms(backend))]),
  },
  {
    path: "/finance", title: "المالية", icon: Wallet,
    permissions: ["expenses.view", "accounts.view", "cash.close", "transfers.create"],
    component: lazyRouteComponent(() => import("../features/finance/FinanceScreen"), "FinanceScreen"),
    // The day's receipts (the first tab) and the month's expenses (the next one looked at), both short.
    prefetch: ({ client, backend }: RouteOpening) => {
      const can = cached_permission_test(client);
      if (can("receipts.view")) void client.prefetchQuery(reads.receipts(backend, today_local()));
      if (can("expenses.view")) void client.prefetchQuery(reads.expenses(backend, month_start_local(), today_local()));
    },
  },
  {
    path: "/instructors", title: "المدرّبون والموظفون", icon: Presentation, permissions: ["people.view", "pay.view"],
    component: lazyRouteComponent(() => import("../features/instructors/PeopleScreen"), "PeopleScreen"),
    prefetch: ({ client, backend }: RouteOpening) => {
      void client.prefetchQuery(reads.instructors(backend));
      void client.prefetchQuery(reads.instructor_balances(backend));
    },
  },
  {
    path: "/instructors/$instructorId", title: "المدرّبون والموظفون",
    component: lazyRouteComponent(() => import("../features/instructors/PayStatementScreen"), "PayStatementScreen"),
    // The route does not wait for the statement: the page changes while the statement is read, and
    // only the statement is drawn when it comes. Its newest earnings come first (see the screen).
    prefetch: ({ client, backend, params }: RouteOpening) => {
      void client.prefetchQuery(reads.instructors(backend));
      if (params.instructorId) void client.prefetchQuery(reads.instructor_statement_first(backend, params.instructorId));
    },
  },
  {
    path: "/reports", title: "التقارير", icon: ChartColumn, permissions: ["reports.daily", "reports.financial", "reports.staff"],
    component: lazyRouteComponent(() => import("../features/reports/ReportCatalog"), "ReportCatalog"),
  },
  {
    path: "/reports/$kind", title: "التقارير",
    component: lazyRouteComponent(() => import("../features/reports/ReportSheet"), "ReportSheet"),
    // A report can take a while to compute: it is asked for when its sheet opens, not when a link to
    // it is pointed at, with the period its sheet opens on.
    prefetch: ({ client, backend, params, preload }: RouteOpening) => {
      if (preload || !params.kind) return;
      void client.prefetchQuery(reads.report_first_rows(backend, params.kind as ReportKind, opening_params(params.kind)));
    },
  },
  {
    path: "/settings", title: "الإعدادات", icon: Settings,
    permissions: ["settings.center", "settings.modules", "users.manage", "log.view"],
    component: lazyRouteComponent(() => import("../features/settings/SettingsScreen"), "SettingsScreen"),
  },
] as const satisfies readonly Screen[];

/** A screen with an entry in the rail. */
export type NavScreen = Extract<(typeof SCREENS)[number], { icon: LucideIcon }>;

/** The paths of the screens that have a rail entry. */
export type NavRoute = NavScreen["path"];
