// How soon the people list, a pay statement, the largest report and the activity log show on the
// large centre (30 instructors, three years of earnings, about 24,000 unpaid months), measured in the
// page from the route opening (or the tab chosen) to the first frame drawn with the rows; how the
// largest report scrolls (frame by frame) and that its printout holds every row. Not run by the
// tests or CI (see bench/README.md): ZUVO_BENCH_DATA=<copy of the fixture's ProgramData> npx vitest
// run --config e2e/bench.config.ts e2e/bench/pay_reports_log.bench.ts
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { run as run_program } from "../support/pages";
import { bridgeResult } from "../support/zuvo";
import { bare_page, fresh_page, load_text, main_thread_cpu, median, node_bits, start_on_fixture, summary, time_until, type FixtureRun, type ShowInPage } from "./measure";

const RUNS = Number((await node_bits()).env.BENCH_RUNS ?? 15);
/** The frames the scroll may take at most (BENCH_SCROLL_FRAMES): a few hundred cover the rest of the rows coming in. */
const SCROLL_FRAMES = Number((await node_bits()).env.BENCH_SCROLL_FRAMES ?? Infinity);

interface Balance {
  instructor_id: string;
  instructor_name: string;
}

/** The time the program takes to answer a command, over HTTP from node, median of RUNS. */
async function command_times(run: FixtureRun, command: string, args: unknown): Promise<string> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await bridgeResult(run.server, command, args);
    times.push(performance.now() - t0);
  }
  return `${command} ${JSON.stringify(args)}: ${summary(times)}`;
}

interface Split {
  /** From the route opened to the first frame drawn with the rows. */
  wall: number;
  /** The main thread's CPU time meanwhile (the machine's load aside). */
  cpu: number;
  /** When the command was sent, answered (its first byte) and its answer fully read. */
  sent: number;
  answered: number;
  read: number;
  /** The time spent turning the answer's text into values (JSON.parse of texts above 100 kB). */
  parse: number;
}

/**
 * Like `time_until`, split: when `command`'s call left, was answered and fully read (resource
 * timing), how long its answer took to parse, and the page's main-thread CPU time (CDP).
 */
async function split_until(page: Page, start: string, selector: string, count: number, command: string): Promise<Split> {
  const cpu = await main_thread_cpu(page);
  const timed = await page.evaluate(
    async ({ start, selector, count, command }) => {
      const parse = JSON.parse;
      let parsing = 0;
      JSON.parse = ((text: string, reviver?: Parameters<typeof parse>[1]) => {
        const t = performance.now();
        const value: unknown = parse(text, reviver);
        if (typeof text === "string" && text.length > 100_000) parsing += performance.now() - t;
        return value;
      }) as typeof JSON.parse;
      performance.clearResourceTimings();
      const { wall, t0 } = await (window as unknown as { __zuvo_show: ShowInPage }).__zuvo_show(start, selector, count);
      JSON.parse = parse;
      const call = performance.getEntriesByType("resource").find((entry) => entry.name.endsWith(`/ipc/${command}`)) as PerformanceResourceTiming | undefined;
      return {
        wall,
        sent: (call?.requestStart ?? t0) - t0,
        answered: (call?.responseStart ?? t0) - t0,
        read: (call?.responseEnd ?? t0) - t0,
        parse: parsing,
      };
    },
    { start, selector, count, command },
  );
  return { ...timed, cpu: await cpu() };
}

/** Runs `split` RUNS times on fresh pages and prints the medians of each part. */
async function measure_split(run: FixtureRun, label: string, split: (page: Page) => Promise<Split>): Promise<Split[]> {
  const splits: Split[] = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await fresh_page(run);
    splits.push(await split(page));
    await page.context().close();
  }
  const mid = (key: keyof Split) => median(splits.map((split) => split[key])).toFixed(1);
  console.log(
    `${label}: ${summary(splits.map((split) => split.wall))}; the command sent at ${mid("sent")}, answered at ${mid("answered")}, ` +
      `read at ${mid("read")}, parsed in ${mid("parse")}; main-thread CPU ${mid("cpu")} ms; ${load_text(run.bits)}`,
  );
  return splits;
}

/** Prints the page to an A4 PDF and reads its text back through a file (too long for a pipe's buffer). */
async function large_pdf(page: Page, name: string): Promise<{ text: string; pages: number }> {
  const files = "node:fs/promises";
  const fs = (await import(/* @vite-ignore */ files)) as { mkdir(path: string, options: object): Promise<void>; readFile(path: string, encoding: string): Promise<string> };
  await fs.mkdir("test-results", { recursive: true });
  const path = `test-results/${name}.pdf`;
  await page.pdf({ path, preferCSSPageSize: true, printBackground: true });
  await run_program("pdftotext", ["-layout", path, `${path}.txt`]);
  const info = await run_program("pdfinfo", [path]);
  return { text: await fs.readFile(`${path}.txt`, "utf8"), pages: Number(/^Pages:\s+(\d+)/m.exec(info)?.[1] ?? 0) };
}

