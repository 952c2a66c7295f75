// The first run in a real browser against a fresh data folder: the centre's identity, the manager's
// account under the password rules, the device check, and the application in the centre's colour.
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { bridgeResult, eventually, fieldErrors, MANAGER, openPage, shoot, withZuvo, type OpenedPage } from "./support/zuvo";

const TEAL = { name: "فيروزي", hex: "#0f6b78", rgb: "rgb(15, 107, 120)" };
const LOGO_FILE = new URL("./fixtures/logo.png", import.meta.url).pathname; // 16 by 16 pixels
// The PNG signature followed by text: named and marked as an image, yet nothing a browser can draw.
const NOT_AN_IMAGE = new URL("./fixtures/not-an-image.png", import.meta.url).pathname;

describe("the first run", () => {
  const zuvo = withZuvo();
  let opened: OpenedPage;

  beforeAll(async () => {
    opened = await openPage(zuvo.browser, zuvo.server);
  });

  it("saves the centre's name, city, phone, logo and colour, and lands a native refusal under its field", async () => {
    const { page } = opened;
    await eventually(() => page.getByRole("heading", { name: "هوية المركز" }).isVisible()).toBe(true);
    expect(await page.getAttribute("html", "dir")).toBe("rtl");

    // 81 letters pass the page's own check; the native side refuses the name and names the field.
    await page.getByLabel("اسم المركز").fill("م".repeat(81));
    await page.getByRole("button", { name: "التالي" }).click();
    await eventually(() => fieldErrors(page, "اسم المركز")).toEqual(["اسم المركز طويل جداً."]);

    await page.getByLabel("اسم المركز").fill("مركز النور للتدريب");
    await page.getByLabel("المدينة").fill("مصراتة");
    await page.getByLabel("هاتف المركز (اختياري)").fill("٠٩١ ٢٣٤ ٥٦٧٨");
    await page.getByTestId("logo-file").setInputFiles(LOGO_FILE);
    await eventually(() => page.getByRole("img", { name: "شعار المركز" }).evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(16);
    await page.getByRole("radio", { name: TEAL.name }).click();
    expect(await page.getByRole("radio", { name: TEAL.name }).getAttribute("aria-checked")).toBe("true");
    expect(await page.getByRole("radio", { name: "أحمر غدامسي" }).getAttribute("aria-checked")).toBe("false");
    // The preview takes the colour; the page keeps its own accent until the centre is saved.
    const preview_button = page.getByRole("group", { name: "معاينة" }).locator(".mini__btn");
    expect(await preview_button.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(TEAL.rgb);
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--zv-accent"))).toBe("");
    await shoot(page, "wizard-1-identity");

    await page.getByRole("button", { name: "التالي" }).click();
    await eventually(() => page.getByRole("heading", { name: "حساب المدير" }).isVisible()).toBe(true);
  });

  it("holds the manager account to the password rules, each message under the password field", async () => {
    const { page } = opened;
    const password = page.getByLabel("كلمة المرور", { exact: true });
    const confirm = page.getByLabel("تأكيد كلمة المرور");
    const create = page.getByRole("button", { name: "إنشاء الحساب" });
    await page.getByLabel("الاسم الكامل").fill("سالم الورفلي");
    await page.getByLabel("اسم المستخدم").fill("salem.admin");

    // Too short: the page says so at once and will not send it.
    await password.fill("Ab3-xyz");
    await confirm.fill("Ab3-xyz");
    expect(await fieldErrors(page, "كلمة المرور", true)).toEqual(["8 أحرف على الأقل."]);
    expect(await create.isDisabled()).toBe(true);

    // Long enough but easily guessed: the native rules refuse it, and nothing is created.
    await password.fill("password1");
    await confirm.fill("password1");
    const answer = page.waitForResponse((response) => response.url().endsWith("/ipc/setup_create_manager"));
    await create.click();
    expect((await answer).status()).toBe(422);
    await eventually(() => fieldErrors(page, "تأكيد كلمة المرور")).toEqual(["كلمة المرور سهلة التخمين؛ اختر غيرها."]);
    expect(await fieldErrors(page, "كلمة المرور", true)).toEqual([]);
    expect(await page.getByRole("heading", { name: "حساب المدير" }).isVisible()).toBe(true);
    expect(await bridgeResult(zuvo.server, "app_info")).toMatchObject({ needs_setup: true, center_name: "مركز النور للتدريب" });
    await shoot(page, "wizard-2-manager-refused");

    await password.fill("Noor-Centre-26");
    await confirm.fill("Noor-Centre-26");
    await create.click();
    await eventually(() => page.getByRole("heading", { name: "فحص الجهاز" }).isVisible()).toBe(true);
  });

  it("checks the device, then opens the application signed in, in the centre's colour", async () => {
    const { page } = opened;
    const checks = page.getByRole("list", { name: "فحص الجهاز" });
    await eventually(() => checks.locator("li.check").count()).toBe(4);
    // The window is 1366 by 768, so the screen row passes; the rest depends on this machine.
    const screen_row = checks.locator("li.check", { hasText: "الشاشة" });
    expect(await screen_row.getAttribute("data-tone")).toBe("ok");
    expect(await screen_row.textContent()).toContain("1366×768");
    await page.getByRole("button", { name: "إعادة الفحص" }).click();
    await eventually(() => checks.locator("li.check").count()).toBe(4);
    await shoot(page, "wizard-3-device-check");

    await page.getByRole("button", { name: "ابدأ استخدام زُوفُو" }).click();
    const rail = page.getByRole("complementary", { name: "القائمة الرئيسية" });
    await eventually(() => rail.isVisible()).toBe(true);
    await eventually(() => page.locator("main#main h1").textContent()).toMatch(/^(صباح|مساء) الخير، سالم$/);
    await eventually(() => rail.locator(".rail__brand").innerText()).toContain("مركز النور للتدريب\nمصراتة");
    expect(await rail.locator(".rail__me").innerText()).toContain("سالم الورفلي\nمدير النظام");
    await eventually(() => page.evaluate(() => document.documentElement.style.getPropertyValue("--zv-accent"))).toBe(TEAL.hex);
    // The chosen logo stands in for the letter mark.
    expect(await rail.locator("img.rail__logo").evaluate((img: HTMLImageElement) => [img.naturalWidth, img.src.slice(0, 22)])).toEqual([
      16,
      "data:image/png;base64,",
    ]);
    expect(await rail.locator(".rail__mark").count()).toBe(0);

    // What the wizard saved, as the native side holds it.
    const center = (await bridgeResult(zuvo.server, "center_get")) as { logo_data_url?: string };
    expect(center.logo_data_url).toBe(await rail.locator("img.rail__logo").getAttribute("src"));
    expect(center).toMatchObject({
      name: "مركز النور للتدريب",
      city: "مصراتة",
      phones: ["+218912345678"],
      accent_primary: TEAL.hex,
    });
    expect(await bridgeResult(zuvo.server, "auth_current")).toMatchObject({ username: "salem.admin", role: "manager" });
    expect(await bridgeResult(zuvo.server, "app_info")).toMatchObject({ needs_setup: false });
    await shoot(page, "shell-manager");
    expect(opened.problems).toEqual([]);
  });
});

describe("a first run interrupted by a reload", () => {
  const zuvo = withZuvo();
  let opened: OpenedPage;
  const logo_errors = (page: Page) =>
    page.locator(".zv-field", { has: page.locator(".zv-field__label", { hasText: "الشعار" }) }).getByRole("alert").allTextContents();
  const focused_label = (page: Page) =>
    page.evaluate(() => {
      const active = document.activeElement as HTMLElement;
      if (active.id) return document.querySelector(`label[for="${CSS.escape(active.id)}"]`)?.textContent ?? "";
      return active.getAttribute("aria-label") ?? `${active.tagName}:${active.textContent}`;
    });

  beforeAll(async () => {
    opened = await openPage(zuvo.browser, zuvo.server);
  });

  it("refuses a logo the page cannot draw, and moves through the colours with the arrow keys", async () => {
    const { page } = opened;
    await eventually(() => page.getByRole("heading", { name: "هوية المركز" }).isVisible()).toBe(true);
    // The step's first field holds the focus, not the page body.
    expect(await focused_label(page)).toBe("اسم المركز");

    await page.getByTestId("logo-file").setInputFiles(NOT_AN_IMAGE);
    await eventually(() => logo_errors(page)).toEqual(["تعذّرت قراءة الصورة. اختر ملف PNG أو JPG سليماً."]);
    expect(await page.getByRole("img", { name: "شعار المركز" }).count()).toBe(0);
    await page.getByTestId("logo-file").setInputFiles(LOGO_FILE);
    await eventually(() => page.getByRole("img", { name: "شعار المركز" }).evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(16);
    expect(await logo_errors(page)).toEqual([]);

    // One Tab stop for the seven swatches: from the logo's buttons straight to the checked colour,
    // then on to the custom colour; the arrow keys walk the presets, right to left.
    await page.getByRole("button", { name: "إزالة" }).focus();
    await page.keyboard.press("Tab");
    expect(await focused_label(page)).toBe("أحمر غدامسي");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    expect(await focused_label(page)).toBe("أزرق");
    expect(await page.getByRole("radio", { name: "أزرق" }).getAttribute("aria-checked")).toBe("true");
    await page.keyboard.press("ArrowRight");
    expect(await page.getByRole("radio", { name: "أخضر زيتوني" }).getAttribute("aria-checked")).toBe("true");
    await page.keyboard.press("Tab");
    expect(await focused_label(page)).toBe("لون مخصّص");
  });

  it("shows the stored centre again after a reload, and the next press saves it unchanged", async () => {
    const { page } = opened;
    await page.getByLabel("اسم المركز").fill("معهد الأمل");
    await page.getByLabel("المدينة").fill("بنغازي");
    await page.getByLabel("هاتف المركز (اختياري)").fill("0923456789");
    await page.getByRole("button", { name: "التالي" }).click();
    await eventually(() => page.getByRole("heading", { name: "حساب المدير" }).isVisible()).toBe(true);
    const saved = await bridgeResult(zuvo.server, "center_get");
    expect(saved).toMatchObject({ name: "معهد الأمل", city: "بنغازي", phones: ["+218923456789"], accent_primary: "#1f5f4a" });

    await page.reload();
    await eventually(() => page.getByRole("heading", { name: "هوية المركز" }).isVisible()).toBe(true);
    expect(await page.getByLabel("اسم المركز").inputValue()).toBe("معهد الأمل");
    expect(await page.getByLabel("المدينة").inputValue()).toBe("بنغازي");
    expect(await page.getByLabel("هاتف المركز (اختياري)").inputValue()).toBe("092 345 6789");
    expect(await page.getByRole("radio", { name: "أخضر زيتوني" }).getAttribute("aria-checked")).toBe("true");
    expect(await page.getByRole("img", { name: "شعار المركز" }).evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(16);
    await shoot(page, "wizard-1-identity-reloaded");

    await page.getByRole("button", { name: "التالي" }).click();
    await eventually(() => page.getByRole("heading", { name: "حساب المدير" }).isVisible()).toBe(true);
    expect(await bridgeResult(zuvo.server, "center_get")).toEqual(saved);
  });

  it("puts the focus on the check step's heading, then on the home screen's student search", async () => {
    const { page } = opened;
    await page.getByLabel("الاسم الكامل").fill(MANAGER.full_name);
    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور", { exact: true }).fill(MANAGER.password);
    await page.getByLabel("تأكيد كلمة المرور").fill(MANAGER.password);
    await page.getByRole("button", { name: "إنشاء الحساب" }).click();
    await eventually(() => page.getByRole("heading", { name: "فحص الجهاز" }).isVisible()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 3))).toBe("<h1");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("فحص الجهاز");

    await page.getByRole("button", { name: "ابدأ استخدام زُوفُو" }).click();
    await eventually(() => page.evaluate(() => document.activeElement?.closest("main#main") !== null && document.activeElement?.getAttribute("type"))).toBe("search");
    expect(opened.problems).toEqual([]);
  });
});
