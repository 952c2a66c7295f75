// The rows the report's screen table and its printed tables share: the column labels, a body row's
// cells and the totals row.
import type { ReactNode } from "react";
import type { ReportTable } from "../../lib/types";
import { body_cell_class, FIGURE_CELL, format_report_cell, is_figure_column, is_left_to_right_text, totals_cells, type ReportColumn } from "./cells";

type Row = ReportTable["rows"][number];

export function HeaderRow({ columns }: { columns: readonly ReportColumn[] }) {
  return (
    <tr>
      {columns.map((column) => (
        <th key={column.key} className={is_figure_column(column) ? "zv-num" : undefined}>{column.label}</th>
      ))}
    </tr>
  );
}

/** A body row's cells, each written by its column's kind. */
export function body_cells(columns: readonly ReportColumn[], row: Row): ReactNode {
  return columns.map((column) => {
    const value = row[column.key];
    const text = format_report_cell(column, value);
    return (
      <td key={column.key} className={body_cell_class(column, value)}>
        {is_left_to_right_text(column, value) ? <bdi dir="ltr">{text}</bdi> : text}
      </td>
    );
  });
}

export function TotalsRow({ report }: { report: ReportTable }) {
  const { columns } = report;
  return (
    <tr className="report-table__totals">
      {totals_cells(report).map((text, index) => (
        <td key={columns[index].key} className={is_figure_column(columns[index]) ? FIGURE_CELL : undefined}>{text}</td>
      ))}
    </tr>
  );
}
