// The report's table: a header row of the column labels, one row per report row in the order
// received, and the totals row when it applies. On screen only the rows in view are drawn (the
// largest report has tens of thousands); for a print, every row is.
import { memo, useEffect, useState, type ReactNode } from "react";
import { VirtualTableBody, type VirtualRowProps } from "../../components/VirtualTableBody";
import type { ReportTable } from "../../lib/types";
import { body_cell_class, FIGURE_CELL, format_report_cell, has_totals_row, is_figure_column, totals_cells, type ReportColumn } from "./cells";
import { rows_ready_for_print, usePrinting } from "./print";

type Row = ReportTable["rows"][number];

/** A body row's height before it is measured: one line of text with the table's padding. */
const ROW_HEIGHT = 41;
/** The rows drawn per frame while a print is prepared. */
const PRINT_PART = 1000;

function draw_row(columns: readonly ReportColumn[], row: Row, key: number, props?: VirtualRowProps): ReactNode {
  return (
    <tr key={key} {...props}>
      {columns.map((column) => (
        <td key={column.key} className={body_cell_class(column, row[column.key])}>{format_report_cell(column, row[column.key])}</td>
      ))}
    </tr>
  );
}

/** One part of the rows drawn for a print; parts already drawn are not drawn again. */
const PrintPart = memo(function PrintPart({ rows, columns, from }: { rows: readonly Row[]; columns: readonly ReportColumn[]; from: number }) {
  return <>{rows.slice(from, from + PRINT_PART).map((row, index) => draw_row(columns, row, from + index))}</>;
});

export function ReportTableView({ report }: { report: ReportTable }) {
  const { columns, rows } = report;
  const printing = usePrinting(true);
  const parts = Math.ceil(rows.length / PRINT_PART);
  const [drawn, set_drawn] = useState(0);
  // A finished print leaves nothing drawn for the next one.
  if (printing === "off" && drawn !== 0) set_drawn(0);
  // The engine's own print command draws every part at once; the button, a part per frame.
  const shown = printing === "on" ? parts : drawn;
  // While the button's parts are drawn they stay out of the layout (a hidden body), and the rows in
  // view stay on screen: each part would otherwise lay the whole growing table out again. Once every
  // part is there, the printed body takes the place of the rows in view, and only then is the page
  // printed.
  const complete = printing === "on" || drawn >= parts;

  useEffect(() => {
    if (printing !== "preparing") return;
    if (drawn >= parts) {
      rows_ready_for_print();
      return;
    }
    const frame = requestAnimationFrame(() => set_drawn((count) => count + 1));
    return () => cancelAnimationFrame(frame);
  }, [printing, drawn, parts]);

  return (
    <table className="zv-table report-table">
      <thead>
        <tr>
          {columns.map((column) => (
            <th key={column.key} className={is_figure_column(column) ? "zv-num" : undefined}>{column.label}</th>
          ))}
        </tr>
      </thead>
      {(printing === "off" || !complete) && (
        <VirtualTableBody rows={rows} rowHeight={ROW_HEIGHT} columns={columns.length} renderRow={(row, index, props) => draw_row(columns, row, index, props)} />
      )}
      {printing !== "off" && (
        <tbody hidden={!complete}>
          {Array.from({ length: shown }, (_, part) => (
            <PrintPart key={part} rows={rows} columns={columns} from={part * PRINT_PART} />
          ))}
        </tbody>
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
