// How soon the administration screens show their data on the large centre (400 groups, 40 rooms,
// 5,000 expenses): from the route opening (or the tab being chosen) to the first frame drawn with
// the rows, measured in the page, after a fresh page load each time (no cached command results, the
// screen's chunk fetched again unless the browser kept it). The program runs under faketime on the
// fixture's last day, and the page's clock is set to the same day, so "this month" is a month with
// expenses. Medians, lowest and highest of each, with the machine's load average, on standard output.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { bridgeResult } from "../support/zuvo";
import { FIXTURE_DAY, fresh_page as fresh_fixture_page, measure as measure_runs, start_on_fixture, summary, time_until, type FixtureRun } from "./measure";

const RUNS = 15;

describe("the administration screens on the large centre", () => {
  let fixture: FixtureRun;
  let server: FixtureRun["server"];

  beforeAll(async () => {
    fixture = await start_on_fixture();
    server = fixture.server;
  });

  afterAll(async () => {
    await fixture?.browser.close();
    // The fixture copy is the caller's; stop() removes it as it would a fresh folder.
    await fixture?.server.stop();
  });

  const fresh_page = (): Promise<Page> => fresh_fixture_page(fixture);
  const measure = (label: string, run: (page: Page) => Promise<number>) => measure_runs(fixture, label, RUNS, run);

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
        const answer = await bridgeResult(server, command, args);
        times.push(performance.now() - t0);
        rows = Array.isArray(answer) ? answer.length : 1;
      }
      console.log(`${command} ${JSON.stringify(args)} (${rows} rows, over HTTP from node): ${summary(times)}`);
    }
  });

  it("shows the catalogue's groups tab", async () => {
    const times = await measure("catalogue, groups tab (400 rows)", (page) => time_until(page, "#/catalog", "main tbody tr", 400));
    expect(times).toHaveLength(RUNS);
  });

  it("shows the weekly timetable", async () => {
    const groups = (await bridgeResult(server, "groups_list", { status: "open" })) as Array<{ slots: Array<{ weekday: number }> }>;
    const drawn = groups.flatMap((group) => group.slots).filter((slot) => slot.weekday !== 5).length;
    const times = await measure(`timetable (${drawn} blocks of ${groups.length} open groups)`, (page) => time_until(page, "#/schedule", ".tt__block", drawn));
    expect(times).toHaveLength(RUNS);
  });

  it("shows a month's expenses", async () => {
    const month = (await bridgeResult(server, "expenses_list", { from: "2025-12-01", to: FIXTURE_DAY })) as unknown[];
    const times = await measure(`expenses tab, December 2025 (${month.length} rows), from choosing the tab`, async (page) => {
      await time_until(page, "#/finance", ".zv-tabs button", 4);
      return time_until(page, ".zv-tabs button:nth-child(2)", "main tbody tr", month.length);
    });
    const whole = await measure(`finance route to the expenses tab's rows (the route opened, then the tab)`, async (page) => {
      const route = await time_until(page, "#/finance", ".zv-tabs button", 4);
      return route + (await time_until(page, ".zv-tabs button:nth-child(2)", "main tbody tr", month.length));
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
    await page.locator("main tbody tr").nth(399).waitFor();
    await page.locator("main tbody tr").filter({ hasText: "مفتوحة" }).first().locator("td").first().click();
    const from = page.locator("dialog[open]").getByLabel("من", { exact: true }).first();
    await from.waitFor();
    await page.waitForTimeout(1000);
    const before = checks.length;
    await from.focus();
    for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowDown");
    await page.waitForTimeout(1000);
    console.log(`group dialog: ${checks.length - before} clash check(s) for 8 quick changes of a start time`);
    const t0 = performance.now();
    const answered = page.waitForResponse((response) => response.url().endsWith("/ipc/group_conflicts"));
    await page.keyboard.press("ArrowDown");
    await answered;
    console.log(`group dialog: a settled change answered ${(performance.now() - t0).toFixed(1)} ms after the key (250 ms of it the settling)`);
    expect(checks.length - before).toBe(1);
  });
});
