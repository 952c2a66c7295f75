// One report as a sheet that prints on A4: its period fields, the table the native side computed
// (each cell written by its column's kind), the notes and the footer; "Excel" exports the same
// report to a workbook whose folder can then be shown.
import { useState } from "react";
import { Link, useParams } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { ArrowRight } from "lucide-react";
import { Button, EmptyState, useToast } from "../../components";
import { DateField } from "../../components/DateField";
import { useBackend } from "../../lib/backend";
import { error_text } from "../../lib/errors";
import { format_display_date, month_start_local, today_local } from "../../lib/format";
import { newer_data } from "../../lib/query";
import { reads } from "../../lib/reads";
import type { ReportKind, ReportParamsIn, ReportTable } from "../../lib/types";
import { useWrite } from "../../lib/write";
import { find_report, initial_params, type ReportEntry } from "./catalog";
import { rows_missing } from "./cells";
import { ReportTableView } from "./ReportTableView";
import { print_report, usePrinting } from "./print";
import { whole_report } from "./whole_report";

/**
 * A file's path, read left to right one piece at a time: each piece between "/" and "-" is isolated,
 * so the Arabic words of an exported file's name and the date after them keep the order they have
 * in the name instead of being turned round with it.
 */
function PathText({ path }: { path: string }) {
  const pieces = path.split(/([/\\-])/);
  return <span className="ltr num">{pieces.map((piece, index) => (index % 2 === 1 || piece === "" ? piece : <bdi key={index}>{piece}</bdi>))}</span>;
}

export function ReportSheet() {
  const { kind: route_kind = "" }: { kind?: string } = useParams({ strict: false });
  // The route's text goes to the native side unchanged; it refuses a kind it does not know.
  const kind = route_kind as ReportKind;
  const entry = find_report(kind);
  const backend = useBackend();
  const toast = useToast();
  const [params, set_params] = useState<ReportParamsIn>(() => initial_params(entry));
  const [saved_path, set_saved_path] = useState<string | null>(null);
  // The first screen of rows comes first; a longer report's every row is asked for after it.
  const first = useQuery(reads.report_first_rows(backend, kind, params));
  const whole = useQuery({ ...whole_report(backend, kind, params), enabled: first.data !== undefined && rows_missing(first.data) });
  const loaded = newer_data(whole, first);
  const complete = loaded !== undefined && !rows_missing(loaded);
  // Without every row the sheet is a refusal, not a table cut short.
  const error = first.isError ? first.error : whole.isError && !complete ? whole.error : null;
  const printing = usePrinting();

  const exporting = useWrite({
    write: "report_export",
    send: (b, vars: ReportParamsIn) => b.exportReport(kind, vars),
    fallback: "تعذّر التصدير.",
    on_success: (result) => {
      set_saved_path(result.path);
      toast("صُدّر التقرير إلى ملف Excel.");
    },
  });
  const open_folder = useWrite({
    write: "open_path",
    send: (b, path: string) => b.openPath(path),
    fallback: "تعذّر فتح المجلد.",
  });

  return (
    <div className="page report-page">
      <header className="page__head no-print">
        <div>
          <Link className="back" to="/reports">
            <ArrowRight aria-hidden="true" /> التقارير
          </Link>
          <h1>{entry?.name ?? loaded?.title ?? "تقرير"}</h1>
          {entry && <p>{entry.text}</p>}
        </div>
        <div className="page__actions">
          <Button busy={exporting.pending} disabled={!loaded} onClick={() => exporting.submit(params)}>Excel</Button>
          <Button variant="primary" disabled={!complete} busy={printing === "preparing"} onClick={print_report}>طباعة A4</Button>
        </div>
      </header>
      <div className="report-params no-print">
        <PeriodFields entry={entry} params={params} onChange={set_params} />
        {saved_path !== null && (
          <div className="report-exported">
            <span className="report-exported__label">حُفظ الملف: </span>
            <PathText path={saved_path} />
            <Button variant="ghost" size="sm" onClick={() => open_folder.submit(saved_path)}>فتح المجلد</Button>
          </div>
        )}
      </div>
      <SheetBody report={error ? undefined : loaded} pending={first.isPending} error={error} />
    </div>
  );
}

function SheetBody({ report, pending, error }: { report: ReportTable | undefined; pending: boolean; error: unknown }) {
  if (report) return <Sheet report={report} />;
  if (error) return <EmptyState title="تعذّر إعداد التقرير" text={error_text(error, error instanceof Error ? error.message : "")} />;
  if (pending) return <div className="report-skeleton" aria-busy="true" />;
  return null;
}

function Sheet({ report }: { report: ReportTable }) {
  return (
    <article className="report-sheet">
      <header className="report-sheet__head">
        <h2>{report.title}</h2>
        {report.subtitle !== undefined && <p>{report.subtitle}</p>}
      </header>
      {report.rows.length > 0 ? <ReportTableView report={report} /> : <EmptyState title="لا بيانات في هذه الفترة" />}
      {report.notes.map((note, index) => (
        <p key={index} className="report-note">{note}</p>
      ))}
      <footer className="report-sheet__foot">أُعدّ في {format_display_date(report.generated_at)} · زُوفُو</footer>
    </article>
  );
}

interface PeriodFieldsProps {
  entry: ReportEntry | undefined;
  params: ReportParamsIn;
  onChange: (params: ReportParamsIn) => void;
}

interface PeriodDateProps {
  label: string;
  id: string;
  value: string;
  min?: string;
  max?: string;
  /** The day an emptied field stands for. */
  fallback: () => string;
  onPick: (day: string) => void;
}

/**
 * One date of the period. A day typed out is sent; an emptied field sends its default at once and
 * shows it again once the focus leaves it; a day still being typed (or outside the bounds) sends
 * nothing yet.
 */
function PeriodDate({ label, id, value, min, max, fallback, onPick }: PeriodDateProps) {
  const [emptied, set_emptied] = useState(false);
  const [shown, set_shown] = useState(0);
  return (
    <div
      className="report-params__date"
      onBlur={(event) => {
        if (!emptied || event.currentTarget.contains(event.relatedTarget)) return;
        set_emptied(false);
        set_shown((n) => n + 1);
      }}
    >
      <DateField
        key={shown}
        label={label}
        id={id}
        min={min}
        max={max}
        value={value}
        onChange={(day, problem) => {
          set_emptied(day === null && problem === null);
          if (day !== null) onPick(day);
          else if (problem === null) onPick(fallback());
        }}
      />
    </div>
  );
}

/** The day, or the from-to span, of the entry's period; nothing for a report as of today. */
function PeriodFields({ entry, params, onChange }: PeriodFieldsProps) {
  const today = today_local();
  if (entry?.period === "day") {
    return <PeriodDate label="اليوم" id="report-day" max={today} value={params.date ?? today} fallback={today_local} onPick={(date) => onChange({ date })} />;
  }
  if (entry?.period === "range") {
    const from = params.from ?? month_start_local();
    const to = params.to ?? today;
    return (
      <>
        <PeriodDate label="من" id="report-from" max={to} value={from} fallback={month_start_local} onPick={(day) => onChange({ from: day, to })} />
        <PeriodDate label="إلى" id="report-to" min={from} value={to} fallback={today_local} onPick={(day) => onChange({ from, to: day })} />
      </>
    );
  }
  return null;
}
