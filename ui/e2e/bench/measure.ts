// What the page benchmarks on the large-centre fixture share: the program started on a copy of the
// fixture under faketime on its last day with the manager signed in, a fresh page on that day, the
// time from an action in the page to the first frame drawn with what it should show, and medians.
import type { Browser, Page } from "playwright-core";
import { bridgeResult, launchBrowser, openPage, SCREEN, startZuvo, type ZuvoServer } from "../support/zuvo";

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
 * Defines, in the page, `__zuvo_show(start, selector, count)`: runs `start` (an address fragment to
 * go to, or the selector of an element to click) and resolves at the first frame painted with
 * `count` matches of `selector` (the next animation frame, then a task), giving the milliseconds
 * from the start and the moment of the start on the page's clock.
 */
function define_show(): void {
  (window as unknown as { __zuvo_show: unknown }).__zuvo_show = async (start: string, selector: string, count: number) => {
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
    await new Promise((painted) => requestAnimationFrame(() => setTimeout(painted)));
    return { wall: performance.now() - t0, t0 };
  };
}

/** What `__zuvo_show` gives: milliseconds to the painted frame, and its start on the page's clock. */
export interface Shown {
  wall: number;
  t0: number;
}

/** Calls the page's `__zuvo_show`, from inside a `page.evaluate`. */
export type ShowInPage = (start: string, selector: string, count: number) => Promise<Shown>;

/**
 * Starts counting a page's requests; the function returned waits until none has been in flight for
 * half a second. (Playwright's "networkidle" is reached once, at the first quiet moment after the
 * load, and does not wait for the reads the page starts after it, such as the home screen's.)
 */
function watch_requests(page: Page): () => Promise<void> {
  let in_flight = 0;
  let last = performance.now();
  const begin = () => {
    in_flight++;
    last = performance.now();
  };
  const end = () => {
    in_flight--;
    last = performance.now();
  };
  page.on("request", begin);
  page.on("requestfinished", end);
  page.on("requestfailed", end);
  return async () => {
    while (in_flight > 0 || performance.now() - last < 500) await new Promise((r) => setTimeout(r, 50));
  };
}

/**
 * A fresh page at home on the fixture's day, its rail drawn and the home screen's own reads done
 * (no request for half a second), so that what is timed is the route's work alone, with no command
 * result cached for any other screen. `prepare` adds the caller's own scripts before the load.
 */
export async function fresh_page(run: FixtureRun, prepare?: (page: Page) => Promise<unknown>): Promise<Page> {
  let quiet: () => Promise<void> = async () => {};
  const { page } = await openPage(run.browser, run.server, "/", async (p) => {
    await p.addInitScript(define_show);
    await prepare?.(p);
    quiet = watch_requests(p);
  });
  // The browser tests check the shape of every answer, read back through the DevTools protocol; the
  // page's main thread serves that read (seconds for the largest report), which the program's own
  // web view never does: the benchmark leaves it out.
  page.removeAllListeners("response");
  await page.locator(".rail__link").first().waitFor();
  await page.locator("main#main h1").waitFor();
  await quiet();
  return page;
}

/**
 * Milliseconds from `start` (an address fragment to go to, or the selector of an element to click)
 * to the first frame drawn with `count` matches of `selector`.
 */
export async function time_until(page: Page, start: string, selector: string, count: number): Promise<number> {
  const shown = await page.evaluate(
    ({ start, selector, count }) => (window as unknown as { __zuvo_show: ShowInPage }).__zuvo_show(start, selector, count),
    { start, selector, count },
  );
  return shown.wall;
}

/** Starts reading the page's main-thread CPU time; the function returned gives the milliseconds since. */
export async function main_thread_cpu(page: Page): Promise<() => Promise<number>> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const thread_time = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "ThreadTime")?.value ?? 0;
  const before = await thread_time();
  return async () => {
    const spent = ((await thread_time()) - before) * 1000;
    await cdp.detach();
    return spent;
  };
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

/** The longest a bare page's evaluation may take. */
const BARE_WAIT_MS = 300_000;

/** A page of a Chromium driven over its bare DevTools pipe: `evaluate` runs an expression in it. */
export interface BarePage {
  evaluate<T>(expression: string): Promise<T>;
  close(): void;
}

interface PipeChild {
  stdio: Array<{ write(text: string): void; on(event: "data", listener: (chunk: { toString(encoding: "utf8"): string }) => void): void } | null>;
  kill(): void;
}

/**
 * The program's printed address (the start route; the bridge key in its fragment) in a Chromium of
 * its own (libfaketime, a fresh profile, the window's size) driven over `--remote-debugging-pipe`
 * with no DevTools domain enabled: unlike a page Playwright drives, whose network agent keeps and
 * decodes a copy of every answer on the page's main thread, it pays for nothing the program's own
 * web view does not.
 */
export async function bare_page(run: FixtureRun): Promise<BarePage> {
  const child = await load<{ spawn(file: string, args: string[], options: object): PipeChild }>("node:child_process");
  const fs = await load<{ mkdtempSync(prefix: string): string }>("node:fs");
  const browser = child.spawn(
    "/usr/bin/chromium",
    ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--remote-debugging-pipe", `--user-data-dir=${fs.mkdtempSync("/tmp/zuvo-bare-")}`, "about:blank"],
    { env: { ...run.bits.env, LD_PRELOAD: LIBFAKETIME, FAKETIME, FAKETIME_DONT_RESET: "1" }, stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] },
  );
  const waiting = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
  let next = 0;
  let received = "";
  browser.stdio[4]!.on("data", (chunk) => {
    received += chunk.toString("utf8");
    for (let end = received.indexOf("\0"); end >= 0; end = received.indexOf("\0")) {
      const message = JSON.parse(received.slice(0, end)) as { id?: number; result?: unknown; error?: { message: string } };
      received = received.slice(end + 1);
      const call = message.id === undefined ? undefined : waiting.get(message.id);
      if (!call) continue;
      waiting.delete(message.id!);
      if (message.error) call.reject(new Error(message.error.message));
      else call.resolve(message.result);
    }
  });
  const send = <T>(method: string, params: object = {}, sessionId?: string) =>
    new Promise<T>((resolve, reject) => {
      const id = ++next;
      waiting.set(id, { resolve: resolve, reject });
      browser.stdio[3]!.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    });
  const { targetId } = await send<{ targetId: string }>("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send<{ sessionId: string }>("Target.attachToTarget", { targetId, flatten: true });
  await send("Emulation.setDeviceMetricsOverride", { ...SCREEN, deviceScaleFactor: 1, mobile: false }, sessionId);
  await send("Page.navigate", { url: run.server.address }, sessionId);
  return {
    evaluate: async <T>(expression: string) => {
      // A page that stops answering fails the benchmark rather than holding it for ever.
      let late: ReturnType<typeof setTimeout> | undefined;
      const stuck = new Promise<never>((_, reject) => (late = setTimeout(() => reject(new Error(`no answer in ${BARE_WAIT_MS} ms`)), BARE_WAIT_MS)));
      const answer = await Promise.race([
        send<{ result: { value: T }; exceptionDetails?: { text: string } }>("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true }, sessionId),
        stuck,
      ]).finally(() => clearTimeout(late));
      if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.text);
      return answer.result.value;
    },
    close: () => browser.kill(),
  };
}