interface Scroll {
  /** Each frame's duration. */
  frames: number[];
  /** The main thread's tasks above 50 ms (the engine's long tasks): their durations. */
  long_tasks: number[];
  /** When every row was there (the print button enabled), in ms from the first frame; -1 if never. */
  complete_at: number;
  /** The longest frame within half a second either side of that moment. */
  worst_near_complete: number;
}

/**
 * In the page: scrolls the work area from top to bottom in steps of `step` pixels (at most `most`
 * steps), one step per animation frame, and answers the frames' durations: a frame well above
 * 16.7 ms is a stall the eye sees. Also the long tasks meanwhile and the moment every row had come
 * (the print button enabled). Self-contained: it is also sent as text to a bare page.
 */
async function scroll_in_page({ step, most }: { step: number; most: number }): Promise<Scroll> {
  const long_tasks: number[] = [];
  const watch = new PerformanceObserver((list) => list.getEntries().forEach((entry) => long_tasks.push(entry.duration)));
  watch.observe({ type: "longtask" });
  const work = document.querySelector<HTMLElement>(".work")!;
  const print = [...document.querySelectorAll<HTMLButtonElement>(".page__actions button")].find((button) => button.textContent === "طباعة A4");
  const frames: number[] = [];
  const ends: number[] = [];
  let last = await new Promise<number>((frame) => requestAnimationFrame(frame));
  const t0 = last;
  let complete_at = -1;
  while (work.scrollTop + work.clientHeight < work.scrollHeight - 1 && frames.length < most) {
    work.scrollTop += step;
    const now = await new Promise<number>((frame) => requestAnimationFrame(frame));
    frames.push(now - last);
    ends.push(now - t0);
    last = now;
    if (complete_at < 0 && print && !print.disabled) complete_at = now - t0;
  }
  await new Promise((resolve) => setTimeout(resolve, 100));
  watch.disconnect();
  const near = frames.filter((_, i) => complete_at >= 0 && Math.abs(ends[i] - complete_at) <= 500);
  return { frames, long_tasks, complete_at, worst_near_complete: Math.max(0, ...near) };
}

/** In the page: resolves once `selector` matches `count` elements (checked each frame). */
async function until_shown({ selector, count }: { selector: string; count: number }): Promise<void> {
  while (document.querySelectorAll(selector).length < count) await new Promise((frame) => requestAnimationFrame(frame));
}

/** Prints a scroll's figures under `label`. */
function print_scroll(run: FixtureRun, label: string, { frames, long_tasks, complete_at, worst_near_complete }: Scroll): void {
  const sorted = [...frames].sort((a, b) => a - b);
  const long = frames.filter((frame) => frame > 50).length;
  console.log(
    `${label}: ${frames.length} frames, median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, ` +
      `99th ${sorted[Math.floor(sorted.length * 0.99)].toFixed(1)}, worst ${sorted[sorted.length - 1].toFixed(1)}, ${long} above 50 ms; ` +
      `every row there ${complete_at.toFixed(0)} ms into the scroll, the worst frame within 0.5 s of it ${worst_near_complete.toFixed(1)}; ` +
      `long tasks ${long_tasks.length}, the longest ${Math.max(0, ...long_tasks).toFixed(0)} ms; ${load_text(run.bits)}`,
  );
}

const FIRST_ROWS = "table.report-table tbody tr:not(.vrows__pad)";

