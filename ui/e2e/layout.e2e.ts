// The start-up screens at the window's two allowed extremes, the restored size (1366 by 768) and the
// minimum (1100 by 680): every wizard step keeps its action in view, errors and warnings included,
// the sign-in form fits without scrolling, and long names keep to one line in the rail. Each size
// keeps a picture of every screen.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { bridgeResult, eventually, MANAGER, openPage, setUpCenter, shoot, withZuvo } from "./support/zuvo";

const SIZES = [
  { width: 1366, height: 768 },
  { width: 1100, height: 680 },
] as const;

/** The whole box lies inside the window, and a click at its centre reaches the element itself. */
async function reachable(page: Page, target: Locator): Promise<boolean> {
  const box = await target.boundingBox();
  const view = page.viewportSize()!;
  if (!box || box.y < 0 || box.x < 0 || box.y + box.height > view.height || box.x + box.width > view.width) return false;
  return target.evaluate((element, [x, y]) => {
    const hit = document.elementFromPoint(x, y);
    return hit !== null && (hit === element || element.contains(hit));
  }, [box.x + box.width / 2, box.y + box.height / 2] as const);
}

const page_scrolls = (page: Page) =>
  page.evaluate(() => document.scrollingElement!.scrollHeight > window.innerHeight || document.scrollingElement!.scrollWidth > window.innerWidth);

describe.each(SIZES)("the start-up screens at $width × $height", (size) => {
  const tag = `${size.width}x${size.height}`;
  const zuvo = withZuvo();

  it("keeps each wizard step's action in view, with its errors and warnings shown", async () => {
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await page.setViewportSize(size);
    const next = page.getByRole("button", { name: "التالي" });
    await eventually(() => next.isEnabled()).toBe(true);
    expect(await reachable(page, next)).toBe(true);

    // Every check of the identity step fails at once, and the colour is too light.
    await page.getByLabel("اسم المركز").fill("م");
    await page.getByLabel("المدينة").fill("");
    await page.getByLabel("هاتف المركز (اختياري)").fill("12");
    await next.click();
    await eventually(() => page.locator(".setup__card .zv-field__error").count()).toBe(3);
    await page.getByLabel("لون مخصّص").fill("#f0e0a0");
    expect(await page.locator(".brand__warn").isVisible()).toBe(true);
    expect(await reachable(page, next)).toBe(true);
    await shoot(page, `wizard-1-identity-errors-${tag}`);

    await page.getByRole("radio", { name: "أزرق" }).click();
    await page.getByLabel("اسم المركز").fill("مركز النور للتدريب");
    await page.getByLabel("المدينة").fill("طرابلس");
    await page.getByLabel("هاتف المركز (اختياري)").fill("");
    await next.click();

    const create = page.getByRole("button", { name: "إنشاء الحساب" });
    await eventually(() => create.isVisible()).toBe(true);
    await page.getByLabel("اسم المستخدم").fill("x");
    await page.getByLabel("كلمة المرور", { exact: true }).fill("short");
    await page.getByLabel("تأكيد كلمة المرور").fill("other");
    expect(await reachable(page, create)).toBe(true);
    await shoot(page, `wizard-2-manager-errors-${tag}`);

    await page.getByLabel("الاسم الكامل").fill(MANAGER.full_name);
    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور", { exact: true }).fill(MANAGER.password);
    await page.getByLabel("تأكيد كلمة المرور").fill(MANAGER.password);
    await create.click();

    const start = page.getByRole("button", { name: "ابدأ استخدام زُوفُو" });
    await eventually(() => page.getByRole("list", { name: "فحص الجهاز" }).locator("li.check").count()).toBe(4);
    expect(await reachable(page, start)).toBe(true);
    expect(await reachable(page, page.getByRole("button", { name: "إعادة الفحص" }))).toBe(true);
    await shoot(page, `wizard-3-device-check-${tag}`);
    expect(problems).toEqual([]);
  });

  it("fits the sign-in form with its error in the window, the centre's name clear of the version line", async () => {
    // Behind the first run (done here through the bridge when the test above stopped short of it).
    if (((await bridgeResult(zuvo.server, "app_info")) as { needs_setup: boolean }).needs_setup) await setUpCenter(zuvo.server);
    await bridgeResult(zuvo.server, "auth_logout");
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await page.setViewportSize(size);
    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور").fill("not-the-password");
    await page.getByRole("button", { name: "دخول" }).click();
    await eventually(() => page.getByRole("alert").textContent()).toBe("اسم المستخدم أو كلمة المرور غير صحيحة.");
    await shoot(page, `sign-in-refused-${tag}`);

    expect(await page_scrolls(page)).toBe(false);
    const center = (await page.locator(".gate__center").boundingBox())!;
    const version = (await page.locator(".gate__ver").boundingBox())!;
    expect(center.y + center.height).toBeLessThanOrEqual(version.y);
    expect(await reachable(page, page.getByRole("button", { name: "دخول" }))).toBe(true);
    expect(problems).toEqual([]);
  });

  it("keeps long names on one line in the rail, whole on hover, with the sign-out arrow mirrored", async () => {
    const long_center = "مركز النور للتدريب والتأهيل المهني وتنمية المهارات الإدارية والتقنية";
    const long_user = { full_name: "عبد الرحمن بن محمد بن عبد الله الورفلي الطرابلسي", username: "abdulrahman", password: "Long-Name-2026" };
    await bridgeResult(zuvo.server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
    await bridgeResult(zuvo.server, "center_save", { patch: { name: long_center } });
    await bridgeResult(zuvo.server, "staff_save", { input: { ...long_user, role: "manager" } });
    await bridgeResult(zuvo.server, "auth_login", { username: long_user.username, password: long_user.password });
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await page.setViewportSize(size);
    const rail = page.getByRole("complementary", { name: "القائمة الرئيسية" });
    await eventually(() => rail.locator(".rail__me strong").textContent()).toBe(long_user.full_name);
    await eventually(() => rail.locator(".rail__brand strong").textContent()).toBe(long_center);
    await shoot(page, `shell-long-names-${tag}`);

    for (const [selector, whole] of [[".rail__brand strong", long_center], [".rail__me strong", long_user.full_name]]) {
      const line = rail.locator(selector);
      expect(await line.getAttribute("title"), selector).toBe(whole);
      const shape = await line.evaluate((el) => ({
        lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)),
        cut: el.scrollWidth > el.clientWidth,
        overflow: getComputedStyle(el).textOverflow,
      }));
      expect(shape, selector).toEqual({ lines: 1, cut: true, overflow: "ellipsis" });
    }
    const sign_out = rail.getByRole("button", { name: "تسجيل الخروج" }).locator("svg");
    expect(await sign_out.evaluate((el) => getComputedStyle(el).transform)).toBe("matrix(-1, 0, 0, 1, 0, 0)");
    expect(problems).toEqual([]);
  });
});
