// How the report sheet writes one cell by its column's kind, and which cells carry the figures
// classes: money, counts, dates and percentages from whole numbers, text unchanged, "—" for nothing.
import { items_missing } from "../../lib/first_items";
import { format_display_date, format_money, group_thousands } from "../../lib/format";
import type { ReportTable } from "../../lib/types";

export type ReportColumn = ReportTable["columns"][number];
export type ReportCell = ReportTable["rows"][number][string] | undefined;

const EM_DASH = "\u2014";
const LRI = "\u2066";
const PDI = "\u2069";

/** Basis points as a percentage: 2534 -> "25.34%", 2500 -> "25%", -1250 -> "-12.5%", inside an LTR isolate. */
export function format_percent_bp(value: number): string {
  const magnitude = Math.abs(Math.trunc(value));
  const whole = Math.floor(magnitude / 100);
  const hundredths = magnitude % 100;
  let text = group_thousands(whole);
  if (hundredths !== 0) text += "." + String(hundredths).padStart(2, "0").replace(/0$/, "");
  return `${LRI}${value < 0 ? "-" : ""}${text}%${PDI}`;
}

/** Right-to-left letters (Hebrew, Arabic and their presentation forms). */
const RTL_LETTER = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;

/**
 * Whether a text cell must be set left to right inside the right-to-left table: a text without a
 * right-to-left letter (a phone number, a code) would otherwise have its leading "+" or trailing
 * letters moved to the wrong side of its digits.
 */
export function is_left_to_right_text(column: ReportColumn, value: ReportCell): boolean {
  return column.kind === "text" && typeof value === "string" && value !== "" && !RTL_LETTER.test(value);
}

export function format_report_cell(column: ReportColumn, value: ReportCell): string {
  if (value === null || value === undefined || value === "") return EM_DASH;
  switch (column.kind) {
    case "money":
      return typeof value === "number" ? format_money(value) : String(value);
    case "date":
      return format_display_date(String(value));
    case "percent":
      return typeof value === "number" ? format_percent_bp(value) : String(value);
    case "number":
      return typeof value === "number" ? group_thousands(value) : String(value);
    default:
      return String(value);
  }
}

/** Money and count columns: tabular figures aligned to the left edge. */
export const is_figure_column = (column: ReportColumn) => column.kind === "money" || column.kind === "number";

/** Figures read left to right, so that a minus sign stays in front of its number. */
export const FIGURE_CELL = "zv-num signed";

/** The class of a body cell: figures, dates, and the danger colour for a figure below zero. */
export function body_cell_class(column: ReportColumn, value: ReportCell): string | undefined {
  if (is_figure_column(column)) return typeof value === "number" && value < 0 ? `${FIGURE_CELL} neg` : FIGURE_CELL;
  if (column.kind === "date") return "num";
  return undefined;
}

/** Whether the table holds only its first rows (the rest still to come). */
export function rows_missing(report: Pick<ReportTable, "rows" | "row_count">): boolean {
  return items_missing(report.rows, report.row_count);
}

/** The totals row applies when there are totals, a figure column, and rows for it to close. */
export function has_totals_row(report: ReportTable): boolean {
  return report.totals !== undefined && report.columns.some(is_figure_column) && report.rows.length > 0;
}

/** The totals row's cells in column order: "المجموع" first, then each total or nothing. */
export function totals_cells(report: ReportTable): string[] {
  const totals = report.totals ?? {};
  return report.columns.map((column, index) => {
    if (index === 0) return "المجموع";
    const total = totals[column.key];
    return total === undefined ? "" : format_report_cell(column, total);
  });
}
