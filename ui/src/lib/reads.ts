// The lists the administration screens open with, each read described once (its query key and the
// command that answers it): a screen reads them with `useQuery`, and its route asks for them as
// soon as the route opens or its rail link is pointed at, while the screen's own code is still on
// its way.
import { infiniteQueryOptions, queryOptions } from "@tanstack/react-query";
import type { NativeBackend } from "./backend";
import { query_keys } from "./query";
import type { LogQueryIn, ReportKind, ReportParamsIn } from "./types";

/** The rows a report sheet asks for first: more than the tallest screen shows. */
export const REPORT_FIRST_ROWS = 100;
/** The earnings a pay statement asks for first: more than the tallest screen shows. */
export const STATEMENT_FIRST_EARNINGS = 100;

export const reads = {
  groups: (backend: NativeBackend, status: "all" | "open") =>
    queryOptions({
      queryKey: query_keys.groups(status),
      queryFn: () => backend.listGroups(status === "open" ? { status: "open" } : undefined),
    }),
  courses: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.courses(), queryFn: () => backend.listCourses() }),
  rooms: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.rooms(), queryFn: () => backend.listRooms() }),
  instructors: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.instructors(), queryFn: () => backend.listInstructors() }),
  receipts: (backend: NativeBackend, date: string) =>
    queryOptions({ queryKey: query_keys.receipts(date), queryFn: () => backend.listReceipts({ date }) }),
  expenses: (backend: NativeBackend, from: string, to: string) =>
    queryOptions({ queryKey: query_keys.expenses(from, to), queryFn: () => backend.listExpenses({ from, to }) }),
  instructor_balances: (backend: NativeBackend) =>
    queryOptions({ queryKey: query_keys.instructor_balances(), queryFn: () => backend.instructorBalances() }),
  instructor_statement: (backend: NativeBackend, id: string) =>
    queryOptions({ queryKey: query_keys.instructor_statement(id), queryFn: () => backend.instructorStatement(id) }),
  /** A statement's balance, payouts and newest earnings with their count: quick to send and read however many years it holds. */
  instructor_statement_first: (backend: NativeBackend, id: string) =>
    queryOptions({
      queryKey: query_keys.instructor_statement_first(id),
      queryFn: () => backend.instructorStatementFirst(id, STATEMENT_FIRST_EARNINGS),
    }),
  /** A report's first screen of rows, its totals and notes and its row count: quick to send and read however long the report. */
  report_first_rows: (backend: NativeBackend, kind: ReportKind, params: ReportParamsIn) =>
    queryOptions({
      queryKey: query_keys.report_first_rows(kind, params),
      queryFn: () => backend.reportFirstRows(kind, params, REPORT_FIRST_ROWS),
    }),
  activity_users: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.activity_users(), queryFn: () => backend.activityUsers() }),
  /** The activity log under a query, a page at a time, each page asking for the rows before the last one shown. */
  activity: (backend: NativeBackend, query: LogQueryIn) =>
    infiniteQueryOptions({
      queryKey: query_keys.activity(query),
      queryFn: ({ pageParam }) => backend.activityLog(pageParam ? { ...query, before_id: pageParam } : query),
      initialPageParam: null as string | null,
      getNextPageParam: (last) => (last.has_more && last.entries.length > 0 ? last.entries[last.entries.length - 1].id : undefined),
    }),
};
