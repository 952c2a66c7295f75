// Behind the first run, on one set-up centre: the start-up gate, signing out and in, a reload that
// keeps the route and the user (who lives in the native process), and a rail that offers each role
// only what it may open. Each test signs its user in or out through the bridge first.
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  bridgeResult, eventually, fieldErrors, MANAGER, openPage, renderedFonts, setUpCenter, shoot, withZuvo, type Account,
} from "./support/zuvo";

const BLUE = { hex: "#1f4fa3", rgb: "rgb(31, 79, 163)" };
const RECEPTIONIST: Account = { full_name: "هدى الفيتوري", username: "huda", password: "Huda-Desk-2026" };

const ALL_ENTRIES = ["الرئيسية", "الطلاب", "الدورات والمجموعات", "الجدول", "المالية", "المدرّبون والموظفون", "التقارير", "الإعدادات"];
const RECEPTION_ENTRIES = ["الرئيسية", "الطلاب", "الدورات والمجموعات", "الجدول", "التقارير"];

const rail = (page: Page) => page.getByRole("complementary", { name: "القائمة الرئيسية" });
const rail_entries = (page: Page) => rail(page).getByRole("link").allInnerTexts();
const title = (page: Page) => page.locator("main#main h1").textContent();
const sign_in_heading = (page: Page) => page.getByRole("heading", { name: "تسجيل الدخول" });

