// How soon the people list, a pay statement, the largest report and the activity log show on the
// large centre (30 instructors, three years of earnings, about 24,000 unpaid months), measured in the
// page from the route opening (or the tab chosen) to the first frame drawn with the rows; how the
// largest report scrolls (frame by frame) and that its printout holds every row. Not run by the
// tests or CI (see bench/README.md): ZUVO_BENCH_DATA=<copy of the fixture's ProgramData> npx vitest
// run --config e2e/bench.config.ts e2e/bench/pay_reports_log.bench.ts
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { print_to_pdf } from "../support/pages";
import { bridgeResult } from "../support/zuvo";
import { fresh_page, load_text, measure, node_bits, start_on_fixture, summary, time_until, type FixtureRun } from "./measure";

const RUNS = Number((await node_bits()).env.BENCH_RUNS ?? 15);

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

/**
 * Scrolls the work area from top to bottom in steps of `step` pixels, one step per animation frame,
 * and answers the frames' durations: a frame well above 16.7 ms is a stall the eye sees.
 */
function scroll_frames(page: Page, step: number): Promise<number[]> {
  return page.evaluate(async (step) => {
    const work = document.querySelector<HTMLElement>(".work")!;
    const frames: number[] = [];
    let last = await new Promise<number>((frame) => requestAnimationFrame(frame));
    while (work.scrollTop + work.clientHeight < work.scrollHeight - 1) {
      work.scrollTop += step;
      const now = await new Promise<number>((frame) => requestAnimationFrame(frame));
      frames.push(now - last);
      last = now;
    }
    return frames;
  }, step);
}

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
    console.log(await command_times(run, "report_run", { kind: "unpaid_months", params: {} }));
    console.log(await command_times(run, "log_query", { query: { from: "2025-12-25", to: "2025-12-31", limit: 100 } }));
  });

  it("shows the people list", async () => {
    const people = (await bridgeResult(run.server, "instructor_balances")) as unknown[];
    const times = await measure(run, `people list (${people.length} rows)`, RUNS, (page) =>
      time_until(page, "#/instructors", "table.people tbody tr", people.length),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("shows a statement with three years of earnings", async () => {
    const statement = (await bridgeResult(run.server, "instructor_statement", { id: richest.instructor_id })) as { earnings: unknown[] };
    const label = `statement of ${richest.instructor_name} (${statement.earnings.length} earnings), its summary and first earnings`;
    const times = await measure(run, label, RUNS, (page) =>
      time_until(page, `#/instructors/${richest.instructor_id}`, ".ledger-sum, .statement table:last-of-type tbody tr:not(.vrows__pad)", 2),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("shows the unpaid months' first rows, scrolls them without stalls and prints every row", async () => {
    const report = (await bridgeResult(run.server, "report_run", { kind: "unpaid_months", params: {} })) as { rows: Array<Record<string, string | number | null>> };
    const rows = report.rows.length;
    const times = await measure(run, `unpaid months (${rows} rows), first rows`, RUNS, (page) =>
      time_until(page, "#/reports/unpaid_months", "table.report-table tbody tr:not(.vrows__pad)", 10),
    );
    expect(times).toHaveLength(RUNS);

    const page = await fresh_page(run);
    await time_until(page, "#/reports/unpaid_months", "table.report-table tbody tr:not(.vrows__pad)", 10);
    const frames = await scroll_frames(page, 400);
    const sorted = [...frames].sort((a, b) => a - b);
    const long = frames.filter((frame) => frame > 50).length;
    console.log(
      `unpaid months, scrolled top to bottom 400 px a frame: ${frames.length} frames, median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, ` +
        `99th ${sorted[Math.floor(sorted.length * 0.99)].toFixed(1)}, worst ${sorted[sorted.length - 1].toFixed(1)}, ${long} above 50 ms; ${load_text(run.bits)}`,
    );

    // The print button draws every row for the printout, a part per frame, then asks the engine to
    // print (its dialog stands in here as a flag); the rows are counted once it has asked.
    await page.evaluate(() => {
      window.print = () => void ((window as unknown as { __printed: boolean }).__printed = true);
    });
    const t0 = Date.now();
    await page.getByRole("button", { name: "طباعة A4" }).click();
    await page.waitForFunction(() => (window as unknown as { __printed?: boolean }).__printed === true, undefined, { timeout: 120_000 });
    const drawn = await page.locator("table.report-table tbody tr").count();
    console.log(`unpaid months, print: ${drawn} of ${rows} rows drawn ${Date.now() - t0} ms after the button`);
    expect(drawn).toBe(rows);
    const t1 = Date.now();
    const printed = await print_to_pdf(page, "bench-unpaid-months");
    // The phone, not the name: a PDF's Arabic text comes back in presentation forms.
    const last = String(report.rows[rows - 1].phone ?? "");
    console.log(`unpaid months, printed to PDF in ${Date.now() - t1} ms: ${printed.pages} A4 pages; the last row's phone in it: ${printed.text.includes(last)}`);
    expect(printed.text).toContain(last);
    expect(printed.pages).toBeGreaterThan(rows / 60);
    await page.context().close();
  });

  it("shows the activity log's first page", async () => {
    const times = await measure(run, "activity log, first page of 100 rows, from choosing the tab", RUNS, async (page) => {
      await time_until(page, "#/settings", ".zv-tabs button", 5);
      return time_until(page, ".zv-tabs button:nth-child(5)", ".log__row", 100);
    });
    expect(times).toHaveLength(RUNS);
  });
});
