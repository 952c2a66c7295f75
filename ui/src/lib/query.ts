// The page's one query cache: its settings, the query keys of every screen and the cache upkeep
// after writes (what each write makes stale).
import { QueryClient, type UseQueryResult } from "@tanstack/react-query";
import type { NativeBackend } from "./backend";
import type { CommandName } from "./commands";
import type { EnrollIn, LogQueryIn, ReportKind, ReportParamsIn } from "./types";

export const FRESH_FOR_MS = 15_000;

export function make_query_client(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      // Every command is answered on this machine: never wait for a network connection.
      queries: { staleTime: FRESH_FOR_MS, refetchOnWindowFocus: false, retry: false, networkMode: "always" },
      mutations: { retry: false, networkMode: "always" },
    },
  });
}

/**
 * The data of whichever of two reads of one thing answered last: a screen that shows a first part
 * (`first`) and then the whole (`whole`, which may be left from earlier) shows the newer of them.
 */
export function newer_data<T>(whole: UseQueryResult<T>, first: UseQueryResult<T>): T | undefined {
  if (whole.data === undefined) return first.data;
  if (first.data === undefined) return whole.data;
  return whole.dataUpdatedAt >= first.dataUpdatedAt ? whole.data : first.data;
}

/** The query keys; the first element names the read, the rest are its parameters. */
export const query_keys = {
  me: () => ["me"] as const,
  app_info: () => ["app-info"] as const,
  session: () => ["session"] as const,
  home: () => ["home"] as const,
  search: (text: string) => ["search", text] as const,
  students: (filter: "all" | "owing") => ["students", filter] as const,
  student: (id: string) => ["student", id] as const,
  pay_preview: (student_id: string, amount: number) => ["pay-preview", student_id, amount] as const,
  receipt: (id: string) => ["receipt", id] as const,
  groups: (status: "open" | "all") => ["groups", status] as const,
  courses: () => ["courses"] as const,
  rooms: () => ["rooms"] as const,
  instructors: () => ["instructors"] as const,
  fee_items: () => ["fee-items"] as const,
  discount_types: () => ["discount-types"] as const,
  enroll_preview: (input: EnrollIn) => ["enroll-preview", input] as const,
  conflicts: (group_json: string) => ["conflicts", group_json] as const,
  money_accounts: () => ["money-accounts"] as const,
  transfers: () => ["transfers"] as const,
  expenses: (from: string | null, to: string | null) => ["expenses", from, to] as const,
  expense_categories: () => ["expense-categories"] as const,
  cash_close: (date: string, account_id: string | null) => ["cash-close", date, account_id] as const,
  period_lock: () => ["period-lock"] as const,
  receipts: (date: string | null) => ["receipts", date] as const,
  instructor_balances: () => ["instructor-balances"] as const,
  instructor_statement: (id: string) => ["instructor-statement", id] as const,
  instructor_statement_first: (id: string) => ["instructor-statement", id, "first-earnings"] as const,
  report: (kind: ReportKind, params: ReportParamsIn) => ["report", kind, params] as const,
  report_first_rows: (kind: ReportKind, params: ReportParamsIn) => ["report", kind, params, "first-rows"] as const,
  staff: () => ["staff"] as const,
  permission_catalog: () => ["permission-catalog"] as const,
  activity_users: () => ["activity-users"] as const,
  activity: (filter: LogQueryIn) => ["activity", filter] as const,
  system_check: () => ["system-check"] as const,
  /** The first-run wizard's read of the stored centre, before anybody can sign in. */
  setup_center: () => ["setup-centre"] as const,
};

/** The first element of every query key: the name of a read. */
export type QueryRoot = ReturnType<(typeof query_keys)[keyof typeof query_keys]>[0];

/** Reads that are never fresh: every showing reads them again. */
export const NEVER_FRESH = 0;

/** `EVERYTHING` is an invalidation without a key: every cached result turns stale. */
export const EVERYTHING = "everything" as const;

/**
 * `NEXT_USER`: another user signs in (or out). Everything read for the one before is forgotten, not
 * only marked stale, so that it never shows for the next one, even for a moment.
 */
export const NEXT_USER = "next-user" as const;

/** What a successful write makes stale: everything, or every result under each of these reads. */
export type Invalidation = typeof EVERYTHING | typeof NEXT_USER | ReadonlyArray<readonly [QueryRoot]>;

/** A write that keeps the cache: a command, or the end of the first-run wizard. */
export type WriteName = CommandName | "setup_finished";

/**
 * What each successful write makes stale; a write not listed makes nothing stale. The first-run
 * steps (`center_save` and `setup_create_manager` while no account exists) have nothing cached to
 * keep: the wizard's end marks everything stale.
 */
export const INVALIDATES = {
  auth_login: NEXT_USER,
  auth_logout: NEXT_USER,
  setup_finished: EVERYTHING,
  center_save: [["session"]],
  prefs_set: [["session"]],
  setup_create_manager: [],
  payment_commit: EVERYTHING,
  student_create: [["students"]],
  receipt_void: EVERYTHING,
  credit_refund: EVERYTHING,
  enroll_commit: EVERYTHING,
  staff_save: [["staff"], ["session"]],
  staff_reset_password: [],
  course_save: [["courses"], ["groups"]],
  room_save: [["rooms"]],
  group_save: [["groups"], ["home"]],
  group_set_status: [["groups"]],
  expense_category_save: [["expense-categories"]],
  expense_create: EVERYTHING,
  expense_reverse: EVERYTHING,
  money_account_save: EVERYTHING,
  opening_balance_set: EVERYTHING,
  transfer_create: EVERYTHING,
  cash_close_commit: EVERYTHING,
  period_reopen: EVERYTHING,
  instructor_save: [["instructors"], ["instructor-balances"], ["instructor-statement"], ["groups"]],
  payout_create: [["instructor-balances"], ["instructor-statement"], ["home"]],
  earning_adjust: [["instructor-balances"], ["instructor-statement"]],
  report_export: [],
} as const satisfies Partial<Record<WriteName, Invalidation>>;

/** The invalidation of a write: its row of the table, or nothing for a write without one. */
export function invalidation_of(write: WriteName): Invalidation {
  return (INVALIDATES as Partial<Record<WriteName, Invalidation>>)[write] ?? [];
}

/**
 * Marks every cached result stale and forgets the client's shared catalogue read, so that nothing
 * read before (by this user or the previous one) is served without being read again.
 */
export async function invalidate_everything(client: QueryClient, backend: NativeBackend): Promise<void> {
  backend.dropCatalog();
  await client.invalidateQueries();
}

/** Cache upkeep after a successful write, by the table above. */
export async function after_write(write: WriteName, client: QueryClient, backend: NativeBackend): Promise<void> {
  const rule = invalidation_of(write);
  if (rule === NEXT_USER) return reset_for_next_user(client, backend);
  if (rule === EVERYTHING) return invalidate_everything(client, backend);
  await Promise.all(rule.map((queryKey) => client.invalidateQueries({ queryKey })));
}

const GATE_KEYS = new Set(["app-info", "me"]);

/**
 * Forgets every result read for the user who is leaving (the gate's own two reads excepted), then
 * marks the rest stale: used when a user signs in or out, so that one user's data never shows for
 * the next one, even for a moment.
 */
export async function reset_for_next_user(client: QueryClient, backend: NativeBackend): Promise<void> {
  client.removeQueries({ predicate: (query) => !GATE_KEYS.has(String(query.queryKey[0])) });
  await invalidate_everything(client, backend);
}
