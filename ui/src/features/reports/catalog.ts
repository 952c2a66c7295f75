// The thirteen reports the native side computes, in the sections the catalogue screen shows them:
// each with its display name (the title the native side gives the report), a one-line description and
// the kind of period it asks for. The report sheet looks its kind up here too.
import { month_start_local, today_local } from "../../lib/format";
import type { PermissionKey } from "../../lib/permissions";
import type { ReportKind, ReportParamsIn } from "../../lib/types";

/** `day`: one date; `range`: a from-to span; `now`: as of today, nothing to choose. */
export type ReportPeriod = "day" | "range" | "now";

export interface ReportEntry {
  kind: ReportKind;
  name: string;
  text: string;
  period: ReportPeriod;
}

export interface ReportSection {
  title: string;
  items: readonly ReportEntry[];
}

export const REPORT_CATALOG: readonly ReportSection[] = [
  {
    title: "يومية",
    items: [
      { kind: "daily_cash", name: "تقرير الخزينة اليومي", text: "المقبوضات والمصروفات والتحويلات كاش ومصرف، ونتيجة إقفال اليوم.", period: "day" },
      { kind: "voided_receipts", name: "الإيصالات الملغاة", text: "كل إيصال أُلغي، ومن طلب الإلغاء ومن وافق عليه.", period: "range" },
    ],
  },
  {
    title: "مالية",
    items: [
      { kind: "income_expense", name: "الإيرادات والمصروفات", text: "لأي فترة، مع صافي الربح.", period: "range" },
      { kind: "profit_by_group", name: "الربح حسب المجموعة", text: "إيراد كل مجموعة ناقص أجر مدرّبها.", period: "range" },
      { kind: "expenses_by_category", name: "المصروفات حسب البند", text: "الإيجار والكهرباء والقرطاسية\u2026 كل بند على حدة.", period: "range" },
      { kind: "fee_items_income", name: "إيرادات الرسوم الإضافية", text: "رسوم التسجيل والكتب والامتحانات، كل بند على حدة.", period: "range" },
      { kind: "discounts", name: "الخصومات الممنوحة", text: "كل خصم، وسببه، ومن وافق عليه.", period: "range" },
      { kind: "refunds", name: "الاسترجاعات", text: "المبالغ المعادة للطلاب المنسحبين.", period: "range" },
      { kind: "balances", name: "الأرصدة", text: "الخزينة والمصارف، وذمم الطلاب، وأرصدتهم المقدّمة، والأجور المستحقة.", period: "now" },
    ],
  },
  {
    title: "الطلاب",
    items: [
      { kind: "dues_ageing", name: "المستحقات المتأخرة", text: "الطلاب الذين عليهم مبالغ، مرتّبين حسب مدة التأخير.", period: "now" },
      { kind: "unpaid_months", name: "الرسوم الشهرية غير المدفوعة", text: "لكل شهر، من لم يدفع رسوم الدورات الشهرية.", period: "now" },
      { kind: "enrollments", name: "التسجيلات", text: "عدد التسجيلات الجديدة حسب الدورة والفترة.", period: "range" },
    ],
  },
  {
    title: "المدرّبون والموظفون",
    items: [
      { kind: "instructor_dues", name: "المستحقات والأجور", text: "ما استحقه كل مدرّب وموظف، وما صُرف له، وما بقي.", period: "now" },
    ],
  },
];

const DAILY_KINDS: ReadonlySet<ReportKind> = new Set(["daily_cash", "dues_ageing", "unpaid_months", "enrollments"]);

/** The permission key the native side checks for a report kind. */
export function report_permission_key(kind: ReportKind): PermissionKey {
  if (DAILY_KINDS.has(kind)) return "reports.daily";
  if (kind === "instructor_dues") return "reports.staff";
  return "reports.financial";
}

/** The catalogue entry of a kind, searched in every section whatever the user may run. */
export function find_report(kind: string): ReportEntry | undefined {
  for (const section of REPORT_CATALOG) {
    const found = section.items.find((item) => item.kind === kind);
    if (found) return found;
  }
  return undefined;
}

/** The sections with the entries the user may run; a section left without entries is dropped. */
export function visible_sections(can: (key: PermissionKey) => boolean): ReportSection[] {
  return REPORT_CATALOG.map((section) => ({ ...section, items: section.items.filter((item) => can(report_permission_key(item.kind))) }))
    .filter((section) => section.items.length > 0);
}

/** The parameters a sheet opens with: today, or this month so far, or nothing. */
export function initial_params(entry: ReportEntry | undefined): ReportParamsIn {
  if (entry?.period === "day") return { date: today_local() };
  if (entry?.period === "range") return { from: month_start_local(), to: today_local() };
  return {};
}
