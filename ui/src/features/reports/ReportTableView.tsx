// The report's table: a header row of the column labels, one row per report row in the order
// received, and the totals row when it applies. On screen only the rows in view are drawn (the
// largest report has tens of thousands); printed, every row is.
import type { ReactNode } from "react";
import { VirtualTableBody, type VirtualRowProps } from "../../components/VirtualTableBody";
import type { ReportTable } from "../../lib/types";
import { body_cell_class, FIGURE_CELL, format_report_cell, has_totals_row, is_figure_column, totals_cells } from "./cells";
import { usePrinting } from "./print";

type Row = ReportTable["rows"][number];

/** A body row's height before it is measured: one line of text with the table's padding. */
const ROW_HEIGHT = 41;

export function ReportTableView({ report }: { report: ReportTable }) {
  const { columns, rows } = report;
  const printing = usePrinting();
  const draw = (row: Row, index: number, props?: VirtualRowProps): ReactNode => (
    <tr key={index} {...props}>
      {columns.map((column) => (
        <td key={column.key} className={body_cell_class(column, row[column.key])}>{format_report_cell(column, row[column.key])}</td>
      ))}
    </tr>
  );
  return (
    <table className="zv-table report-table">
      <thead>
        <tr>
          {columns.map((column) => (
            <th key={column.key} className={is_figure_column(column) ? "zv-num" : undefined}>{column.label}</th>
          ))}
        </tr>
      </thead>
      {printing ? (
        <tbody>{rows.map((row, index) => draw(row, index))}</tbody>
      ) : (
        <VirtualTableBody rows={rows} rowHeight={ROW_HEIGHT} columns={columns.length} renderRow={draw} />
      )}
      {has_totals_row(report) && (
        <tfoot>
          <tr className="report-table__totals">
            {totals_cells(report).map((text, index) => (
              <td key={columns[index].key} className={is_figure_column(columns[index]) ? FIGURE_CELL : undefined}>{text}</td>
            ))}
          </tr>
        </tfoot>
      )}
    </table>
  );
}
