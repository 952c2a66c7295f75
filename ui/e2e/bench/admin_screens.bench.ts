// How soon the administration screens show their data on the large centre (400 groups, 40 rooms,
// 5,000 expenses): from the route opening (or the tab being chosen) to the first frame drawn with
// the rows, measured in the page, after a fresh page load each time (no cached command results, the
// screen's chunk fetched again unless the browser kept it). The program and the browser run under
// faketime on the fixture's last day, so "this month" is a month with expenses, with nothing in the
// page standing in for its clock (a stand-in clock in the page slows every date and timer the page
// makes). Medians, lowest and highest of each, with the machine's load average, on standard output.
//
//   ZUVO_BINARY=../build/zuvo ZUVO_BENCH_DATA=<copy of the fixture's ProgramData> npx vitest run \
//     --config e2e/bench.config.ts e2e/bench/admin_screens.bench.ts
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { bridgeResult } from "../support/zuvo";
import { FIXTURE_DAY, fresh_page as fresh_page_on, load_text, main_thread_cpu, median, node_bits, start_on_fixture, summary, type FixtureRun, type ShowInPage } from "./measure";

interface Took {
  /** From `start` to the first frame drawn with the rows, as the page's clock runs. */
  wall: number;
  /** From `start` to the moment the bridge had read the text of the last answer the rows need. */
  answered: number;
  /** The CPU time the page's main thread spent meanwhile (the machine's load aside). */
  cpu: number;
}