describe("the session", () => {
  const zuvo = withZuvo();

  const signed_in_as = (account: Account) => bridgeResult(zuvo.server, "auth_login", { username: account.username, password: account.password });
  const signed_out = () => bridgeResult(zuvo.server, "auth_logout");

  async function sign_in_on_page(page: Page, username: string, password: string, submit: "click" | "enter" = "click") {
    await page.getByLabel("اسم المستخدم").fill(username);
    await page.getByLabel("كلمة المرور").fill(password);
    if (submit === "enter") await page.getByLabel("كلمة المرور").press("Enter");
    else await page.getByRole("button", { name: "دخول" }).click();
  }

  beforeAll(async () => {
    await setUpCenter(zuvo.server, { name: "مركز النور للتدريب", city: "طرابلس", address: "شارع عمر المختار، قرب الميدان", accent_primary: BLUE.hex });
  });

  afterEach(async () => {
    await Promise.all(zuvo.browser.contexts().map((context) => context.close()));
  });

  it("shows only the brand while the program's state is being read", async () => {
    await signed_out();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const { page } = await openPage(zuvo.browser, zuvo.server, "/", (page) =>
      page.route("**/ipc/auth_current", async (route) => {
        await held;
        await route.continue();
      }),
    );
    const loading = page.locator('.gate--loading[aria-busy="true"]');
    expect(await loading.isVisible()).toBe(true);
    expect(await loading.getByRole("img", { name: "زُوفُو" }).isVisible()).toBe(true);
    expect(await page.getByRole("heading").count()).toBe(0);
    release();
    await eventually(() => sign_in_heading(page).isVisible()).toBe(true);
    expect(await loading.count()).toBe(0);
  });

  it("shows the start-up error when the program cannot be reached", async () => {
    const { page } = await openPage(zuvo.browser, zuvo.server, "/", (page) => page.route("**/ipc/app_info", (route) => route.abort()));
    await eventually(() => page.getByRole("heading", { name: "تعذّر تشغيل البرنامج" }).isVisible()).toBe(true);
    expect(await page.locator(".gate__card").innerText()).toContain("تعذّر الاتصال بمحرك البرنامج.");
    expect(await page.getByRole("button").count()).toBe(0);
  });

  it("signs out to the sign-in form, tells a wrong password under its field and signs in again", async () => {
    await signed_in_as(MANAGER);
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await eventually(() => rail(page).locator(".rail__me").innerText()).toContain(MANAGER.full_name);

    await page.getByRole("button", { name: "تسجيل الخروج" }).click();
    await eventually(() => sign_in_heading(page).isVisible()).toBe(true);
    expect(await bridgeResult(zuvo.server, "auth_current")).toBeNull();
    expect(await page.getByRole("button", { name: "دخول" }).isDisabled()).toBe(true);

    await sign_in_on_page(page, MANAGER.username, "not-the-password");
    await eventually(() => fieldErrors(page, "كلمة المرور")).toEqual(["اسم المستخدم أو كلمة المرور غير صحيحة."]);
    expect(await page.getByLabel("اسم المستخدم").inputValue()).toBe(MANAGER.username);
    expect(await page.getByLabel("كلمة المرور").inputValue()).toBe("not-the-password");
    await shoot(page, "sign-in-refused");

    // The native side trims the name and matches it without regard to letter case; Enter submits.
    await sign_in_on_page(page, `  ${MANAGER.username.toUpperCase()} `, MANAGER.password, "enter");
    await eventually(() => rail(page).locator(".rail__me").innerText()).toContain(MANAGER.full_name);
    expect(await sign_in_heading(page).count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it("keeps the route and the signed-in user across a reload", async () => {
    await signed_in_as(MANAGER);
    const { page, problems } = await openPage(zuvo.browser, zuvo.server, "/#/students");
    await eventually(() => title(page)).toBe("الطلاب");
    await rail(page).getByRole("link", { name: "الجدول" }).click();
    await eventually(() => title(page)).toBe("الجدول الأسبوعي");
    expect(new URL(page.url()).hash).toBe("#/schedule");

    await page.reload();
    await eventually(() => rail(page).locator(".rail__me").innerText()).toContain(MANAGER.full_name);
    expect(new URL(page.url()).hash).toBe("#/schedule");
    expect(await title(page)).toBe("الجدول الأسبوعي");
    expect(await rail(page).getByRole("link", { name: "الجدول" }).getAttribute("aria-current")).toBe("page");
    expect(await sign_in_heading(page).count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it("draws the shell right to left, in Cairo, in the centre's colour", async () => {
    await signed_in_as(MANAGER);
    const { page } = await openPage(zuvo.browser, zuvo.server);
    await eventually(() => rail(page).locator(".rail__brand > div").innerText()).toBe("مركز النور للتدريب\nطرابلس · شارع عمر المختار");
    await shoot(page, "shell");

    expect(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir])).toEqual(["ar", "rtl"]);
    const rail_box = (await rail(page).boundingBox())!;
    const work_box = (await page.locator("main#main").boundingBox())!;
    expect(rail_box.x + rail_box.width).toBe(1366);
    expect(work_box.x + work_box.width).toBeLessThanOrEqual(rail_box.x);
    expect(rail_box.height).toBe(768);

    // Arabic text and Western digits alike are drawn in the page's own font, not a fallback.
    await page.evaluate(() => document.fonts.ready);
    for (const selector of ["main#main h1", ".rail__brand strong", ".rail__link[data-active]"]) {
      expect(await renderedFonts(page, selector), selector).toEqual(["Cairo"]);
    }
    expect(await rail(page).locator(".rail__mark").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(BLUE.rgb);
  });

  it("offers a receptionist fewer rail entries than the manager, yet opens a route by its address", async () => {
    await signed_in_as(MANAGER);
    const saved = await bridgeResult(zuvo.server, "staff_save", { input: { ...RECEPTIONIST, role: "receptionist" } });
    expect(saved).toMatchObject({ username: RECEPTIONIST.username, role: "receptionist", status: "active" });

    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await eventually(() => rail_entries(page)).toEqual(ALL_ENTRIES);

    await page.getByRole("button", { name: "تسجيل الخروج" }).click();
    await eventually(() => sign_in_heading(page).isVisible()).toBe(true);
    await sign_in_on_page(page, RECEPTIONIST.username, RECEPTIONIST.password);
    await eventually(() => rail(page).locator(".rail__me > div").innerText()).toBe(`${RECEPTIONIST.full_name}\nاستقبال`);
    expect(await rail_entries(page)).toEqual(RECEPTION_ENTRIES);
    await shoot(page, "shell-receptionist");

    // Routes are not guarded: the screen opens, and no rail entry is lit.
    await page.goto(new URL("/#/settings", zuvo.server.url).toString());
    await eventually(() => title(page)).toBe("الإعدادات");
    expect(await rail(page).locator("[aria-current]").count()).toBe(0);
    expect(await rail_entries(page)).toEqual(RECEPTION_ENTRIES);
    expect(problems).toEqual([]);
  });
});
