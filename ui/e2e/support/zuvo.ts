// Browser-test support: starts `zuvo --serve --port 0` on a fresh data folder and drives Debian's
// Chromium against it through playwright-core.
//
//   const server = await startZuvo();            // { url, port, key, dataDir, stderr(), stop() }
//   const browser = await launchBrowser();       // headless /usr/bin/chromium, fresh empty profile
//   const { page, response, problems } = await openPage(browser, server);   // "/" by default
//   ...
//   await browser.close(); await server.stop();
//
// ZUVO_BINARY names the program (default ../build/zuvo, seen from ui/). `callBridge` makes a
// bridge call from the test itself, as the page's bridge script would.
import { chromium, type Browser, type Page, type Response } from "playwright-core";

export interface ZuvoServer {
  url: string; // "http://127.0.0.1:PORT/"
  port: number;
  key: string; // the bridge key the server printed (20 Z85 characters)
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
  stdout: Stream;
  stderr: Stream;
  exitCode: number | null;
  signalCode: string | null;
  kill(signal: string): boolean;
  once(event: "exit", listener: (code: number | null, signal: string | null) => void): void;
}
interface NodeApi {
  spawn(command: string, args: string[], options: { env: Record<string, string | undefined>; stdio: string[] }): Child;
  mkdtemp(prefix: string): Promise<string>;
  rm(path: string, options: { recursive: boolean; force: boolean }): Promise<void>;
  tmpdir(): string;
  resolve(...parts: string[]): string;
  env: Record<string, string | undefined>;
}

let nodeModules: Promise<NodeApi> | undefined;

function node(): Promise<NodeApi> {
  const load = (name: string) => import(/* @vite-ignore */ name);
  nodeModules ??= Promise.all([
    load("node:child_process"),
    load("node:fs/promises"),
    load("node:os"),
    load("node:path"),
    load("node:process"),
  ]).then(([child, fs, os, path, proc]) => ({
    spawn: child.spawn,
    mkdtemp: fs.mkdtemp,
    rm: fs.rm,
    tmpdir: os.tmpdir,
    resolve: path.resolve,
    env: proc.env,
  }));
  return nodeModules;
}

// ------------------------------------------------------------------------------------------------

const SERVING_LINE = /^zuvo: serving (http:\/\/127\.0\.0\.1:(\d+)\/) key=(\S{20})$/m;
const START_TIMEOUT_MS = 20_000;

export async function zuvoBinary(): Promise<string> {
  const n = await node();
  return n.env.ZUVO_BINARY ?? n.resolve("..", "build", "zuvo");
}

// Starts the program on a fresh temporary ProgramData and waits for its "serving" line.
export async function startZuvo(extraEnv: Record<string, string> = {}): Promise<ZuvoServer> {
  const n = await node();
  const dataDir = await n.mkdtemp(n.resolve(n.tmpdir(), "zuvo-e2e-"));
  const child = n.spawn(await zuvoBinary(), ["--serve", "--port", "0"], {
    env: { ...n.env, ProgramData: dataDir, ...extraEnv },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const serving = new Promise<RegExpMatchArray>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`zuvo printed no serving line in time; stderr:\n${stderr}`)), START_TIMEOUT_MS);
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

  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      await exited;
    }
    await n.rm(dataDir, { recursive: true, force: true });
  };
  try {
    const [, url, port, key] = await serving;
    return { url, port: Number(port), key, dataDir, stderr: () => stderr, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Headless Debian Chromium; every launch starts from a new, empty profile of its own.
export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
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

// Opens `path` of the server in a new browser context, collecting every response, console error,
// page error and content-policy violation from the first byte on.
export async function openPage(browser: Browser, server: ZuvoServer, path = "/"): Promise<OpenedPage> {
  const context = await browser.newContext();
  const page = await context.newPage();
  const problems: string[] = [];
  const responses: Response[] = [];
  page.on("response", (response) => responses.push(response));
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
      const report = (window as unknown as { __zuvoPolicyViolation(text: string): void }).__zuvoPolicyViolation;
      report(`${event.violatedDirective} blocked ${event.blockedURI}`);
    });
  });
  const response = await page.goto(new URL(path, server.url).toString(), { waitUntil: "load" });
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
  return { status: response.status, body: text === "" ? null : JSON.parse(text) };
}
