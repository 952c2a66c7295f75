// The thirteen reports the native side computes, in the sections the catalogue screen shows them:
// each with its display name (the title the native side gives the report), a one-line description and
// the kind of period it asks for (`periods.ts`). The report sheet looks its kind up here too.
import type { PermissionKey } from "../../lib/permissions";
import type { ReportKind } from "../../lib/types";
import { REPORT_PERIODS, type ReportPeriod } from "./periods";

export { initial_params, type ReportPeriod } from "./periods";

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

const SECTIONS: ReadonlyArray<{ title: string; items: ReadonlyArray<Omit<ReportEntry, "period">> }> = [
  {
    title: "يومية",
    items: [
      { kind: "daily_cash", name: "تقرير الخزينة اليومي", text: "المقبوضات والمصروفات والتحويلات كاش ومصرف، ونتيجة إقفال اليوم." },
      { kind: "voided_receipts", name: "الإيصالات الملغاة", text: "كل إيصال أُلغي، ومن طلب الإلغاء ومن وافق عليه." },
    ],
  },
  {
    title: "مالية",
    items: [
      { kind: "income_expense", name: "الإيرادات والمصروفات", text: "لأي فترة، مع صافي الربح." },
      { kind: "profit_by_group", name: "الربح حسب المجموعة", text: "إيراد كل مجموعة ناقص أجر مدرّبها." },
      { kind: "expenses_by_category", name: "المصروفات حسب البند", text: "الإيجار والكهرباء والقرطاسية\u2026 كل بند على حدة." },
      { kind: "fee_items_income", name: "إيرادات الرسوم الإضافية", text: "رسوم التسجيل والكتب والامتحانات، كل بند على حدة." },
      { kind: "discounts", name: "الخصومات الممنوحة", text: "كل خصم، وسببه، ومن وافق عليه." },
      { kind: "refunds", name: "الاسترجاعات", text: "المبالغ المعادة للطلاب المنسحبين." },
      { kind: "balances", name: "الأرصدة", text: "الخزينة والمصارف، وذمم الطلاب، وأرصدتهم المقدّمة، والأجور المستحقة." },
    ],
  },
  {
    title: "الطلاب",
    items: [
      { kind: "dues_ageing", name: "المستحقات المتأخرة", text: "الطلاب الذين عليهم مبالغ، مرتّبين حسب مدة التأخير." },
      { kind: "unpaid_months", name: "الرسوم الشهرية غير المدفوعة", text: "لكل شهر، من لم يدفع رسوم الدورات الشهرية." },
      { kind: "enrollments", name: "التسجيلات", text: "عدد التسجيلات الجديدة حسب الدورة والفترة." },
    ],
  },
  {
    title: "المدرّبون والموظفون",
    items: [
      { kind: "instructor_dues", name: "المستحقات والأجور", text: "ما استحقه كل مدرّب وموظف، وما صُرف له، وما بقي." },
    ],
  },
];

export const REPORT_CATALOG: readonly ReportSection[] = SECTIONS.map((section) => ({
  ...section,
  items: section.items.map((item) => ({ ...item, period: REPORT_PERIODS[item.kind] })),
}));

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
