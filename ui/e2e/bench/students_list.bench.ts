// Benchmark, not a test (CI never runs it): how soon the students list of a large centre is on
// screen in Chromium once the program's answer has arrived, and how soon a tab switch shows its rows.
//
//   ZUVO_BINARY=../build/zuvo npx vitest run --config e2e/bench.config.ts
//   (BENCH_STUDENTS=10000 BENCH_OWING=2000 BENCH_RUNS=7 BENCH_WAIT_MS=60000 by default)
//
// The centre is made through the bridge on a fresh data folder: BENCH_STUDENTS students, of whom
// BENCH_OWING are enrolled with nothing paid, so that they owe. In the page the answer arrives when
// the bridge has read its text (the page's own work starts there); "on screen" is the first frame
// painted after the first row is in the document (the next animation frame, then a task). The
// network's end of the response (resource timing) is shown beside it: Chromium hands a large body to
// the page some time after its last byte came in, and in the program's own window there is no HTTP at
// all. Figures in ms: median and worst over BENCH_RUNS opened pages.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import {
  bridgeResult, centerToday, launchBrowser, MANAGER, openAddress, openGroup, SCREEN, setUpCenter, startZuvo, type ZuvoServer,
} from "../support/zuvo";

const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const STUDENTS = Number(env.BENCH_STUDENTS ?? 10_000);
const OWING = Number(env.BENCH_OWING ?? 2_000);
const RUNS = Number(env.BENCH_RUNS ?? 7);
// How long a list may take to show before the run is given up (a page that draws every row is slow).
const WAIT_MS = Number(env.BENCH_WAIT_MS ?? 60_000);

interface Id {
  id: string;
}

/** Runs the calls a few at a time (the program serves them one after another anyway). */
async function in_batches(count: number, call: (index: number) => Promise<unknown>): Promise<void> {
  for (let start = 0; start < count; start += 16) {
    await Promise.all(Array.from({ length: Math.min(16, count - start) }, (_, offset) => call(start + offset)));
  }
}

interface Marks {
  answered: number; // the network's end of the response
  received: number; // the bridge has the answer's text
  painted: number; // the first frame with a row of the list
}

/** Notes, in every page, when the bridge has read the text of an answer of `command`. */
function note_answers(command: string): void {
  const read = Object.getOwnPropertyDescriptor(Response.prototype, "text")!.value as (this: Response) => Promise<string>;
  Response.prototype.text = async function (this: Response) {
    const text = await read.call(this);
    const marks = (window as unknown as { __bench?: Marks }).__bench;
    if (marks && this.url.endsWith(`/ipc/${command}`) && marks.received === 0) marks.received = performance.now();
    return text;
  };
}

/** Watches the page for the answer of `command` and the first painted frame with a list row. */
function watch(page: Page, command: string): Promise<void> {
  return page.evaluate((cmd) => {
    const bench: Marks = { answered: 0, received: 0, painted: 0 };
    (window as unknown as { __bench: Marks }).__bench = bench;
    new PerformanceObserver((entries) => {
      for (const entry of entries.getEntries() as PerformanceResourceTiming[]) {
        if (entry.name.endsWith(`/ipc/${cmd}`) && bench.answered === 0) bench.answered = entry.responseEnd;
      }
    }).observe({ type: "resource" });
    const rows = new MutationObserver(() => {
      if (!document.querySelector("main#main tbody tr[data-clickable]")) return;
      rows.disconnect();
      requestAnimationFrame(() => setTimeout(() => (bench.painted = performance.now())));
    });
    rows.observe(document.body, { childList: true, subtree: true });
  }, command);
}

async function figures(page: Page): Promise<Marks> {
  await page.waitForFunction(() => (window as unknown as { __bench: Marks }).__bench.painted > 0, undefined, { timeout: WAIT_MS });
  return page.evaluate(() => (window as unknown as { __bench: Marks }).__bench);
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const show = (values: number[]) => `median ${median(values).toFixed(0)}, worst ${Math.max(...values).toFixed(0)}`;

describe("the students list of a large centre", () => {
  let server: ZuvoServer;
  let browser: Browser;

  beforeAll(async () => {
    [server, browser] = await Promise.all([startZuvo(), launchBrowser()]);
    await setUpCenter(server);
    const today = centerToday();
    const groups: string[] = [];
    for (let n = 0; n < Math.ceil(OWING / 500); n++) {
      groups.push(await openGroup(server, { course: `دورة ${n + 1}`, group: `المجموعة ${n + 1}`, capacity: 500 }));
    }
    const ids: string[] = [];
    await in_batches(STUDENTS, async (n) => {
      const phone = `09${1 + (n % 5)}${String(1_000_000 + n).padStart(7, "0")}`;
      const made = (await bridgeResult(server, "student_create", { input: { full_name: `طالب تجربة رقم ${n + 1} الفيتوري`, phone } })) as { student: Id };
      ids[n] = made.student.id;
    });
    await in_batches(OWING, (n) =>
      bridgeResult(server, "enroll_commit", {
        input: { student_id: ids[n], group_id: groups[Math.floor(n / 500)], plan: "full", installments_count: 1, first_due_date: today, fee_items: [] },
        approval: null,
      }),
    );
    await bridgeResult(server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
  }, 1_800_000);

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("is on screen soon after the answer, and switches tabs at once", async () => {
    const after_answer: number[] = [];
    const after_network: number[] = [];
    const answer_ms: number[] = [];
    const owing_after_answer: number[] = [];
    const cached_switch: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      const context = await browser.newContext({ viewport: SCREEN });
      await context.addInitScript(note_answers, "students_list");
      const page = await context.newPage();
      await openAddress(page, server);
      await page.locator("main#main h1").waitFor();
      const started = await page.evaluate(() => performance.now());
      await watch(page, "students_list");
      await page.getByRole("complementary", { name: "القائمة الرئيسية" }).getByRole("link", { name: "الطلاب" }).click();
      const all = await figures(page);
      after_answer.push(all.painted - all.received);
      after_network.push(all.painted - all.answered);
      answer_ms.push(all.received - started);
      expect(await page.locator(".page__head p").textContent()).toContain(String(STUDENTS));

      // The owing tab, read for the first time: from its answer to its rows.
      await watch(page, "students_list");
      await page.getByRole("tab", { name: "عليهم مستحقات" }).click();
      const owing = await figures(page);
      owing_after_answer.push(owing.painted - owing.received);

      // Back to "الكل", whose answer is still in the cache: from the click to its rows painted.
      await page.evaluate(() => document.querySelectorAll("main#main tbody tr[data-clickable]").forEach((row) => row.removeAttribute("data-clickable")));
      await watch(page, "none");
      const clicked = await page.getByRole("tab", { name: "الكل" }).evaluate((tab: HTMLElement) => {
        const at = performance.now();
        tab.click();
        return at;
      });
      const back = await figures(page);
      cached_switch.push(back.painted - clicked);
      await context.close();
    }
    console.log(
      [
        `students: ${STUDENTS}, owing: ${OWING}, runs: ${RUNS}`,
        `route opened to the answer in the page (program, transfer, body read): ${show(answer_ms)}`,
        `all students on screen after the answer: ${show(after_answer)}`,
        `all students on screen after the network's end of the response: ${show(after_network)}`,
        `owing tab on screen after its answer: ${show(owing_after_answer)}`,
        `back to a cached tab, click to rows on screen: ${show(cached_switch)}`,
      ].join("\n"),
    );
  });
});
