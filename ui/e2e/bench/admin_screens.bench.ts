// How soon the administration screens show their data on the large centre (400 groups, 40 rooms,
// 5,000 expenses): from the route opening (or the tab being chosen) to the first frame drawn with
// the rows, measured in the page, after a fresh page load each time (no cached command results, the
// screen's chunk fetched again unless the browser kept it). The program runs under faketime on the
// fixture's last day, and the page's clock is set to the same day, so "this month" is a month with
// expenses. Medians, lowest and highest of each, with the machine's load average, on standard output.
//
//   ZUVO_BINARY=../build/zuvo ZUVO_BENCH_DATA=<copy of the fixture's ProgramData> npx vitest run \
//     --config e2e/bench.config.ts e2e/bench/admin_screens.bench.ts
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { bridgeResult, launchBrowser, openPage, startZuvo, type ZuvoServer } from "../support/zuvo";

const RUNS = 15;
const FIXTURE_DAY = "2025-12-31";
const CENTRE_MORNING = new Date(`${FIXTURE_DAY}T10:00:00+02:00`);

interface NodeBits {
  env: Record<string, string | undefined>;
  loadavg(): number[];
}
const load = <T>(name: string) => import(/* @vite-ignore */ name) as Promise<T>;

async function node_bits(): Promise<NodeBits> {
  const [proc, os] = await Promise.all([load<{ env: NodeBits["env"] }>("node:process"), load<{ loadavg(): number[] }>("node:os")]);
  return { env: proc.env, loadavg: () => os.loadavg() };
}

interface Took {
  /** From `start` to the first frame drawn with the rows, as the page's clock runs. */
  wall: number;
  /** The CPU time the page's main thread spent meanwhile (the machine's load aside). */
  cpu: number;
}

/** Runs `start` in the page (a hash to go to, or a selector to click) and times it until `count` matches of `selector` are drawn. */
async function time_until(page: Page, start: string, selector: string, count: number): Promise<Took> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const thread_time = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "ThreadTime")?.value ?? 0;
  const cpu_before = await thread_time();
  const wall = await page.evaluate(
    async ({ start, selector, count }) => {
      const shown = () => document.querySelectorAll(selector).length >= count;
      const t0 = performance.now();
      if (start.startsWith("#")) window.location.hash = start;
      else document.querySelector<HTMLElement>(start)?.click();
      await new Promise<void>((resolve) => {
        if (shown()) return resolve();
        const watch = new MutationObserver(() => {
          if (shown()) {
            watch.disconnect();
            resolve();
          }
        });
        watch.observe(document.body, { childList: true, subtree: true });
      });
      await new Promise((frame) => requestAnimationFrame(frame));
      return performance.now() - t0;
    },
    { start, selector, count },
  );
  const cpu = ((await thread_time()) - cpu_before) * 1000;
  await cdp.detach();
  return { wall, cpu };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const summary = (values: number[]) =>
  `median ${median(values).toFixed(1)} ms, lowest ${Math.min(...values).toFixed(1)}, highest ${Math.max(...values).toFixed(1)} (${values.length} runs)`;
const summary_took = (times: Took[]) =>
  `${summary(times.map((took) => took.wall))}; main-thread CPU median ${median(times.map((took) => took.cpu)).toFixed(1)} ms`;

describe("the administration screens on the large centre", () => {
  let server: ZuvoServer;
  let browser: Browser;
  let bits: NodeBits;

  beforeAll(async () => {
    bits = await node_bits();
    const data = bits.env.ZUVO_BENCH_DATA;
    if (!data) throw new Error("ZUVO_BENCH_DATA names a copy of the fixture's ProgramData folder");
    server = await startZuvo({ TZ: "UTC" }, { dataDir: data, under: ["faketime", "-f", "@2025-12-31 08:00:00"], startTimeoutMs: 240_000 });
    browser = await launchBrowser();
    await bridgeResult(server, "auth_login", { username: "manager", password: "bench-Password-1" });
  });

  afterAll(async () => {
    await browser?.close();
    // The fixture copy is the caller's; stop() removes it as it would a fresh folder.
    await server?.stop();
  });

  /** A fresh page at home on the fixture's day, its rail drawn. */
  async function fresh_page(): Promise<Page> {
    const { page } = await openPage(browser, server, "/", (p) => p.clock.setFixedTime(CENTRE_MORNING));
    await page.locator(".rail__link").first().waitFor();
    await page.locator("main#main h1").waitFor();
    return page;
  }

  async function measure(label: string, run: (page: Page) => Promise<Took>): Promise<Took[]> {
    const times: Took[] = [];
    for (let i = 0; i < RUNS; i++) {
      const page = await fresh_page();
      times.push(await run(page));
      await page.context().close();
    }
    console.log(`${label}: ${summary_took(times)}; load average ${bits.loadavg().map((n) => n.toFixed(1)).join(" ")}`);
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
        const answer = await bridgeResult(server, command, args);
        times.push(performance.now() - t0);
        rows = Array.isArray(answer) ? answer.length : 1;
      }
      console.log(`${command} ${JSON.stringify(args)} (${rows} rows, over HTTP from node): ${summary(times)}`);
    }
  });

  it("shows the catalogue's groups tab", async () => {
    // Only the rows in view are drawn: the first ten stand for the list.
    const times = await measure("catalogue, groups tab (400 groups, the rows in view)", (page) => time_until(page, "#/catalog", "main tbody tr[data-index]", 10));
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
      return time_until(page, ".zv-tabs button:nth-child(2)", "main tbody tr[data-index]", 10);
    });
    const whole = await measure(`finance route to the expenses tab's rows (the route opened, then the tab)`, async (page) => {
      const route = await time_until(page, "#/finance", ".zv-tabs button", 4);
      const tab = await time_until(page, ".zv-tabs button:nth-child(2)", "main tbody tr[data-index]", 10);
      return { wall: route.wall + tab.wall, cpu: route.cpu + tab.cpu };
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
    console.log(`group dialog: ${checks.length - before} clash check(s) for 3 quick changes of a start time`);
    const t0 = performance.now();
    const answered = page.waitForResponse((response) => response.url().endsWith("/ipc/group_conflicts"));
    await page.keyboard.press("ArrowUp");
    await answered;
    console.log(`group dialog: a settled change answered ${(performance.now() - t0).toFixed(1)} ms after the key (250 ms of it the settling)`);
    expect(checks.length - before).toBe(1);
  });
});
