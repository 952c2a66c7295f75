// Browser-test support: starts `zuvo --serve --port 0` on a fresh data folder and drives Debian's
// Chromium against it through playwright-core.
//
//   const zuvo = withZuvo();                     // in a describe: starts both before its tests, stops both after
//   const { page, response, problems } = await openPage(zuvo.browser, zuvo.server);   // "/" by default
//
// or by hand: startZuvo() gives { url, address, port, key, dataDir, stderr(), stop() }; launchBrowser()
// a headless /usr/bin/chromium with a fresh empty profile; openAddress() opens the printed address
// (the bridge key in its fragment) in a page of one's own.
//
// Every answer the program gives (to the page or to callBridge) is held to its schema in the page's
// command map: a mismatch is one of the page's `problems`, and fails a bridge call of the test.
//
// Pages open at the program window's restored size, SCREEN (1366 by 768). `shoot` keeps a picture
// under test-results/ (git-ignored; CI keeps the folder). `setUpCentre` does the first run through
// the bridge, for tests that start behind it.
//
// ZUVO_BINARY names the program (default ../build/zuvo, seen from ui/). `callBridge` makes a
// bridge call from the test itself, as the page's bridge script would.
import { afterAll, beforeAll, expect } from "vitest";
import { chromium, type Browser, type Page, type Response } from "playwright-core";
import { contract_mismatches, is_command_name } from "../../src/lib/commands";

export interface ZuvoServer {
  url: string; // "http://127.0.0.1:PORT/", the bare address
  address: string; // the address the server printed: the bare one and "#key=" with the key percent-encoded
  port: number;
  key: string; // the bridge key of that address, decoded (20 Z85 characters)
  dataDir: string; // the temporary ProgramData of this start; removed by stop()
  stderr(): string; // what the program wrote to standard error so far
  stop(): Promise<void>; // SIGTERM, waits for the exit, removes the data folder
}

export interface OpenedPage {
  page: Page;
  response: Response | null; // the answer to the page's own address
  problems: string[]; // console errors, page errors and content-policy violations, as they come
  responses: Response[]; // every response the page has received, from the first on
}

export interface BridgeAnswer {
  status: number; // 200 result, 422 rejection, 403 refused key
  body: unknown; // the parsed JSON answer, or null for an empty body
}

// ------------------------------------------------------------------------------------------------
// Node's own modules, typed by hand for the few calls used here (the page's TypeScript build
// carries no Node type package).

interface Stream {
  on(event: "data", listener: (chunk: { toString(): string }) => void): void;
}
interface Child {
  pid?: number;
  stdout: Stream;
  stderr: Stream;
  exitCode: number | null;
  signalCode: string | null;
  kill(signal: string): boolean;
  once(event: "exit", listener: (code: number | null, signal: string | null) => void): void;
}
interface NodeApi {
  spawn(command: string, args: string[], options: { env: Record<string, string | undefined>; stdio: string[]; detached?: boolean }): Child;
  kill(pid: number, signal: string | number): void;
  mkdtemp(prefix: string): Promise<string>;
  rm(path: string, options: { recursive: boolean; force: boolean }): Promise<void>;
  tmpdir(): string;
  resolve(...parts: string[]): string;
  env: Record<string, string | undefined>;
}

let nodeModules: Promise<NodeApi> | undefined;

function node(): Promise<NodeApi> {
  const load = <T>(name: string) => import(/* @vite-ignore */ name) as Promise<T>;
  nodeModules ??= Promise.all([
    load<Pick<NodeApi, "spawn">>("node:child_process"),
    load<Pick<NodeApi, "mkdtemp" | "rm">>("node:fs/promises"),
    load<Pick<NodeApi, "tmpdir">>("node:os"),
    load<Pick<NodeApi, "resolve">>("node:path"),
    load<Pick<NodeApi, "env" | "kill">>("node:process"),
  ]).then(([child, fs, os, path, proc]) => ({
    spawn: child.spawn,
    mkdtemp: fs.mkdtemp,
    rm: fs.rm,
    tmpdir: os.tmpdir,
    resolve: path.resolve,
    env: proc.env,
    kill: proc.kill,
  }));
  return nodeModules;
}

