// What the page costs the front desk: signing in and working the counter load no screen of the
// administration (each comes as a chunk of its own when its route opens), and all that is loaded,
// compressed with Brotli as the program embeds it, stays within 300 KB.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Response } from "playwright-core";
import { main_rail, screen_title } from "./support/pages";
import { eventually, MANAGER, openPage, setUpCenter, withZuvo } from "./support/zuvo";

const BUDGET_BYTES = 300_000;
const ADMINISTRATION_CHUNKS = /\/assets\/(CatalogScreen|WeekGrid|FinanceScreen)-[^/]+\.js$/;

interface NodeZlib {
  brotliCompressSync(data: unknown, options: { params: Record<number, number> }): Uint8Array;
  constants: { BROTLI_PARAM_QUALITY: number; BROTLI_MAX_QUALITY: number };
}

describe("the page's weight at the front desk", () => {
  const zuvo = withZuvo();
  let page: Page;
  let responses: Response[];
  let problems: string[];

  beforeAll(async () => {
    await setUpCenter(zuvo.server);
    await fetch(new URL("/ipc/auth_logout", zuvo.server.url), { method: "POST", headers: { "Zuvo-Bridge-Key": zuvo.server.key }, body: "{}" });
    ({ page, responses, problems } = await openPage(zuvo.browser, zuvo.server));
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  it("signs in and walks the front desk without loading an administration screen, within 300 KB of Brotli", async () => {
    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور").fill(MANAGER.password);
    await page.getByRole("button", { name: "دخول" }).click();
    const title = () => screen_title(page);
    await eventually(() => title()).toMatch(/الخير/);
    const rail = main_rail(page);
    await rail.getByRole("link", { name: "الطلاب" }).click();
    await eventually(() => title()).toBe("الطلاب");
    await page.goto(new URL("/#/enroll", zuvo.server.url).toString());
    await eventually(() => title()).toBe("تسجيل في دورة");

    const files = responses.filter((response) => !new URL(response.url()).pathname.startsWith("/ipc/") && response.status() === 200);
    const paths = files.map((response) => new URL(response.url()).pathname);
    expect(paths.filter((path) => ADMINISTRATION_CHUNKS.test(path))).toEqual([]);
    const zlib_module = "node:zlib";
    const zlib = (await import(/* @vite-ignore */ zlib_module)) as NodeZlib;
    const quality = { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY } };
    let total = 0;
    for (const response of files) total += zlib.brotliCompressSync(await response.body(), quality).length;
    console.log(`front desk: ${files.length} files, ${total} bytes of Brotli`);
    expect(total).toBeLessThanOrEqual(BUDGET_BYTES);

    // The catalogue's chunk comes when its route opens.
    await rail.getByRole("link", { name: "الدورات والمجموعات" }).click();
    await eventually(() => title()).toBe("الدورات والمجموعات");
    expect(responses.some((response) => /\/assets\/CatalogScreen-/.test(response.url()))).toBe(true);
  });
});
