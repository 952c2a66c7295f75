// The report as it prints: every row, as a run of short tables of a fixed layout, each with the
// header row. One long table is beyond the engine's print (paging tens of thousands of rows of one
// table lays every row out again for each page); short tables of set column widths are laid out on
// their own, and nothing here measures a row. Hidden on screen, so drawing it lays nothing out.
import { memo, useEffect, useMemo, useState } from "react";
import type { ReportTable } from "../../lib/types";
import { format_report_cell, has_totals_row } from "./cells";
import { rows_ready_for_print, type PrintState } from "./print";
import { body_cells, HeaderRow, TotalsRow } from "./report_rows";

/** The rows of one printed table: a few pages of A4. */
export const PRINT_TABLE_ROWS = 250;
/** The printed tables drawn per frame while a print is prepared from the button. */
const TABLES_PER_FRAME = 4;
/** The rows whose text sets the figure columns' widths. */
const WIDTH_SAMPLE = 200;
/** An Arabic letter of a label is wider than a digit: about this many digits' worth. */
const LETTER_TO_DIGIT = 1.25;
/** The cell's padding, in characters' worth. */
const PADDING_CHARS = 2;

/**
 * Each column's width on paper: a figure, date or percentage column is as wide as its longest text
 * (a cell of the first rows, the totals, or the label's longest word, since a label may wrap) in
 * the width of a digit, so that no figure is cut or runs into the next; the text columns (null)
 * share what is left, their words wrapping.
 */
export function column_widths(report: Pick<ReportTable, "columns" | "rows" | "totals">): Array<string | null> {
  const sample = report.rows.slice(0, WIDTH_SAMPLE);
  return report.columns.map((column) => {
    if (column.kind === "text") return null;
    const label = Math.ceil(LETTER_TO_DIGIT * Math.max(...column.label.split(/\s+/).map((word) => word.length)));
    const total = report.totals?.[column.key] === undefined ? 0 : format_report_cell(column, report.totals[column.key]).length;
    const longest = sample.reduce((most, row) => Math.max(most, format_report_cell(column, row[column.key]).length), Math.max(label, total));
    return `${longest + PADDING_CHARS}ch`;
  });
}

interface PartProps {
  report: ReportTable;
  widths: ReadonlyArray<string | null>;
  from: number;
  last: boolean;
}

/** One printed table: the header, up to `PRINT_TABLE_ROWS` rows from `from`, the totals if last. */
const PrintTable = memo(function PrintTable({ report, widths, from, last }: PartProps) {
  const { columns, rows } = report;
  return (
    <table className="zv-table report-print__part">
      <colgroup>
        {widths.map((width, index) => (
          <col key={columns[index].key} style={width === null ? undefined : { width }} />
        ))}
      </colgroup>
      <thead>
        <HeaderRow columns={columns} />
      </thead>
      <tbody>
        {rows.slice(from, from + PRINT_TABLE_ROWS).map((row, index) => (
          <tr key={from + index}>{body_cells(columns, row)}</tr>
        ))}
      </tbody>
      {last && has_totals_row(report) && (
        <tbody>
          <TotalsRow report={report} />
        </tbody>
      )}
    </table>
  );
});

/**
 * Every row for a print. From the button ("preparing") the tables are drawn a few per frame and the
 * page is printed once all are there; from the engine's own print command ("on") all at once, since
 * printing starts as soon as that event returns.
 */
export function ReportPrintView({ report, printing }: { report: ReportTable; printing: PrintState }) {
  const tables = Math.max(1, Math.ceil(report.rows.length / PRINT_TABLE_ROWS));
  const widths = useMemo(() => column_widths(report), [report]);
  const [drawn, set_drawn] = useState(0);
  const shown = printing === "on" ? tables : Math.min(tables, drawn);

  useEffect(() => {
    if (printing !== "preparing") return;
    if (drawn >= tables) {
      rows_ready_for_print();
      return;
    }
    const frame = requestAnimationFrame(() => set_drawn((count) => count + TABLES_PER_FRAME));
    return () => cancelAnimationFrame(frame);
  }, [printing, drawn, tables]);

  return (
    <div className="report-print">
      {Array.from({ length: shown }, (_, part) => (
        <PrintTable key={part} report={report} widths={widths} from={part * PRINT_TABLE_ROWS} last={part === tables - 1} />
      ))}
    </div>
  );
}
