// What the browser tests of the screens share: pictures at the window's two sizes with a check that
// nothing runs off the side, Chromium's print-to-PDF read back as text, the open dialog by its
// title, a manager's approval typed into the approval dialog, and a stand-in file manager that
// records what the program asks it to show.
import { expect } from "vitest";
import type { Locator, Page } from "playwright-core";
import { eventually, MANAGER, shoot } from "./zuvo";

/** The window's restored size and its minimum. */
export const SIZES = [
  { width: 1366, height: 768 },
  { width: 1100, height: 680 },
] as const;

/** A record's id as a command answers it. */
export interface Id {
  id: string;
}

// ------------------------------------------------------------------------------------------------
// Node's own modules, typed by hand for the few calls used here.
interface NodeFiles {
  mkdir(path: string, options: { recursive: boolean }): Promise<unknown>;
  mkdtemp(prefix: string): Promise<string>;
  writeFile(path: string, text: string, options?: { mode: number }): Promise<void>;
  readFile(path: string, encoding: "utf8"): Promise<string>;
}
interface NodeChild {
  execFileSync(file: string, args: string[], options: { encoding: "utf8" }): string;
}
interface NodeOs {
  tmpdir(): string;
}
const load = <T>(name: string) => import(/* @vite-ignore */ name) as Promise<T>;

/** Runs a program of this machine and answers what it wrote. */
export async function run(file: string, args: string[]): Promise<string> {
  const child = await load<NodeChild>("node:child_process");
  return child.execFileSync(file, args, { encoding: "utf8" });
}

/** Prints the page as Chromium's print preview would, keeps the PDF and answers its text. */
export async function print_to_pdf(page: Page, name: string): Promise<{ text: string; pages: number }> {
  const fs = await load<NodeFiles>("node:fs/promises");
  await fs.mkdir("test-results", { recursive: true });
  const path = `test-results/${name}.pdf`;
  await page.pdf({ path, preferCSSPageSize: true, printBackground: true });
  const text = await run("pdftotext", ["-layout", path, "-"]);
  const info = await run("pdfinfo", [path]);
  return { text, pages: Number(/^Pages:\s+(\d+)/m.exec(info)?.[1] ?? 0) };
}

/** Nothing on the screen reaches past the window's width, and no quick action's words are cut. */
export async function fits_across(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const wide = [...document.querySelectorAll<HTMLElement>(".work, dialog[open], .zv-dialog__body, .receipt-view__paper, .quick__item b, .quick__item small")];
    return document.documentElement.scrollWidth <= window.innerWidth && wide.every((el) => el.scrollWidth <= el.clientWidth + 1);
  });
}

/** Keeps a picture at each of the window's two sizes, checking that nothing runs off the side. */
export async function shoot_both(page: Page, name: string): Promise<void> {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    await shoot(page, `${name}-${size.width}x${size.height}`);
    expect(await fits_across(page), `${name} at ${size.width}`).toBe(true);
  }
  await page.setViewportSize(SIZES[0]);
}

/**
 * The toasts are lifted into the platform's top layer, above the modal dialogs (hit testing cannot
 * tell: a modal dialog makes everything outside it inert, the toasts included).
 */
export const toasts_in_top_layer = (page: Page) => page.locator(".zv-toasts").evaluate((column) => column.matches(":popover-open"));

/** The open dialog whose heading is the title. */
export const dialog = (page: Page, title: string | RegExp) => page.locator("dialog[open]").filter({ has: page.getByRole("heading", { name: title }) });

/** Types the manager's approval into the approval dialog and sends it. */
export async function approve(page: Page, password = MANAGER.password): Promise<Locator> {
  const approval = dialog(page, "موافقة المدير");
  await eventually(() => approval.isVisible()).toBe(true);
  await approval.getByLabel("اسم مستخدم المدير").fill(MANAGER.username);
  await approval.getByLabel("كلمة مرور المدير").fill(password);
  await approval.getByLabel("السبب").fill("موافقة عند الشباك");
  await approval.getByRole("button", { name: "موافقة وحفظ" }).click();
  return approval;
}

export interface FileManager {
  /** The environment that makes the program use this stand-in (and find a Documents folder). */
  env: Record<string, string>;
  /** The profile folder whose Documents the exports go to. */
  profile: string;
  /** Each call the program made, as its argument list. */
  calls(): Promise<string[][]>;
}

/**
 * A stand-in for the desktop's file manager: no session bus, and an `xdg-open` first on the PATH
 * that only writes down its arguments. Nothing is ever launched.
 */
export async function fake_file_manager(): Promise<FileManager> {
  const [fs, os] = await Promise.all([load<NodeFiles>("node:fs/promises"), load<NodeOs>("node:os")]);
  const root = await fs.mkdtemp(`${os.tmpdir()}/zuvo-e2e-desktop-`);
  const record = `${root}/calls.txt`;
  await fs.mkdir(`${root}/bin`, { recursive: true });
  await fs.mkdir(`${root}/profile/Documents`, { recursive: true });
  await fs.writeFile(`${root}/bin/xdg-open`, `#!/bin/sh\nfor a in "$@"; do printf '%s\\t' "$a"; done >> '${record}'\necho >> '${record}'\n`, { mode: 0o755 });
  await fs.writeFile(record, "");
  return {
    env: {
      PATH: `${root}/bin:/usr/bin:/bin`,
      DBUS_SESSION_BUS_ADDRESS: "",
      XDG_RUNTIME_DIR: "",
      USERPROFILE: `${root}/profile`,
    },
    profile: `${root}/profile`,
    calls: async () =>
      (await fs.readFile(record, "utf8"))
        .split("\n")
        .filter((line) => line !== "")
        .map((line) => line.replace(/\t$/, "").split("\t")),
  };
}

/** The text of the newest toast. */
export const last_toast = (page: Page) => page.locator(".zv-toast").last().textContent();

/** The heading of the screen in the work area. */
export const screen_title = (page: Page) => page.locator("main#main h1").textContent();

/** The shell's rail. */
export const main_rail = (page: Page) => page.getByRole("complementary", { name: "القائمة الرئيسية" });
