// Reading a long report off the page's thread: a worker decodes and parses the answer's JSON text,
// then hands its rows back a part at a time, each part only when the page asks for it, so that the
// page takes the rows in short tasks between its frames instead of in one long parse.
import type { AnswerText } from "../../lib/bridge";
import type { ReportTable } from "../../lib/types";

type Row = ReportTable["rows"][number];

/** The rows in one part: a few milliseconds for the page to take in. */
export const ROWS_PER_PART = 1000;

/** To the reader: the answer to parse, then "next" for each further part of its rows. */
export type ToReader = { answer: AnswerText } | "next";

/** From the reader: the report without its rows and their number, then the parts; "failed" for an answer that is not a report. */
export type FromReader = { head: Omit<ReportTable, "rows">; count: number } | { rows: Row[] } | "failed";

/** The report in an answer's text; throws when the text is not one. */
export function parse_report(answer: AnswerText): ReportTable {
  const report = JSON.parse(typeof answer === "string" ? answer : new TextDecoder().decode(answer)) as ReportTable | null;
  if (typeof report !== "object" || report === null || !Array.isArray(report.rows)) throw new Error("not a report");
  return report;
}

/** The worker's side: answers each message the page sends with `post`. */
export function report_reader(post: (message: FromReader) => void): (message: ToReader) => void {
  let rows: Row[] = [];
  let next = 0;
  return (message) => {
    if (message === "next") {
      post({ rows: rows.slice(next, next + ROWS_PER_PART) });
      next += ROWS_PER_PART;
      return;
    }
    try {
      const { rows: all, ...head } = parse_report(message.answer);
      rows = all;
      next = 0;
      post({ head, count: all.length });
    } catch {
      post("failed");
    }
  };
}

/** What the page needs of a worker (a stand-in in tests). */
export interface ReaderPort {
  postMessage(message: ToReader, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<FromReader>) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

/** A read ended without a report: the answer was not one ("failed"), or the reader could not run. */
export class ReadFailure extends Error {
  constructor(readonly why: "failed" | "no-reader") {
    super(why);
  }
}

/**
 * The page's side: sends the answer to the reader and gathers the parts into the report, asking
 * for each part once the last one is taken. Rejects with a `ReadFailure`, or with the signal's
 * reason once it aborts.
 */
export function read_parts(port: ReaderPort, answer: AnswerText, signal?: AbortSignal): Promise<ReportTable> {
  return new Promise<ReportTable>((resolve, reject) => {
    let report: ReportTable | null = null;
    let count = 0;
    const end = () => {
      port.onmessage = null;
      port.onerror = null;
      signal?.removeEventListener("abort", aborted);
    };
    const aborted = () => {
      end();
      reject(signal?.reason as Error);
    };
    if (signal?.aborted) return reject(signal.reason as Error);
    signal?.addEventListener("abort", aborted);
    port.onerror = (event) => {
      event.preventDefault();
      end();
      reject(new ReadFailure("no-reader"));
    };
    port.onmessage = ({ data }) => {
      if (data === "failed") {
        end();
        return reject(new ReadFailure("failed"));
      }
      if ("head" in data) {
        report = { ...data.head, rows: [] };
        count = data.count;
      } else if (report) {
        for (const row of data.rows) report.rows.push(row);
        // A part that adds nothing ends the read rather than asking for ever.
        if (data.rows.length === 0) count = report.rows.length;
      }
      if (report && report.rows.length >= count) {
        end();
        return resolve(report);
      }
      port.postMessage("next");
    };
    // The bytes move to the worker rather than being copied.
    port.postMessage({ answer }, typeof answer === "string" ? [] : [answer]);
  });
}
