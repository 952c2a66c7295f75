// The served page's bridge key, as a user meets it: the address the program printed opens the page,
// which keeps the key in the tab and puts the start route where the key was; the tab keeps working
// across a reload; a tab opened at the bare address has no key, calls nothing and says which
// address to open.
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { bridgeResult, eventually, MANAGER, SCREEN, setUpCenter, shoot, withZuvo } from "./support/zuvo";

const rail = (page: Page) => page.getByRole("complementary", { name: "القائمة الرئيسية" });
const signed_in_name = (page: Page) => rail(page).locator(".rail__me").innerText();

/** A new tab in a context of its own, with every bridge request it makes and every page error. */
async function new_tab(zuvo: ReturnType<typeof withZuvo>) {
  const context = await zuvo.browser.newContext({ viewport: SCREEN });
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  const calls: Request[] = [];
  const problems: string[] = [];
  page.on("request", (request) => {
    if (new URL(request.url()).pathname.startsWith("/ipc/")) calls.push(request);
  });
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  return { page, calls, problems };
}

describe("the bridge key of the served page", () => {
  const zuvo = withZuvo();

  beforeAll(async () => {
    await setUpCenter(zuvo.server);
    await bridgeResult(zuvo.server, "auth_logout");
  });

  afterEach(async () => {
    await Promise.all(zuvo.browser.contexts().map((context) => context.close()));
  });

  it("comes from the printed address, leaves the address bar, and lasts the tab's reloads", async () => {
    const { page, calls, problems } = await new_tab(zuvo);
    await page.goto(zuvo.server.address, { waitUntil: "load" });
    // The key gave way to the start route at once, without a load of its own.
    expect(page.url()).toBe(`${zuvo.server.url}#/`);
    expect(await page.evaluate(() => performance.getEntriesByType("navigation").length)).toBe(1);

    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور").fill(MANAGER.password);
    await page.getByRole("button", { name: "دخول" }).click();
    await eventually(() => signed_in_name(page)).toContain(MANAGER.full_name);

    await page.reload();
    await eventually(() => signed_in_name(page)).toContain(MANAGER.full_name);
    // The bare address in the same tab: the tab still has its key.
    await page.goto(zuvo.server.url, { waitUntil: "load" });
    await eventually(() => signed_in_name(page)).toContain(MANAGER.full_name);
    // Going back never shows the key again.
    await page.goBack();
    expect(page.url()).not.toContain("key=");

    expect(calls.length).toBeGreaterThan(0);
    const statuses = await Promise.all(calls.map(async (call) => (await call.response())?.status()));
    expect(statuses.filter((status) => status !== 200 && status !== 422)).toEqual([]);
    expect(problems).toEqual([]);
  });

  it("is not in a tab opened at the bare address: no call, and a notice of which address to open", async () => {
    await bridgeResult(zuvo.server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
    const { page, calls, problems } = await new_tab(zuvo);
    await page.goto(zuvo.server.url, { waitUntil: "load" });
    await eventually(() => page.getByRole("heading", { name: "افتح العنوان الذي طبعه البرنامج" }).isVisible()).toBe(true);
    expect(await page.locator(".gate__card").innerText()).toContain("#key=");
    await shoot(page, "bridge-key-missing");

    // Even a call the page's own script makes is refused by the bridge before any request.
    const refusal = await page.evaluate(() =>
      (window as unknown as { __ZUVO_BRIDGE__: { invoke(cmd: string, args: object): Promise<unknown> } }).__ZUVO_BRIDGE__
        .invoke("auth_current", {})
        .then(() => "answered", (reason: unknown) => String(reason)),
    );
    expect(refusal).toContain("no key");
    expect(calls.map((call) => call.url())).toEqual([]);
    expect(await rail(page).count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it("is dropped by a tab whose key the program no longer holds, which then says which address to open", async () => {
    const { page } = await new_tab(zuvo);
    await page.goto(zuvo.server.address, { waitUntil: "load" });
    expect(await page.evaluate(() => sessionStorage.getItem("zuvo.bridge-key"))).not.toBeNull();
    // As after the program was started again with a new key: the tab still holds the old one.
    await page.evaluate(() => sessionStorage.setItem("zuvo.bridge-key", "a key from an earlier start"));
    await page.reload();
    await eventually(() => page.getByRole("heading", { name: "افتح العنوان الذي طبعه البرنامج" }).isVisible()).toBe(true);
    expect(await page.evaluate(() => sessionStorage.getItem("zuvo.bridge-key"))).toBeNull();
    expect(await rail(page).count()).toBe(0);
  });
});