describe("the pay, report and log screens on the large centre", () => {
  let run: FixtureRun;
  let richest: Balance;

  beforeAll(async () => {
    run = await start_on_fixture();
    const balances = (await bridgeResult(run.server, "instructor_balances")) as Array<Balance & { earned: number }>;
    richest = balances.reduce((best, row) => (row.earned > best.earned ? row : best));
  });

  afterAll(async () => {
    await run?.browser.close();
    await run?.server.stop();
  });

  it("times the commands behind them, alone", async () => {
    console.log(await command_times(run, "instructor_balances", {}));
    console.log(await command_times(run, "catalog_lists", {}));
    console.log(await command_times(run, "instructor_statement", { id: richest.instructor_id }));
    console.log(await command_times(run, "instructor_statement", { id: richest.instructor_id, first_earnings: 100 }));
    console.log(await command_times(run, "report_run", { kind: "unpaid_months", params: {} }));
    console.log(await command_times(run, "report_run", { kind: "unpaid_months", params: {}, first_rows: 100 }));
    console.log(await command_times(run, "log_query", { query: { from: "2025-12-25", to: "2025-12-31", limit: 100 } }));
  });

  it("shows the people list", async () => {
    const people = (await bridgeResult(run.server, "instructor_balances")) as unknown[];
    const times = await measure_split(run, `people list (${people.length} rows)`, (page) =>
      split_until(page, "#/instructors", "table.people tbody tr", people.length, "instructor_balances"),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("shows a statement with three years of earnings", async () => {
    const statement = (await bridgeResult(run.server, "instructor_statement", { id: richest.instructor_id })) as { earnings: unknown[] };
    const label = `statement of ${richest.instructor_name} (${statement.earnings.length} earnings), its summary and first earnings`;
    // The screen asks for its newest earnings, then for every earning: the split is of the first call,
    // and an earning's place drawn while it is on its way does not count as an earning shown.
    const times = await measure_split(run, label, (page) =>
      split_until(
        page,
        `#/instructors/${richest.instructor_id}`,
        ".ledger-sum, .statement table:last-of-type tbody tr:not(.vrows__pad):not(.statement__waiting)",
        2,
        "instructor_statement",
      ),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("shows the unpaid months' first rows", async () => {
    const report = (await bridgeResult(run.server, "report_run", { kind: "unpaid_months", params: {} })) as { rows: Array<Record<string, string | number | null>> };
    const rows = report.rows.length;
    // The sheet asks for its first rows, then for every row: the split is of the first call.
    const times = await measure_split(run, `unpaid months (${rows} rows), first rows`, (page) =>
      split_until(page, "#/reports/unpaid_months", "table.report-table tbody tr:not(.vrows__pad)", 10, "report_run"),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("scrolls the unpaid months without stalls", async () => {
    const page = await fresh_page(run);
    await time_until(page, "#/reports/unpaid_months", FIRST_ROWS, 10);
    print_scroll(run, "unpaid months, scrolled top to bottom 400 px a frame", await page.evaluate(scroll_in_page, { step: 400, most: SCROLL_FRAMES }));
    await page.context().close();
  });

  it("scrolls the unpaid months without stalls in a page no DevTools agent watches", async () => {
    const page = await bare_page(run);
    try {
      await page.evaluate(`(${until_shown.toString()})({ selector: "main#main h1", count: 1 })`);
      // The home screen's own reads done.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await page.evaluate(`location.hash = "#/reports/unpaid_months"; (${until_shown.toString()})(${JSON.stringify({ selector: FIRST_ROWS, count: 10 })})`);
      const most = Number.isFinite(SCROLL_FRAMES) ? SCROLL_FRAMES : 1e9;
      print_scroll(run, "unpaid months, scrolled top to bottom 400 px a frame, bare page", await page.evaluate<Scroll>(`(${scroll_in_page.toString()})(${JSON.stringify({ step: 400, most })})`));
    } finally {
      page.close();
    }
  });

  it("prints every row of the unpaid months", async () => {
    const report = (await bridgeResult(run.server, "report_run", { kind: "unpaid_months", params: {} })) as { rows: Array<Record<string, string | number | null>> };
    const rows = report.rows.length;
    const page = await fresh_page(run);
    await time_until(page, "#/reports/unpaid_months", "table.report-table tbody tr:not(.vrows__pad)", 10);
    // The print button draws every row into the printed tables, a few per frame, then asks the engine
    // to print (its dialog stands in here as a flag); the rows are counted once it has asked.
    await page.evaluate(() => {
      window.print = () => void ((window as unknown as { __printed: boolean }).__printed = true);
    });
    const t0 = Date.now();
    await page.getByRole("button", { name: "طباعة A4" }).click();
    await page.waitForFunction(() => (window as unknown as { __printed?: boolean }).__printed === true, undefined, { timeout: 120_000 });
    const drawn = await page.locator(".report-print tbody tr:not(.report-table__totals)").count();
    const tables = await page.locator(".report-print table").count();
    console.log(`unpaid months, print: ${drawn} of ${rows} rows drawn in ${tables} tables ${Date.now() - t0} ms after the button`);
    expect(drawn).toBe(rows);
    const t1 = Date.now();
    const printed = await large_pdf(page, "bench-unpaid-months");
    // Read back: every row's due date once (the sheet's own two dates aside), the first and the last
    // row's phone (a PDF's Arabic text comes back in presentation forms), the last page's rows.
    const due_dates = (text: string) => (text.match(/\b\d{2}\/\d{2}\/\d{4}\b/g) ?? []).length;
    const pages = printed.text.split("\f").filter((page_text) => page_text.trim() !== "");
    // The digits alone: the "+" of a number in a right-to-left line comes back apart from them.
    const first = String(report.rows[0].phone ?? "").replace(/\D/g, "");
    const last = String(report.rows[rows - 1].phone ?? "").replace(/\D/g, "");
    console.log(
      `unpaid months, printed to PDF in ${Date.now() - t1} ms: ${printed.pages} A4 pages; dates in it ${due_dates(printed.text)} ` +
        `(rows ${rows}, and the sheet's own 2); first row's phone on page 1: ${pages[0].includes(first)}; last row's phone on the last page: ` +
        `${pages[pages.length - 1].includes(last)}; dates on the last page ${due_dates(pages[pages.length - 1])}; ${load_text(run.bits)}`,
    );
    expect(due_dates(printed.text)).toBe(rows + 2);
    expect(pages[0]).toContain(first);
    expect(pages[pages.length - 1]).toContain(last);
    await page.context().close();
  });

  it("shows the activity log's first page", async () => {
    const times = await measure_split(run, "activity log, first page of 100 rows, from choosing the tab", async (page) => {
      await time_until(page, "#/settings", ".zv-tabs button", 5);
      return split_until(page, ".zv-tabs button:nth-child(5)", ".log__row", 100, "log_query");
    });
    expect(times).toHaveLength(RUNS);
  });
});
