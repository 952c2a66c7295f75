// The whole of a long report for its sheet: the answer comes as text and a worker parses it, the
// sheet taking its rows a part at a time (report_reader.ts); where no worker can run, the answer is
// parsed here, as any other.
import { queryOptions } from "@tanstack/react-query";
import type { NativeBackend } from "../../lib/backend";
import { BRIDGE_UNREACHABLE, UiError } from "../../lib/bridge";
import { query_keys } from "../../lib/query";
import type { ReportKind, ReportParamsIn, ReportTable } from "../../lib/types";
import { parse_report, read_parts, ReadFailure, type ReaderPort } from "./report_reader";

/** A worker of the report reader, or null where the engine cannot start one. */
export function start_reader(): ReaderPort | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./report_worker.ts", import.meta.url)) as unknown as ReaderPort;
  } catch {
    return null;
  }
}

const not_a_report = () => new UiError({ code: "internal", message_ar: BRIDGE_UNREACHABLE });

/**
 * `report_run` for every row. The worker is started before the call, so that it is ready by the
 * time the answer comes; it is stopped once the read ends, fails or is given up (`signal`).
 */
export async function read_whole_report(
  backend: NativeBackend,
  kind: ReportKind,
  params: ReportParamsIn,
  signal?: AbortSignal,
  start = start_reader,
): Promise<ReportTable> {
  const reader = start();
  if (!reader) return backend.report(kind, params);
  try {
    const answer = await backend.reportText(kind, params);
    try {
      return await read_parts(reader, answer, signal);
    } catch (error) {
      if (!(error instanceof ReadFailure)) throw error;
      if (error.why === "failed") throw not_a_report();
      try {
        return parse_report(answer);
      } catch {
        throw not_a_report();
      }
    }
  } finally {
    reader.terminate();
  }
}

/** The sheet's read of every row, under the report's query key. */
export const whole_report = (backend: NativeBackend, kind: ReportKind, params: ReportParamsIn) =>
  queryOptions({
    queryKey: query_keys.report(kind, params),
    queryFn: ({ signal }) => read_whole_report(backend, kind, params, signal),
    // Comparing tens of thousands of rows with the last read's, row by row, would be one long task.
    structuralSharing: false,
  });
