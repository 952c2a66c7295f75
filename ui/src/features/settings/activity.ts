// The activity log's filters and what the screen makes of the rows: the query record sent to
// `log_query`, the day groups and their headings.
import { center_date, center_days_back, center_today, format_long_date } from "../../lib/format";
import type { LogPage, LogQueryIn } from "../../lib/types";

export type LogEntry = LogPage["entries"][number];

export type ActivityCategory = "money" | "pay" | "students" | "catalog" | "people" | "users" | "settings";
export type CategoryTone = "ok" | "warn" | "neutral" | "accent";

export const ACTIVITY_CATEGORIES: ReadonlyArray<{ value: ActivityCategory; label: string; tone: CategoryTone }> = [
  { value: "money", label: "المال والإيصالات", tone: "ok" },
  { value: "pay", label: "الأجور والرواتب", tone: "warn" },
  { value: "students", label: "الطلاب والتسجيل", tone: "neutral" },
  { value: "catalog", label: "الدورات والمجموعات", tone: "neutral" },
  { value: "people", label: "المدرّبون والموظفون", tone: "neutral" },
  { value: "users", label: "المستخدمون والدخول", tone: "accent" },
  { value: "settings", label: "الإعدادات", tone: "neutral" },
];

/** A row's category as the screen shows it: an unknown one counts as "settings". */
export function known_category(category: string): ActivityCategory {
  return ACTIVITY_CATEGORIES.some((entry) => entry.value === category) ? (category as ActivityCategory) : "settings";
}

export function category_label(category: string): string {
  const value = known_category(category);
  return ACTIVITY_CATEGORIES.find((entry) => entry.value === value)!.label;
}

export type ActivityPeriod = "today" | "week" | "month" | "range";

export interface ActivityFilters {
  period: ActivityPeriod;
  from: string;
  to: string;
  /** Empty: everyone; a staff account id, or "system". */
  user: string;
  /** Empty: every category. */
  category: string;
  approved_only: boolean;
  text: string;
}

export function initial_filters(): ActivityFilters {
  return { period: "week", from: center_days_back(6), to: center_today(), user: "", category: "", approved_only: false, text: "" };
}

/** The dates a period covers; an empty range field leaves its end open. */
export function activity_period_bounds(filters: ActivityFilters): { from?: string; to?: string } {
  switch (filters.period) {
    case "today":
      return { from: center_today(), to: center_today() };
    case "week":
      return { from: center_days_back(6), to: center_today() };
    case "month":
      return { from: center_days_back(29), to: center_today() };
    case "range":
      return { ...(filters.from ? { from: filters.from } : {}), ...(filters.to ? { to: filters.to } : {}) };
  }
}

export const LOG_PAGE_SIZE = 100;

/** The query record of the filters, without `before_id`; keys with nothing to say are left out. */
export function log_query_of(filters: ActivityFilters): LogQueryIn {
  const text = filters.text.trim();
  return {
    ...activity_period_bounds(filters),
    ...(filters.user ? { user_id: filters.user } : {}),
    ...(filters.category ? { category: filters.category } : {}),
    ...(filters.approved_only ? { approved_only: true } : {}),
    ...(text ? { text } : {}),
    limit: LOG_PAGE_SIZE,
  };
}

/** Any filter but the period narrows the log. */
export function filter_is_active(filters: ActivityFilters): boolean {
  return filters.user !== "" || filters.category !== "" || filters.approved_only || filters.text.trim() !== "";
}

export interface DayGroup {
  day: string;
  rows: LogEntry[];
}

/** Consecutive rows of one local day form a group, in the order received. */
export function group_by_day(rows: readonly LogEntry[]): DayGroup[] {
  const groups: DayGroup[] = [];
  for (const row of rows) {
    const day = center_date(row.at);
    const last = groups[groups.length - 1];
    if (last && last.day === day) last.rows.push(row);
    else groups.push({ day, rows: [row] });
  }
  return groups;
}

/** "اليوم", "أمس", or the long Arabic date of the day. */
export function log_day_heading(day: string): string {
  if (day === center_today()) return "اليوم";
  if (day === center_days_back(1)) return "أمس";
  return format_long_date(`${day}T12:00:00+02:00`);
}
