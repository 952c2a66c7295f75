// The report's table: a header row of the column labels, one row per report row in the order
// received, and the totals row when it applies. On screen only the rows in view are drawn (the
// largest report has tens of thousands); a print draws every row into tables of its own. While
// only the first rows are there, the table already has every row's place, the rest drawn empty.
import { useMemo, type ReactNode } from "react";
import { VirtualTableBody, type VirtualRowProps } from "../../components/VirtualTableBody";
import { with_places } from "../../lib/first_items";
import type { ReportTable } from "../../lib/types";
import { has_totals_row, type ReportColumn } from "./cells";
import { usePrinting } from "./print";
import { ReportPrintView } from "./ReportPrintView";
import { body_cells, HeaderRow, TotalsRow } from "./report_rows";

type Row = ReportTable["rows"][number];

/** A body row's height before it is measured: one line of text with the table's padding. */
const ROW_HEIGHT = 41;

function draw_row(columns: readonly ReportColumn[], row: Row | undefined, key: number, props: VirtualRowProps): ReactNode {
  if (row === undefined) {
    return (
      <tr key={key} {...props} className="report-table__waiting" style={{ height: ROW_HEIGHT }}>
        <td colSpan={columns.length} />
      </tr>
    );
  }
  return (
    <tr key={key} {...props}>
      {body_cells(columns, row)}
    </tr>
  );
}

export function ReportTableView({ report }: { report: ReportTable }) {
  const { columns } = report;
  const rows = useMemo(() => with_places(report.rows, report.row_count), [report]);
  const printing = usePrinting(true);
  return (
    <>
      <table className="zv-table report-table">
        <thead>
          <HeaderRow columns={columns} />
        </thead>
        <VirtualTableBody rows={rows} rowHeight={ROW_HEIGHT} columns={columns.length} renderRow={(row, index, props) => draw_row(columns, row, index, props)} />
        {has_totals_row(report) && (
          <tfoot>
            <TotalsRow report={report} />
          </tfoot>
        )}
      </table>
      {printing !== "off" && <ReportPrintView report={report} printing={printing} />}
    </>
  );
}