// ------------------------------------------------------------------------------------------------

const SERVING_LINE = /^zuvo: serving ((http:\/\/127\.0\.0\.1:(\d+)\/)#key=((?:[A-Za-z0-9._~-]|%[0-9A-F]{2})+))$/m;
const START_TIMEOUT_MS = 20_000;

export async function zuvoBinary(): Promise<string> {
  const n = await node();
  return n.env.ZUVO_BINARY ?? n.resolve("..", "build", "zuvo");
}

export interface StartOptions {
  /** A ProgramData folder made ready by the caller (removed by stop(), as a fresh one is). */
  dataDir?: string;
  /** A command the program runs under, such as ["faketime", "-f", "@2025-12-31 08:00:00"]. */
  under?: string[];
  startTimeoutMs?: number;
}

// Starts the program on a fresh temporary ProgramData (or the one given) and waits for its "serving" line.
export async function startZuvo(extraEnv: Record<string, string> = {}, options: StartOptions = {}): Promise<ZuvoServer> {
  const n = await node();
  const dataDir = options.dataDir ?? (await n.mkdtemp(n.resolve(n.tmpdir(), "zuvo-e2e-")));
  const [command, ...prefix] = [...(options.under ?? []), await zuvoBinary()];
  // A wrapper such as faketime runs the program as its own child and does not pass a signal on: the
  // two get a process group of their own, and stopping signals the whole group.
  const wrapped = prefix.length > 0;
  const child = n.spawn(command, [...prefix, "--serve", "--port", "0"], {
    env: { ...n.env, ProgramData: dataDir, ...extraEnv },
    stdio: ["ignore", "pipe", "pipe"],
    detached: wrapped,
  });
  let stdout = "";
  let stderr = "";
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const serving = new Promise<RegExpMatchArray>((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`zuvo printed no serving line in time; stderr:\n${stderr}`)),
      options.startTimeoutMs ?? START_TIMEOUT_MS,
    );
    child.stdout.on("data", (chunk) => {
      stdout += chunk.toString();
      const found = stdout.match(SERVING_LINE);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      }
    });
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`zuvo ended before serving (code ${code}, signal ${signal}); stderr:\n${stderr}`));
    });
  });
  child.stderr.on("data", (chunk) => (stderr += chunk.toString()));

  // Whether any process of the wrapped group is still running.
  const group_alive = () => {
    try {
      n.kill(-child.pid!, 0);
      return true;
    } catch {
      return false;
    }
  };
  const stop = async () => {
    if (wrapped && child.pid !== undefined) {
      if (group_alive()) n.kill(-child.pid, "SIGTERM");
      while (group_alive()) await new Promise((r) => setTimeout(r, 50));
    } else if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      await exited;
    }
    await n.rm(dataDir, { recursive: true, force: true });
  };
  try {
    const [, address, url, port, key] = await serving;
    return { url, address, port: Number(port), key: decodeURIComponent(key), dataDir, stderr: () => stderr, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

export interface ZuvoRun {
  readonly server: ZuvoServer;
  readonly browser: Browser;
}

/**
 * One program on a fresh data folder and one browser for the tests of the calling describe: both
 * start before its first test and stop after its last.
 */
export function withZuvo(extraEnv: Record<string, string> = {}): ZuvoRun {
  const run = {} as { server: ZuvoServer; browser: Browser };
  beforeAll(async () => {
    [run.server, run.browser] = await Promise.all([startZuvo(extraEnv), launchBrowser()]);
  });
  afterAll(async () => {
    await run.browser?.close();
    await run.server?.stop();
  });
  return run;
}

/** The command of a bridge address ("/ipc/<command>"), or null for any other address. */
function bridge_command(url: string): string | null {
  const match = /^\/ipc\/([^/?#]+)$/.exec(new URL(url).pathname);
  return match ? decodeURIComponent(match[1]) : null;
}

/** The mismatches between a command's real answer and the page's schema of it. */
export function contractProblems(command: string, answer: unknown): string[] {
  return is_command_name(command) ? contract_mismatches(command, answer).map((line) => `contract: ${line}`) : [];
}

// Headless Debian Chromium; every launch starts from a new, empty profile of its own.
// `env`, when given, is the browser's whole environment (a benchmark runs it under libfaketime).
export function launchBrowser(env?: Record<string, string | undefined>): Promise<Browser> {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    ...(env ? { env } : {}),
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** The program window's content area when it is not maximised. */
export const SCREEN = { width: 1366, height: 768 } as const;

/**
 * Opens the address the server printed in `page`, as a user does (the page keeps the key and puts the
 * start route in its place), then goes to `path` when it is another; a reload or a later `goto` in
 * the same tab keeps the key. Answers the response to the printed address.
 */
export async function openAddress(page: Page, server: ZuvoServer, path = "/"): Promise<Response | null> {
  const response = await page.goto(server.address, { waitUntil: "load" });
  if (path !== "/") await page.goto(new URL(path, server.url).toString(), { waitUntil: "load" });
  return response;
}

// Opens `path` of the server in a new browser context (by the printed address, see `openAddress`),
// collecting every response, console error, page error and content-policy violation from the first
// byte on. `prepare` runs on the new page before it is opened (to hold or fail some of its requests).
export async function openPage(
  browser: Browser,
  server: ZuvoServer,
  path = "/",
  prepare?: (page: Page) => Promise<unknown>,
): Promise<OpenedPage> {
  const context = await browser.newContext({ viewport: SCREEN });
  // Everything here answers from this machine: a step that waits longer has failed.
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  await prepare?.(page);
  const problems: string[] = [];
  const responses: Response[] = [];
  page.on("response", (response) => {
    responses.push(response);
    const command = bridge_command(response.url());
    if (command === null || response.status() !== 200) return;
    // A read cut off by the test closing the browser (the answer still arriving) is not a problem
    // of the answer.
    response.json().then(
      (answer: unknown) => problems.push(...contractProblems(command, answer)),
      () => {
        if (!page.isClosed()) problems.push(`contract: ${command}: the answer is not JSON`);
      },
    );
  });
  page.on("console", (message) => {
    // A command's refusal travels as an HTTP 422 answer, which the browser reports as a failed
    // resource; it is an answer, not a problem of the page.
    const refusal = /status of 422/.test(message.text());
    if (message.type() === "error" && !refusal) problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.exposeFunction("__zuvoPolicyViolation", (text: string) => problems.push(`policy: ${text}`));
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      const page_window = window as unknown as { __zuvoPolicyViolation(text: string): void };
      page_window.__zuvoPolicyViolation(`${event.violatedDirective} blocked ${event.blockedURI}`);
    });
  });
  const response = await openAddress(page, server, path);
  return { page, response, problems, responses };
}

// One bridge call over HTTP with the server's key (or another key, to test refusals).
export async function callBridge(server: ZuvoServer, command: string, args: unknown = {}, key = server.key): Promise<BridgeAnswer> {
  const response = await fetch(new URL(`/ipc/${encodeURIComponent(command)}`, server.url), {
    method: "POST",
    headers: { "Content-Type": "application/json", "Zuvo-Bridge-Key": key },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  const body: unknown = text === "" ? null : JSON.parse(text);
  if (response.status === 200) {
    const mismatches = contractProblems(command, body);
    if (mismatches.length > 0) throw new Error(`the answer of ${command} does not fit the page's schema:\n${mismatches.join("\n")}`);
  }
  return { status: response.status, body };
}

/** Asks the bridge and fails the test on anything but a result. */
export async function bridgeResult(server: ZuvoServer, command: string, args: unknown = {}): Promise<unknown> {
  const answer = await callBridge(server, command, args);
  if (answer.status !== 200) throw new Error(`${command} answered ${answer.status}: ${JSON.stringify(answer.body)}`);
  return answer.body;
}

export interface Account {
  full_name: string;
  username: string;
  password: string;
}

export const MANAGER: Account = { full_name: "سالم الورفلي", username: "salem", password: "Noor-Centre-26" };

/**
 * The first run through the bridge: the centre's identity, then the manager, who stays signed in.
 * The wizard's own end-to-end test drives the same steps through the page.
 */
export async function setUpCenter(
  server: ZuvoServer,
  center: Record<string, unknown> = { name: "مركز النور للتدريب", city: "طرابلس", accent_primary: "#1f4fa3" },
  manager: Account = MANAGER,
): Promise<void> {
  await bridgeResult(server, "center_save", { patch: center });
  await bridgeResult(server, "setup_create_manager", { input: manager });
}

/** The centre's date today (UTC plus two hours), YYYY-MM-DD. */
export function centerToday(): string {
  return new Date(Date.now() + 7_200_000).toISOString().slice(0, 10);
}

export interface GroupFixture {
  course: string; // the course's name
  group: string; // the group's name
  price?: number; // dirhams, for the whole course (300,000 by default)
  capacity?: number; // 12 by default
  weekday?: number; // of its one weekly slot, 0 = Sunday (today's by default)
  start?: string; // "16:00" by default
  end?: string; // "18:00" by default
}

/**
 * A fixed-price course with one open group starting today, in a room and with an instructor of its
 * own, made through the bridge by a signed-in manager. Answers the group's id.
 */
export async function openGroup(server: ZuvoServer, fixture: GroupFixture): Promise<string> {
  const price = fixture.price ?? 300_000;
  const id = async (command: string, input: Record<string, unknown>) => ((await bridgeResult(server, command, { input })) as { id: string }).id;
  const course = await id("course_save", { name: fixture.course, pricing_type: "fixed", default_price: price });
  const room = await id("room_save", { name: `قاعة ${fixture.group}`, capacity: 40 });
  const teacher = await id("instructor_save", {
    full_name: `مدرّب ${fixture.group}`, phone: "0921234567", default_pay_rule: { kind: "percent_collected", percent_bp: 3000 },
  });
  const weekday = fixture.weekday ?? new Date(Date.now() + 7_200_000).getUTCDay();
  return id("group_save", {
    course_id: course, name: fixture.group, pricing_type: "fixed", price, capacity: fixture.capacity ?? 12, start_date: centerToday(),
    instructor_id: teacher, slots: [{ weekday, start: fixture.start ?? "16:00", end: fixture.end ?? "18:00", room_id: room }], status: "open",
  });
}

/** Keeps a picture of the page as test-results/NAME.png (seen from ui/). */
export async function shoot(page: Page, name: string): Promise<void> {
  // Pictures show the settled page: finished entrance animations and loaded fonts.
  await page.evaluate(async () => {
    await document.fonts.ready;
    await Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity).map((a) => a.finished.catch(() => undefined)));
  });
  await page.screenshot({ path: `test-results/${name}.png` });
}

/** Polls until the page shows what is expected: it answers within seconds or not at all. */
export const eventually = <T>(read: () => Promise<T>, message?: string) => expect.poll(read, { timeout: 10_000, message });

/** The errors shown under the field with that label: none, or one. */
export function fieldErrors(page: Page, label: string, exact = false): Promise<string[]> {
  return page.getByLabel(label, { exact }).locator("xpath=..").getByRole("alert").allTextContents();
}

/** The fonts the browser really drew the text of the first element matching `selector` with. */
export async function renderedFonts(page: Page, selector: string): Promise<string[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    const { root } = await cdp.send("DOM.getDocument", { depth: -1 });
    const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    return fonts.map((font) => font.familyName);
  } finally {
    await cdp.detach();
  }
}