/** Notes, in every page, when the bridge has read the text of each command's answer. */
function note_answers(): void {
  const read = Object.getOwnPropertyDescriptor(Response.prototype, "text")!.value as (this: Response) => Promise<string>;
  Response.prototype.text = async function (this: Response) {
    const text = await read.call(this);
    const answers = (window as unknown as { __answers?: Record<string, number> }).__answers;
    const command = /\/ipc\/([^/?#]+)$/.exec(this.url)?.[1];
    if (answers && command) answers[command] = performance.now();
    return text;
  };
}

/**
 * Runs `start` in the page (a hash to go to, or a selector to click) and times it until `count`
 * matches of `selector` are drawn, and until the answers of `commands` had been read.
 */
async function time_until(page: Page, start: string, selector: string, count: number, commands: readonly string[] = []): Promise<Took> {
  const cpu = await main_thread_cpu(page);
  const { wall, answered } = await page.evaluate(
    async ({ start, selector, count, commands }) => {
      const answers: Record<string, number> = {};
      (window as unknown as { __answers: Record<string, number> }).__answers = answers;
      const { wall, t0 } = await (window as unknown as { __zuvo_show: ShowInPage }).__zuvo_show(start, selector, count);
      const last_answer = Math.max(t0, ...commands.map((command) => answers[command] ?? t0));
      return { wall, answered: last_answer - t0 };
    },
    { start, selector, count, commands },
  );
  return { wall, answered, cpu: await cpu() };
}

const RUNS = Number((await node_bits()).env.BENCH_RUNS ?? 15);

const summary_took = (times: Took[]) =>
  `${summary(times.map((took) => took.wall))}; answers read at median ${median(times.map((took) => took.answered)).toFixed(1)} ms, ` +
  `on screen ${median(times.map((took) => took.wall - took.answered)).toFixed(1)} ms after them; ` +
  `main-thread CPU median ${median(times.map((took) => took.cpu)).toFixed(1)} ms`;

describe("the administration screens on the large centre", () => {
  let run: FixtureRun;

  beforeAll(async () => {
    run = await start_on_fixture();
  });

  afterAll(async () => {
    await run?.browser.close();
    // The fixture copy is the caller's; stop() removes it as it would a fresh folder.
    await run?.server.stop();
  });

  const fresh_page = () => fresh_page_on(run, (page) => page.addInitScript(note_answers));

  async function measure(label: string, time: (page: Page) => Promise<Took>): Promise<Took[]> {
    const times: Took[] = [];
    for (let i = 0; i < RUNS; i++) {
      const page = await fresh_page();
      times.push(await time(page));
      await page.context().close();
    }
    console.log(`${label}: ${summary_took(times)}; ${load_text(run.bits)}`);
    return times;
  }

  it("times the commands behind them, alone", async () => {
    for (const [command, args] of [
      ["groups_list", { status: null }],
      ["groups_list", { status: "open" }],
      ["catalog_lists", {}],
      ["expenses_list", { from: "2025-12-01", to: FIXTURE_DAY }],
    ] as const) {
      const times: number[] = [];
      let rows = 0;
      for (let i = 0; i < RUNS; i++) {
        const t0 = performance.now();
        const answer = await bridgeResult(run.server, command, args);
        times.push(performance.now() - t0);
        rows = Array.isArray(answer) ? answer.length : 1;
      }
      console.log(`${command} ${JSON.stringify(args)} (${rows} rows, over HTTP from node): ${summary(times)}`);
    }
  });

  it("shows the catalogue's groups tab", async () => {
    // Only the rows in view are drawn: the first ten stand for the list.
    const times = await measure("catalogue, groups tab (400 groups, the rows in view)", (page) =>
      time_until(page, "#/catalog", "main tbody tr[data-index]", 10, ["groups_list", "catalog_lists"]),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("shows the weekly timetable", async () => {
    const groups = (await bridgeResult(run.server, "groups_list", { status: "open" })) as Array<{ slots: Array<{ weekday: number }> }>;
    const drawn = groups.flatMap((group) => group.slots).filter((slot) => slot.weekday !== 5).length;
    const times = await measure(`timetable (${drawn} blocks of ${groups.length} open groups)`, (page) =>
      time_until(page, "#/schedule", ".tt__block", drawn, ["groups_list", "catalog_lists"]),
    );
    expect(times).toHaveLength(RUNS);
  });

  it("shows a month's expenses", async () => {
    const month = (await bridgeResult(run.server, "expenses_list", { from: "2025-12-01", to: FIXTURE_DAY })) as unknown[];
    const times = await measure(`expenses tab, December 2025 (${month.length} rows), from choosing the tab`, async (page) => {
      await time_until(page, "#/finance", ".zv-tabs button", 4);
      return time_until(page, ".zv-tabs button:nth-child(2)", "main tbody tr[data-index]", 10, ["expenses_list"]);
    });
    const whole = await measure(`finance route to the expenses tab's rows (the route opened, then the tab)`, async (page) => {
      const route = await time_until(page, "#/finance", ".zv-tabs button", 4);
      const tab = await time_until(page, ".zv-tabs button:nth-child(2)", "main tbody tr[data-index]", 10, ["expenses_list"]);
      return { wall: route.wall + tab.wall, answered: route.wall + tab.answered, cpu: route.cpu + tab.cpu };
    });
    expect([times, whole]).toHaveLength(2);
  });

  it("asks for clashes once per settled change while the slots of a group are edited", async () => {
    const page = await fresh_page();
    const checks: number[] = [];
    page.on("request", (request) => {
      if (request.url().endsWith("/ipc/group_conflicts")) checks.push(performance.now());
    });
    await page.evaluate(() => (window.location.hash = "#/catalog"));
    await page.locator("main tbody tr[data-index]").nth(5).waitFor();
    await page.locator("main tbody tr").filter({ hasText: "مفتوحة" }).first().locator("td").first().click();
    const from = page.locator("dialog[open]").getByLabel("من", { exact: true }).first();
    await from.waitFor();
    await page.waitForTimeout(1000);
    const before = checks.length;
    await from.focus();
    // Three quarter-hours later: the slot stays checkable (its start before its end).
    for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowUp");
    await page.waitForTimeout(1000);
    const quick = checks.length - before;
    console.log(`group dialog: ${quick} clash check(s) for 3 quick changes of a start time`);
    const t0 = performance.now();
    const answered = page.waitForResponse((response) => response.url().endsWith("/ipc/group_conflicts"));
    await page.keyboard.press("ArrowUp");
    await answered;
    console.log(`group dialog: a settled change answered ${(performance.now() - t0).toFixed(1)} ms after the key (250 ms of it the settling)`);
    // One check for the three quick changes, one for the settled change after them.
    expect(quick).toBe(1);
    expect(checks.length - before - quick).toBe(1);
  });
});
