// What the page benchmarks on the large-centre fixture share: the program started on a copy of the
// fixture under faketime on its last day with the manager signed in, a fresh page on that day, the
// time from an action in the page to the first frame drawn with what it should show, and medians.
import type { Browser, Page } from "playwright-core";
import { bridgeResult, launchBrowser, openPage, startZuvo, type ZuvoServer } from "../support/zuvo";

/** The fixture's last day, on which the program and the browser run (08:00 UTC, 10:00 in the centre). */
export const FIXTURE_DAY = "2025-12-31";
const FAKETIME = `@${FIXTURE_DAY} 08:00:00`;
/** libfaketime, which both the program (through `faketime`) and the browser run under. */
const LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

export interface NodeBits {
  env: Record<string, string | undefined>;
  loadavg(): number[];
}
const load = <T>(name: string) => import(/* @vite-ignore */ name) as Promise<T>;

export async function node_bits(): Promise<NodeBits> {
  const [proc, os] = await Promise.all([load<{ env: NodeBits["env"] }>("node:process"), load<{ loadavg(): number[] }>("node:os")]);
  return { env: proc.env, loadavg: () => os.loadavg() };
}

/** The machine's load average, as the figures are printed beside it. */
export const load_text = (bits: NodeBits) => `load average ${bits.loadavg().map((n) => n.toFixed(1)).join(" ")}`;

export interface FixtureRun {
  server: ZuvoServer;
  browser: Browser;
  bits: NodeBits;
}

/**
 * The program on the copy of the fixture's ProgramData that ZUVO_BENCH_DATA names (the copy is used
 * up: stopping removes it), under faketime on the fixture's last day, with its manager signed in;
 * the browser under libfaketime from the same moment, so that the page's "today" is that day too
 * (the page's own clock is the engine's, with nothing in the page standing in for it).
 */
export async function start_on_fixture(): Promise<FixtureRun> {
  const bits = await node_bits();
  const data = bits.env.ZUVO_BENCH_DATA;
  if (!data) throw new Error("ZUVO_BENCH_DATA names a copy of the fixture's ProgramData folder");
  const server = await startZuvo({ TZ: "UTC" }, { dataDir: data, under: ["faketime", "-f", FAKETIME], startTimeoutMs: 240_000 });
  const browser = await launchBrowser({ ...bits.env, LD_PRELOAD: LIBFAKETIME, FAKETIME, FAKETIME_DONT_RESET: "1" });
  await bridgeResult(server, "auth_login", { username: "manager", password: "bench-Password-1" });
  return { server, browser, bits };
}

/**
 * A fresh page at home on the fixture's day, its rail drawn and the home screen's own commands
 * answered (the program answers one call at a time: a route opened at once would wait behind them),
 * with no command result cached for any other screen.
 */
export async function fresh_page(run: FixtureRun): Promise<Page> {
  const { page } = await openPage(run.browser, run.server, "/");
  // The browser tests check the shape of every answer, read back through the DevTools protocol; the
  // page's main thread serves that read (seconds for the largest report), which the program's own
  // web view never does: the benchmark leaves it out.
  page.removeAllListeners("response");
  await page.locator(".rail__link").first().waitFor();
  await page.locator("main#main h1").waitFor();
  await page.waitForLoadState("networkidle", { timeout: 120_000 });
  return page;
}

/**
 * Milliseconds from `start` (an address fragment to go to, or the selector of an element to click)
 * to the first frame drawn with `count` matches of `selector`.
 */
export function time_until(page: Page, start: string, selector: string, count: number): Promise<number> {
  return page.evaluate(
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
}

export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const summary = (values: number[]) =>
  `median ${median(values).toFixed(1)} ms, lowest ${Math.min(...values).toFixed(1)}, highest ${Math.max(...values).toFixed(1)} (${values.length} runs)`;

/** Runs a timing `runs` times, each on a fresh page, and prints its summary beside the machine's load. */
export async function measure(run: FixtureRun, label: string, runs: number, time: (page: Page) => Promise<number>): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const page = await fresh_page(run);
    times.push(await time(page));
    await page.context().close();
  }
  console.log(`${label}: ${summary(times)}; ${load_text(run.bits)}`);
  return times;
}
