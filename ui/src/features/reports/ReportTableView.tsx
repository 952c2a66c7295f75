// The report's table: a header row of the column labels, one row per report row in the order
// received, and the totals row when it applies.
import type { ReportTable } from "../../lib/types";
import { body_cell_class, format_report_cell, has_totals_row, is_figure_column, totals_cells } from "./cells";

export function ReportTableView({ report }: { report: ReportTable }) {
  const { columns, rows } = report;
  return (
    <table className="zv-table report-table">
      <thead>
        <tr>
          {columns.map((column) => (
            <th key={column.key} className={is_figure_column(column) ? "zv-num" : undefined}>{column.label}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, index) => (
          <tr key={index}>
            {columns.map((column) => (
              <td key={column.key} className={body_cell_class(column, row[column.key])}>{format_report_cell(column, row[column.key])}</td>
            ))}
          </tr>
        ))}
      </tbody>
      {has_totals_row(report) && (
        <tfoot>
          <tr className="report-table__totals">
            {totals_cells(report).map((text, index) => (
              <td key={columns[index].key} className={is_figure_column(columns[index]) ? "zv-num" : undefined}>{text}</td>
            ))}
          </tr>
        </tfoot>
      )}
    </table>
  );
}
