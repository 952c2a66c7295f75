// The kind of period each report asks for, and the parameters its sheet opens with: small enough
// for the route that opens a report to ask for it at once, without waiting for the catalogue.
import { month_start_local, today_local } from "../../lib/format";
import type { ReportKind, ReportParamsIn } from "../../lib/types";

/** `day`: one date; `range`: a from-to span; `now`: as of today, nothing to choose. */
export type ReportPeriod = "day" | "range" | "now";

export const REPORT_PERIODS: Readonly<Record<ReportKind, ReportPeriod>> = {
  daily_cash: "day",
  voided_receipts: "range",
  income_expense: "range",
  profit_by_group: "range",
  expenses_by_category: "range",
  fee_items_income: "range",
  discounts: "range",
  refunds: "range",
  balances: "now",
  dues_ageing: "now",
  unpaid_months: "now",
  enrollments: "range",
  instructor_dues: "now",
};

/** The parameters a sheet opens with: today, or this month so far, or nothing. */
export function initial_params(entry: { period: ReportPeriod } | undefined): ReportParamsIn {
  if (entry?.period === "day") return { date: today_local() };
  if (entry?.period === "range") return { from: month_start_local(), to: today_local() };
  return {};
}

/** The parameters the sheet of a kind opens with; nothing for a kind no report has. */
export function opening_params(kind: string): ReportParamsIn {
  const period = Object.hasOwn(REPORT_PERIODS, kind) ? REPORT_PERIODS[kind as ReportKind] : undefined;
  return initial_params(period ? { period } : undefined);
}
